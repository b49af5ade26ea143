/*
 * Serves the window directory for this process. A single IpcServer, created once and never
 * deleted, owns a listening Unix socket named "<pid>.sock" in the window socket folder, plus a
 * pipe that wakes its thread. ensure_running opens both and starts run, which accepts one
 * connection at a time and hands it to serve. serve checks the peer's user and reads one request,
 * and answer builds the reply: a list of this process's top-level windows, or a WM_COPYDATA or
 * foreground request forwarded to the target window with a timeout. stop_when_idle writes to the
 * pipe to end the loop, joins the thread and removes the socket.
 */
#include "platform/ipc/detail/ipc_server.h"

#include "platform/ipc/detail/ipc_wire.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::detail {
namespace {

template <class T>
void append(std::vector<std::uint8_t>& out, T v)
{
    // Values are appended in this machine's byte order, matching the memcpy reads in the client's
    // take.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

void append_text(std::vector<std::uint8_t>& out, const std::u16string& s)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    out.insert(out.end(), p, p + s.size() * sizeof(char16_t));
}

// The top-level windows of this process: handle, owner, class and title of each.
std::vector<std::uint8_t> list_windows()
{
    std::vector<std::uint8_t> out;
    for (WindowHandle h : top_level_windows()) {
        const std::u16string cls = get_class_name(h);
        std::u16string title = get_window_text(h);
        // Windows with no class name, or one over ipc_max_class, are left out because the client
        // rejects such entries; overlong titles are cut to ipc_max_title instead.
        if (cls.empty() || cls.size() > ipc_max_class)
            continue;
        if (title.size() > ipc_max_title)
            title.resize(ipc_max_title);
        // Each entry is 16 bytes of fixed fields plus two bytes per UTF-16 unit; class "Edit" with
        // a 10-unit title adds 16 + 28 = 44 bytes. The list stops before the first window that
        // would push it past ipc_max_list.
        if (out.size() + 16 + 2 * (cls.size() + title.size()) > ipc_max_list)
            break;
        append(out, h);
        append(out, get_owner(h));
        append(out, static_cast<std::uint32_t>(cls.size()));
        append(out, static_cast<std::uint32_t>(title.size()));
        append_text(out, cls);
        append_text(out, title);
    }
    return out;
}

bool is_local_top_level(WindowHandle h)
{
    const auto all = top_level_windows();
    return std::find(all.begin(), all.end(), h) != all.end();
}

// WM_COPYDATA with the bytes owned here, so that a request given up on never leaves the
// receiving procedure with freed data.
struct CopyDataBox {
    std::vector<std::uint8_t> bytes;
    CopyData record;
};

} // namespace

IpcServer& IpcServer::instance()
{
    static IpcServer* server = new IpcServer; // the listening thread may outlive statics
    return *server;
}

bool IpcServer::running()
{
    std::lock_guard<std::mutex> hold(mutex_);
    return thread_.joinable();
}

void IpcServer::ensure_running()
{
    std::lock_guard<std::mutex> hold(mutex_);
    // A call while already running does nothing; if the socket cannot be opened, no thread starts
    // and a later call tries again.
    if (thread_.joinable() || !open_socket())
        return;
    static std::once_flag registered;
    // on_exit is registered only once, however often the server restarts.
    std::call_once(registered, [] { std::atexit(&IpcServer::on_exit); });
    // The thread gets copies of the descriptors, so it does not read the members that close_socket
    // later resets.
    thread_ = std::thread([this, l = listen_fd_, w = wake_read_] { run(l, w); });
}

void IpcServer::on_exit()
{
    // A program that ends with windows open takes its name out of the directory too.
    IpcServer& s = instance();
    // try_lock rather than lock, so that exit does not wait on a mutex another thread holds; in
    // that case the socket name stays, and open_socket of a later process with the same pid
    // unlinks it.
    if (!s.mutex_.try_lock())
        return;
    if (s.listen_fd_ >= 0)
        unlink(s.path_.c_str());
    s.mutex_.unlock();
}

