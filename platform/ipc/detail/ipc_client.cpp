/*
 * Client side of the window directory. It finds peer processes by the "<pid>.sock" names in the
 * window socket folder, asks each one over its socket, and mirrors their windows as local proxy
 * records in the shared WindowSystem. remote_windows asks every peer, parses each answer, updates
 * that peer's proxies under the WindowSystem mutex, and drops the proxies of peers it could not
 * reach. send_copy_data and bring_to_front use target_of to map a proxy handle back to its pid and
 * remote handle, then send one request through ask. ask handles the timeout, the socket checks and
 * the removal of sockets left by dead processes.
 */
#include "platform/ipc/detail/ipc_client.h"

#include "platform/ipc/detail/ipc_server.h"
#include "platform/ipc/detail/ipc_wire.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/window/detail/window_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// Used by both the client and the server side for every request; 5000 ms until changed, and atomic
// so it can be set while requests run on other threads.
std::atomic<std::uint32_t> g_timeout_ms{5000};
}

void set_ipc_timeout_ms(std::uint32_t ms)
{
    g_timeout_ms.store(ms);
}

std::uint32_t ipc_timeout_ms()
{
    return g_timeout_ms.load();
}

bool ipc_listening()
{
    return detail::IpcServer::instance().running();
}

namespace detail {
namespace {

struct RemoteEntry {
    WindowHandle handle = 0;
    WindowHandle owner = 0;
    std::u16string class_name;
    std::u16string title;
};

std::string socket_path(const std::string& folder, pid_t pid)
{
    return folder + "/" + std::to_string(pid) + ".sock";
}

// Only a socket of ours that nobody else may open is spoken to.
bool trusted_socket(const std::string& path)
{
    // lstat rather than stat, so a symbolic link is refused instead of followed; the socket must
    // belong to this user and have exactly mode 0600, with no setuid, setgid or sticky bit.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 07777) == 0600;
}

// One request to the process `pid`; false when it cannot be asked or does not answer in time.
bool ask(pid_t pid, const IpcRequest& request, std::uint32_t max_answer, std::uint32_t timeout_ms,
         IpcAnswer& answer)
{
    const auto folder = window_socket_folder();
    if (!folder)
        return false;
    const std::string path = socket_path(*folder, pid);
    if (!trusted_socket(path))
        return false;
    // One deadline covers connecting, writing and reading, so the whole exchange is bounded by
    // about timeout_ms.
    const std::uint64_t deadline = real_ms() + timeout_ms;
    const int fd = connect_socket(path, deadline);
    if (fd < 0) {
        // Left behind by a process that died: nobody will ever answer there.
        if (errno == ECONNREFUSED && kill(pid, 0) != 0 && errno == ESRCH)
            unlink(path.c_str());
        return false;
    }
    // The peer's user is checked before anything is written, so a request goes only to a process
    // of the same user.
    const bool ok = peer_is_same_user(fd) && write_request(fd, request, deadline) &&
                    read_answer(fd, answer, max_answer, deadline);
    close(fd);
    return ok;
}

template <class T>
bool take(const std::vector<std::uint8_t>& in, std::size_t& at, T& v)
{
    // The check subtracts rather than adding to at, so it cannot overflow; at only ever advances
    // by amounts already checked, so it stays at most in.size().
    if (in.size() - at < sizeof v)
        return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

bool take_text(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint32_t units,
               std::u16string& s)
{
    // parse_list calls this only after checking the caps, so the byte count stays small; for
    // example, 12 units need 24 bytes.
    const std::size_t bytes = std::size_t{units} * sizeof(char16_t);
    if (in.size() - at < bytes)
        return false;
    s.resize(units);
    std::memcpy(s.data(), in.data() + at, bytes);
    at += bytes;
    return true;
}

// A list answer, checked entry by entry; nothing of a malformed answer is used.
bool parse_list(const std::vector<std::uint8_t>& in, std::vector<RemoteEntry>& out)
{
    std::size_t at = 0;
    while (at < in.size()) {
        RemoteEntry e;
        std::uint32_t class_units = 0, title_units = 0;
        // A handle of 0, an empty class name or a count over the caps rejects the whole answer;
        // the caps are checked before take_text sizes any string.
        if (!take(in, at, e.handle) || !take(in, at, e.owner) || !take(in, at, class_units) ||
            !take(in, at, title_units) || e.handle == 0 || class_units == 0 ||
            class_units > ipc_max_class || title_units > ipc_max_title ||
            !take_text(in, at, class_units, e.class_name) ||
            !take_text(in, at, title_units, e.title))
            return false;
        out.push_back(std::move(e));
    }
    return true;
}

std::vector<pid_t> peer_pids()
{
    std::vector<pid_t> pids;
    const auto folder = window_socket_folder();
    if (!folder)
        return pids;
    DIR* dir = opendir(folder->c_str());
    if (!dir)
        return pids;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // Only names of 6 to 15 characters ending in ".sock" pass, which leaves 1 to 10 characters
        // before the suffix.
        if (name.size() <= 5 || name.size() > 15 || name.compare(name.size() - 5, 5, ".sock") != 0)
            continue;
        const std::string digits = name.substr(0, name.size() - 5);
        // Only an all-digit stem is parsed: "4321.sock" gives 4321, while "x1.sock" is skipped.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long pid = std::stol(digits);
        // Leaving out this process's own socket stops a process from asking itself.
        if (pid > 0 && pid != getpid())
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    // Sorting makes remote_windows ask peers in ascending pid order, whatever order readdir
    // returns.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The handle of this process for a window of another one, made on first sight. Requires the lock.
WindowHandle proxy_for(WindowSystem& s, pid_t pid, WindowHandle remote)
{
    // The search keeps one proxy per pair of pid and remote handle, so the same remote window
    // yields the same local handle on every listing.
    for (auto& [h, w] : s.windows)
        if (w.remote && w.pid == pid && w.remote_handle == remote)
            return h;
    WindowRecord w;
    w.handle = s.next_handle++;
    w.remote = true;
    w.pid = pid;
    w.remote_handle = remote;
    s.windows.emplace(w.handle, std::move(w));
    // w was moved into the map, so the new handle is read back as next_handle - 1 rather than from
    // w.
    return s.next_handle - 1;
}

// Makes the proxies of `pid` match its latest list (none when it could not be asked).
std::vector<WindowHandle> update_proxies(pid_t pid, const std::vector<RemoteEntry>& list)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    std::vector<WindowHandle> handles;
    for (const RemoteEntry& e : list) {
        const WindowHandle h = proxy_for(s, pid, e.handle);
        WindowRecord& w = s.windows.at(h);
        w.class_name = e.class_name;
        w.title = e.title;
        w.remote_owner = e.owner;
        handles.push_back(h);
    }
    // Proxies of this pid that are missing from the latest list are erased, so a window the peer
    // closed disappears here; an empty list removes them all.
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        const bool listed = std::find(handles.begin(), handles.end(), it->first) != handles.end();
        if (it->second.remote && it->second.pid == pid && !listed)
            it = s.windows.erase(it);
        else
            ++it;
    }
    for (WindowHandle h : handles) {
        WindowRecord& w = s.windows.at(h);
        // owner is reset first so a link from an earlier listing is not kept; it is then resolved
        // only among this pid's listed windows, and stays 0 when the remote owner is not listed.
        w.owner = 0;
        if (w.remote_owner == 0)
            continue;
        for (WindowHandle o : handles)
            if (s.windows.at(o).remote_handle == w.remote_owner)
                w.owner = o;
    }
    return handles;
}

void forget_gone_peers(const std::vector<pid_t>& reached)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    // A peer that was not reached this time loses all its proxies, whether it exited or merely
    // failed to answer in time.
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second.remote &&
            std::find(reached.begin(), reached.end(), it->second.pid) == reached.end())
            it = s.windows.erase(it);
        else
            ++it;
    }
}

