/*
 * Runs a Thread's body on a std::thread held in ThreadImpl, with the component runtime set up
 * around it by entry.
 */
#include "base/fundo/thread.h"

#include <system_error>
#include <thread>

#include "base/os/com_initializer.h"

namespace fundo {

struct ThreadImpl {
    std::thread thread;
};

Thread::Thread() : impl_()
{}

Thread::~Thread()
{
    // Detached rather than joined so the destructor never blocks; a std::thread destroyed while
    // joinable would terminate the program.
    if (impl_->thread.joinable())
        impl_->thread.detach();
}

bool Thread::start()
{
    if (impl_->thread.joinable())
        return false;
    // Cleared before the thread exists, so the new body never sees a stale request.
    stop_request_.store(0);
    try {
        impl_->thread = std::thread(&Thread::entry, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::request_termination()
{
    stop_request_.store(1);
}

bool Thread::need_termination() const
{
    return stop_request_.load() != 0;
}

void Thread::join()
{
    if (impl_->thread.joinable())
        impl_->thread.join();
}

void Thread::entry(Thread* thread)
{
    os::ComInitializer com;
    thread->run();
}

} // namespace fundo
