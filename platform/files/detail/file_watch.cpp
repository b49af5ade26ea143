#include "platform/files/detail/file_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint32_t watched_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;

FileWatch::Change stronger(FileWatch::Change a, FileWatch::Change b)
{
    return a > b ? a : b;
}

// Counts the forks this process came out of, so that a look needs no system call to know
// whether the watch is its own (asking for the process id is one).
std::atomic<unsigned> fork_generation{1};

unsigned current_generation()
{
    static const bool counted = [] {
        ::pthread_atfork(nullptr, nullptr, [] { fork_generation.fetch_add(1); });
        return true;
    }();
    (void)counted;
    return fork_generation.load(std::memory_order_relaxed);
}

} // namespace

FileWatch::FileWatch(std::string path)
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
    // A forked child shares the parent's descriptor: closing its copy leaves the parent's watch.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    watch_ = -1;
}

void FileWatch::arm()
{
    if (fd_ >= 0 && owner_ != current_generation())
        disarm();
    if (watch_ >= 0)
        return;
    if (fd_ < 0)
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    owner_ = current_generation();
    watch_ = ::inotify_add_watch(fd_, folder_.c_str(), watched_events);
}

FileWatch::Change FileWatch::poll()
{
    if (watch_ < 0 || owner_ != current_generation())
        return Change::unknown;
    Change change = Change::none;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                change = stronger(change, Change::unknown);
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                    watch_ = -1;
                continue;
            }
            if (event->len == 0 || std::strcmp(event->name, name_.c_str()) != 0)
                continue;
            const bool in_place = event->mask & (IN_MODIFY | IN_CLOSE_WRITE);
            change = stronger(change, in_place ? Change::written : Change::replaced);
        }
    }
    return change;
}

} // namespace platform
