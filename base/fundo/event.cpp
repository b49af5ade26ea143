/*
 * Implements the event as a mutex-guarded flag and a condition variable; an auto-reset wait clears
 * the flag it consumed.
 */
#include "base/fundo/event.h"

namespace fundo {

Event::Event(bool manual_reset) : manual_reset_(manual_reset)
{}

Event::~Event() = default;

void Event::set()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        signalled_ = true;
    }
    if (manual_reset_)
        signalled_cv_.notify_all();
    else
        signalled_cv_.notify_one();
}

void Event::wait()
{
    std::unique_lock<std::mutex> hold(mutex_);
    // Rechecking the flag covers spurious wakeups and a set that came before the wait.
    signalled_cv_.wait(hold, [this] { return signalled_; });
    if (!manual_reset_)
        signalled_ = false;
}

} // namespace fundo
