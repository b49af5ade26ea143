/*
 * Converts timer seconds to milliseconds and routes start, cancel and the activity check to the
 * Impl active object, whose RunL calls the owner's listener.
 */
#include "base/fundo/timer.h"

#include <limits>

#include "base/active/c_active_scheduler.h"

namespace fundo {

namespace {

// Milliseconds truncated toward zero; what cannot be a delay of the future is due at once.
std::int32_t delay_ms_of(double seconds)
{
    const double ms = seconds * 1000.0;
    // The negated test also sends NaN to 0, since every comparison with NaN is false; -0.5 s gives
    // 0 too.
    if (!(ms > 0.0))
        return 0;
    // Clamping keeps the cast in range: 3e9 ms would not fit an int32_t.
    if (ms >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ms);
}

} // namespace

void Timer::Impl::start(std::int32_t delay_ms)
{
    scheduler().start_timer(this, delay_ms);
}

void Timer::Impl::RunL()
{
    owner_.listener_->on_timer_event(&owner_);
}

void Timer::Impl::DoCancel()
{}

Timer::Timer(Listener* listener) : impl_(std::make_unique<Impl>(*this)), listener_(listener)
{}

Timer::~Timer()
{
    // Cancelled first so the listener is not called for a timer being destroyed.
    cancel();
}

void Timer::start(double seconds)
{
    impl_->start(delay_ms_of(seconds));
}

void Timer::cancel()
{
    impl_->Cancel();
}

bool Timer::is_active() const
{
    return impl_->IsActive();
}

} // namespace fundo
