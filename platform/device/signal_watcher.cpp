#include "platform/device/signal_watcher.h"

#include "platform/window/message.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr std::array<int, 3> watched_signals{SIGINT, SIGTERM, SIGHUP};
// Written by the destructor to end the watching thread; no signal has the number 0.
constexpr unsigned char stop_byte = 0;

// The pipe the handler writes to; -1 while no watcher is installed. A lock-free atomic, so
// the handler may read it.
std::atomic<int> handler_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<struct sigaction, watched_signals.size()> previous_actions;

extern "C" void on_signal(int signal_number)
{
    const int saved_errno = errno;
    const int fd = handler_fd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal_number);
        // A full pipe means that plenty of signals are waiting already; losing one is fine.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

bool make_pipe(int& read_fd, int& write_fd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The handler must never block, whatever piles up.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    read_fd = fds[0];
    write_fd = fds[1];
    return true;
}

sigset_t watched_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : watched_signals)
        sigaddset(&set, signal_number);
    return set;
}

void install_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watched_signals.size(); ++i)
        ::sigaction(watched_signals[i], &action, &previous_actions[i]);
}

void restore_handlers()
{
    for (std::size_t i = 0; i < watched_signals.size(); ++i)
        ::sigaction(watched_signals[i], &previous_actions[i], nullptr);
}

} // namespace

SignalWatcher::SignalWatcher()
{
    if (handler_fd.load() >= 0 || !make_pipe(read_fd_, write_fd_))
        return;
    thread_ = std::thread([this] { watch(); });
    handler_fd.store(write_fd_);
    install_handlers();
    installed_ = true;
}

SignalWatcher::~SignalWatcher()
{
    if (installed_) {
        restore_handlers();
        handler_fd.store(-1);
    }
    if (thread_.joinable()) {
        const unsigned char stop = stop_byte;
        while (::write(write_fd_, &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (read_fd_ >= 0)
        ::close(read_fd_);
    if (write_fd_ >= 0)
        ::close(write_fd_);
}

void SignalWatcher::deliver_to(WindowHandle window, std::uint32_t message)
{
    std::unique_lock<std::mutex> lock(mutex_);
    window_ = window;
    message_ = message;
    deliver_held(lock);
}

// The signals are blocked on this thread, so their handler runs on the others: the read here
// waits for the handler's byte and must not be the call the handler interrupts (a sanitizer
// that defers handlers to the end of a call would wait forever).
void SignalWatcher::watch()
{
    const sigset_t blocked = watched_set();
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(read_fd_, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == stop_byte)
            return;
        take(byte);
    }
}

void SignalWatcher::take(int signal_number)
{
    std::unique_lock<std::mutex> lock(mutex_);
    received_.fetch_add(1);
    if (delivered_ || held_signal_ != 0)
        return;
    held_signal_ = signal_number;
    deliver_held(lock);
}

void SignalWatcher::deliver_held(std::unique_lock<std::mutex>& lock)
{
    if (held_signal_ == 0 || window_ == 0 || delivered_)
        return;
    delivered_ = true;
    const int signal_number = held_signal_;
    const WindowHandle window = window_;
    const std::uint32_t message = message_;
    lock.unlock();
    post_message(window, message, static_cast<WParam>(signal_number), 0);
}

} // namespace platform
