#include "platform/files/detail/file_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

constexpr std::uint32_t watched_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;

unsigned bit_of(FileWatch::Change change)
{
    return 1u << static_cast<unsigned>(change);
}

// The strongest change among those whose bits are set.
FileWatch::Change strongest(unsigned bits)
{
    for (const FileWatch::Change change :
         {FileWatch::Change::written, FileWatch::Change::replaced, FileWatch::Change::unknown}) {
        if (bits & bit_of(change))
            return change;
    }
    return FileWatch::Change::none;
}

// Counts the forks this process came out of, so that a look needs no system call to know
// whether the watcher is its own (asking for the process id is one).
std::atomic<unsigned> fork_generation{1};

// Counted from the start of the process, so that no fork goes uncounted.
[[maybe_unused]] const int fork_counting =
    ::pthread_atfork(nullptr, nullptr, [] { fork_generation.fetch_add(1); });

unsigned current_generation()
{
    return fork_generation.load(std::memory_order_relaxed);
}

void close_open(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// The thread that waits for the kernel's reports, with what it noted for the next look.
struct FileWatch::Watcher {
    Watcher(const std::string& file_name, const std::string& companion_name)
        : name(file_name), companion(companion_name)
    {}

    ~Watcher()
    {
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
            }
            thread.join();
        }
        close_open(inotify);
        close_open(wake);
    }

    // Starts watching `folder`, with a thread of its own when `threaded`; false when the kernel
    // refuses.
    bool start(const std::string& folder, bool threaded)
    {
        inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify < 0 || ::inotify_add_watch(inotify, folder.c_str(), watched_events) < 0)
            return false;
        if (!threaded)
            return true;
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0)
            return false;
        // The thread takes no signal: those meant for the process go to the threads that handle
        // them.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread.joinable();
    }

    void run()
    {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents != 0 || !take_reports())
                break;
        }
        watching.store(false, std::memory_order_release);
        note(Change::unknown);
    }

    // Notes what the waiting reports tell of the file; false when the watch is gone.
    bool take_reports()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(inotify, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return true;
            if (got <= 0)
                return false;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                    return false;
                if (event->mask & IN_Q_OVERFLOW) {
                    note(Change::unknown);
                    continue;
                }
                if (event->len == 0)
                    continue;
                if (std::strcmp(event->name, name.c_str()) == 0) {
                    const bool in_place = event->mask & (IN_MODIFY | IN_CLOSE_WRITE);
                    note(in_place ? Change::written : Change::replaced);
                } else if (!companion.empty() && std::strcmp(event->name, companion.c_str()) == 0 &&
                           (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
                    note(Change::replaced);
                }
            }
        }
    }

    void note(Change change) { changes.fetch_or(bit_of(change), std::memory_order_release); }

    // Hands over what was noted since the last look.
    Change take()
    {
        if (!thread.joinable() && watching.load(std::memory_order_relaxed) && !take_reports()) {
            watching.store(false, std::memory_order_relaxed);
        }
        unsigned bits = 0;
        if (changes.load(std::memory_order_relaxed) != 0)
            bits = changes.exchange(0, std::memory_order_acquire);
        if (!watching.load(std::memory_order_acquire))
            bits |= bit_of(Change::unknown);
        return strongest(bits);
    }

    const std::string name;
    const std::string companion;
    int inotify = -1;
    int wake = -1;
    std::atomic<unsigned> changes{0};
    std::atomic<bool> watching{true};
    std::thread thread;
};

FileWatch::FileWatch(std::string path, std::string companion) : companion_(std::move(companion))
{
    const std::size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

FileWatch::~FileWatch()
{
    disarm();
}

void FileWatch::disarm()
{
    if (watcher_ && owner_ != current_generation()) {
        // A forked child has the watcher's memory but not its thread: there is nothing to stop
        // or join. Its copies of the descriptors are closed; the parent's watch is untouched.
        close_open(watcher_->inotify);
        close_open(watcher_->wake);
        (void)watcher_.release();
    }
    watcher_.reset();
}

void FileWatch::arm()
{
    if (watcher_ && owner_ == current_generation() &&
        watcher_->watching.load(std::memory_order_acquire))
        return;
    disarm();
    // Only the process as it was started may start a thread: in a forked child of a process
    // with threads, that is not safe.
    const bool threaded = current_generation() == 1;
    auto watcher = std::make_unique<Watcher>(name_, companion_);
    if (!watcher->start(folder_, threaded))
        return;
    owner_ = current_generation();
    watcher_ = std::move(watcher);
}

FileWatch::Change FileWatch::poll()
{
    if (!watcher_ || owner_ != current_generation())
        return Change::unknown;
    return watcher_->take();
}

} // namespace platform