void IpcServer::stop_when_idle()
{
    std::lock_guard<std::mutex> hold(mutex_);
    // The server stops only when no top-level window remains.
    if (!thread_.joinable() || !top_level_windows().empty())
        return;
    const char byte = 0;
    // One byte on the pipe makes the thread's poll return so that run exits; the write is retried
    // on EINTR.
    while (write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    // The join happens while mutex_ is held; run, serve and answer do not take mutex_ themselves.
    thread_.join();
    close_socket();
}

bool IpcServer::open_socket()
{
    const auto folder = window_socket_folder();
    if (!folder)
        return false;
    path_ = *folder + "/" + std::to_string(getpid()) + ".sock";
    sockaddr_un addr{};
    // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
    // refused too.
    if (path_.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return false;
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    // Non-blocking, so an accept after poll that finds no connection returns -1 and the loop polls
    // again instead of blocking.
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A socket of our pid left by a crashed process before us cannot be anyone's now.
    unlink(path_.c_str());
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(path_.c_str(), 0600) != 0 || listen(listen_fd_, 16) != 0) {
        // close_socket also closes the pipe and resets every descriptor to -1.
        close_socket();
        return false;
    }
    return true;
}

void IpcServer::close_socket()
{
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(path_.c_str());
    }
    if (wake_read_ >= 0)
        close(wake_read_);
    if (wake_write_ >= 0)
        close(wake_write_);
    listen_fd_ = wake_read_ = wake_write_ = -1;
}

void IpcServer::run(int listen_fd, int wake_fd)
{
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // A poll error other than EINTR ends the thread, which stays joinable until stop_when_idle
        // joins it.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the loop before another connection is taken.
        if (fds[1].revents != 0)
            return;
        const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        // Requests are served one after another on this thread, so one slow peer delays the next
        // by up to its deadlines.
        serve(fd);
        close(fd);
    }
}

void IpcServer::serve(int fd)
{
    if (!peer_is_same_user(fd))
        return;
    // Reading the request and writing the answer each get their own ipc_timeout_ms.
    const std::uint64_t deadline = real_ms() + ipc_timeout_ms();
    IpcRequest request;
    // The request payload is capped at ipc_max_copy_data, the largest a copy-data request may
    // carry.
    if (!read_request(fd, request, ipc_max_copy_data, deadline))
        return;
    write_answer(fd, answer(request), real_ms() + ipc_timeout_ms());
}

IpcAnswer IpcServer::answer(const IpcRequest& request)
{
    IpcAnswer a;
    switch (request.op) {
    case IpcOp::list:
        a.payload = list_windows();
        return a;
    case IpcOp::copy_data: {
        if (!is_local_top_level(request.window)) {
            a.status = IpcStatus::no_window;
            return a;
        }
        auto box = std::make_shared<CopyDataBox>();
        box->bytes = request.payload;
        box->record.data = static_cast<std::uintptr_t>(request.data);
        box->record.size = static_cast<std::uint32_t>(box->bytes.size());
        // record.bytes points into box->bytes, so the record stays valid for as long as box is
        // held.
        box->record.bytes = box->bytes.empty() ? nullptr : box->bytes.data();
        LResult result = 0;
        if (!send_kept_alive(request.window, WM_COPYDATA, 0, reinterpret_cast<LParam>(&box->record),
                             box, ipc_timeout_ms(), &result)) {
            // A failed send reports timed_out while the window still exists, and no_window
            // otherwise.
            a.status = is_window(request.window) ? IpcStatus::timed_out : IpcStatus::no_window;
            return a;
        }
        a.result = result;
        return a;
    }
    case IpcOp::foreground: {
        if (!is_local_top_level(request.window)) {
            a.status = IpcStatus::no_window;
            return a;
        }
        const WindowHandle w = request.window;
        LResult result = 0;
        if (!run_on_window_thread(
                w, [w] { return LResult{set_foreground_window(w)}; }, ipc_timeout_ms(), &result)) {
            a.status = is_window(w) ? IpcStatus::timed_out : IpcStatus::no_window;
            return a;
        }
        a.result = result;
        return a;
    }
    }
    // An op other than the three known values falls out of the switch and gets bad_request.
    a.status = IpcStatus::bad_request;
    return a;
}

} // namespace platform::detail
