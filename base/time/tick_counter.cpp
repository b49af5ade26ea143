/*
 * Times laps on the device's wrapping 32-bit millisecond tick count.
 */
#include "base/time/tick_counter.h"

#include "platform/device/clock.h"

TickCounter::TickCounter() : count_(platform::tick_count())
{}

std::uint32_t TickCounter::lap()
{
    const std::uint32_t now = platform::tick_count();
    // Unsigned subtraction handles the wrap: count_ 0xFFFFFFFE and now 3 give 5.
    const std::uint32_t milliseconds = now - count_;
    count_ = now;
    return milliseconds;
}