bool target_of(WindowHandle window, pid_t& pid, WindowHandle& remote)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find(window);
    if (!w || !w->remote)
        return false;
    pid = w->pid;
    remote = w->remote_handle;
    return true;
}

} // namespace

std::vector<WindowHandle> IpcClient::remote_windows()
{
    std::vector<WindowHandle> all;
    std::vector<pid_t> reached;
    for (pid_t pid : peer_pids()) {
        IpcRequest request;
        request.op = IpcOp::list;
        IpcAnswer answer;
        std::vector<RemoteEntry> list;
        // ipc_max_list bounds the payload the peer may send; a failed request, a non-ok status or
        // a malformed list skips this peer, and forget_gone_peers then clears its proxies.
        if (!ask(pid, request, ipc_max_list, ipc_timeout_ms(), answer) ||
            answer.status != IpcStatus::ok || !parse_list(answer.payload, list))
            continue;
        reached.push_back(pid);
        const auto handles = update_proxies(pid, list);
        all.insert(all.end(), handles.begin(), handles.end());
    }
    forget_gone_peers(reached);
    return all;
}

LResult IpcClient::send_copy_data(WindowHandle window, const CopyData& data)
{
    LResult result = 0;
    // The result stays 0 when the request fails, the same value as a window that answered 0.
    send_copy_data(window, data, ipc_timeout_ms(), &result);
    return result;
}

bool IpcClient::send_copy_data(WindowHandle window, const CopyData& data, std::uint32_t timeout_ms,
                               LResult* result)
{
    pid_t pid;
    WindowHandle remote;
    // An oversized copy, or a non-zero size with null bytes, fails before any connection is made.
    if (!target_of(window, pid, remote) || data.size > ipc_max_copy_data ||
        (data.size > 0 && data.bytes == nullptr))
        return false;
    IpcRequest request;
    request.op = IpcOp::copy_data;
    request.window = remote;
    request.data = data.data;
    const auto* bytes = static_cast<const std::uint8_t*>(data.bytes);
    request.payload.assign(bytes, bytes + data.size);
    IpcAnswer answer;
    // A max_answer of 0 means a copy-data answer must carry no payload; a longer one fails the
    // read.
    if (!ask(pid, request, 0, timeout_ms, answer) || answer.status != IpcStatus::ok)
        return false;
    if (result)
        *result = static_cast<LResult>(answer.result);
    return true;
}

bool IpcClient::bring_to_front(WindowHandle window)
{
    pid_t pid;
    WindowHandle remote;
    if (!target_of(window, pid, remote))
        return false;
    IpcRequest request;
    request.op = IpcOp::foreground;
    request.window = remote;
    IpcAnswer answer;
    // Success also needs the peer's set_foreground_window to have returned nonzero, not only an ok
    // status.
    return ask(pid, request, 0, ipc_timeout_ms(), answer) && answer.status == IpcStatus::ok &&
           answer.result != 0;
}

} // namespace detail
} // namespace platform
