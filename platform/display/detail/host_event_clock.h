#pragma once

// The host's event times on the process's monotonic clock (clock.h).
//
// A host window system stamps each event with its own millisecond count (32 bits that wrap,
// from an origin of its own) when the event happens; the program reads the event only later.
// So the lag seen at a reading, the reading's time less the stamp, is never below the true
// offset between the two clocks, and the least lag seen bounds it from above: an event's time
// is its stamp plus that least lag, never before the event happened and never after it was
// read. A reading that comes soon after its event (an event when the program was idle, or the
// answer to a time request) brings the bound down to within a few milliseconds.
//
// A host clock that runs slower than ours would make an old bound put events before they
// happened: the bound is let go up by `drift_allowance_per_s` for every second of our clock
// begun since the reading that gave it, and the next prompt reading brings it down again.

#include <cstdint>

namespace platform::detail {

class HostEventClock {
public:
    static constexpr std::int64_t drift_allowance_per_s = 1;

    // The monotonic time (ms) of the event the host stamped `host_ms`, read at `seen_ms`; the
    // reading also tightens the bound. Times given never go back.
    std::uint64_t happened_at(std::uint32_t host_ms, std::uint64_t seen_ms);

private:
    void start(std::uint32_t host_ms, std::uint64_t seen_ms);
    void unwrap(std::uint32_t host_ms);
    // The bound of (our clock - the host's) at `seen_ms`: the least lag, with the drift allowed
    // since it was seen.
    std::int64_t bound_at(std::uint64_t seen_ms) const;

    bool started_ = false;
    std::int64_t host_ = 0; // the last stamp, counted on past its wraps
    std::int64_t least_lag_ = 0;
    std::uint64_t least_seen_at_ = 0;
    std::uint64_t last_given_ = 0;
};

} // namespace platform::detail
