#include "platform/display/detail/host_event_clock.h"

#include <algorithm>

namespace platform::detail {

std::uint64_t HostEventClock::happened_at(std::uint32_t host_ms, std::uint64_t seen_ms)
{
    if (!started_)
        start(host_ms, seen_ms);
    unwrap(host_ms);
    const std::int64_t lag = static_cast<std::int64_t>(seen_ms) - host_;
    if (lag <= bound_at(seen_ms)) {
        least_lag_ = lag;
        least_seen_at_ = seen_ms;
    }
    const std::int64_t happened = std::max<std::int64_t>(host_ + bound_at(seen_ms), 0);
    last_given_ = std::max(last_given_, static_cast<std::uint64_t>(happened));
    return last_given_;
}

void HostEventClock::start(std::uint32_t host_ms, std::uint64_t seen_ms)
{
    started_ = true;
    host_ = host_ms;
    least_lag_ = static_cast<std::int64_t>(seen_ms) - host_;
    least_seen_at_ = seen_ms;
}

// The host's count wraps after 2^32 ms: a stamp is taken as the nearest count to the last one.
void HostEventClock::unwrap(std::uint32_t host_ms)
{
    host_ += static_cast<std::int32_t>(host_ms - static_cast<std::uint32_t>(host_));
}

// A second begun counts whole: the host's offset may step by its last millisecond at any moment
// after the reading that gave the least lag.
std::int64_t HostEventClock::bound_at(std::uint64_t seen_ms) const
{
    const std::uint64_t since = seen_ms > least_seen_at_ ? seen_ms - least_seen_at_ : 0;
    const auto seconds_begun = static_cast<std::int64_t>((since + 999) / 1000);
    return least_lag_ + seconds_begun * drift_allowance_per_s;
}

} // namespace platform::detail
