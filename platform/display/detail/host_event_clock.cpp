#include "platform/display/detail/host_event_clock.h"

#include <algorithm>

namespace platform::detail {

std::uint64_t HostEventClock::happened_at(std::uint32_t host_ms, std::uint64_t seen_ms)
{
    if (!started_)
        start(host_ms, seen_ms);
    unwrap(host_ms);
    allow_drift(seen_ms);
    least_lag_ = std::min(least_lag_, static_cast<std::int64_t>(seen_ms) - host_);
    const std::int64_t happened = std::max<std::int64_t>(host_ + least_lag_, 0);
    last_given_ = std::max(last_given_, static_cast<std::uint64_t>(happened));
    return last_given_;
}

void HostEventClock::start(std::uint32_t host_ms, std::uint64_t seen_ms)
{
    started_ = true;
    host_ = host_ms;
    least_lag_ = static_cast<std::int64_t>(seen_ms) - host_;
    drift_from_ = seen_ms;
}

// The host's count wraps after 2^32 ms: a stamp is taken as the nearest count to the last one.
void HostEventClock::unwrap(std::uint32_t host_ms)
{
    host_ += static_cast<std::int32_t>(host_ms - static_cast<std::uint32_t>(host_));
}

void HostEventClock::allow_drift(std::uint64_t seen_ms)
{
    if (seen_ms <= drift_from_)
        return;
    const std::uint64_t seconds = (seen_ms - drift_from_) / 1000;
    least_lag_ += static_cast<std::int64_t>(seconds) * drift_allowance_per_s;
    drift_from_ += seconds * 1000;
}

} // namespace platform::detail
