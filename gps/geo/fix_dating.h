#pragma once

// Which dates a receiver's fix may carry. A receiver without its almanac sends a default date
// (06-01-80, a date of 1999), one with an old week counter dates its fixes 1024 weeks early,
// and a bit error can put a fix a day off; a track dated by such a fix would be archived
// under another year, and the fixes after it would be refused as older. The references are
// the day this program was built, before which no fix can lie, and the device's calendar
// clock, which is trusted once it shows a time after the build (a device whose battery ran
// flat starts in the past).
//
//   gps::FixDating dating;                         // this build, the device's clock
//   if (std::optional<DateTime> time = dating.true_time(point.time))
//       point.time = *time;                        // else the fix is not dated right: drop it
//
// Tests replace the references for as long as a FixDating::Replacement lives.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/time/date_time.h"

namespace gps {

class FixDating {
public:
    // The device's calendar clock in UTC.
    using Clock = std::function<DateTime()>;

    // Farthest that a fix may lie from a clock that is set.
    static constexpr double clock_tolerance_seconds = 86400.0;
    // The span of the GPS week counter of old receivers: 1024 weeks.
    static constexpr std::int64_t rollover_seconds = 1024LL * 7 * 86400;

    // The references in force: this build's date and the device's clock, or a replacement's.
    FixDating() = default;

    // The fix time `time` (UTC) as it truly is: moved forward by the whole rollovers that bring
    // it within a day of a set clock, else unchanged. None when no date can be right: it lies
    // before the build, or more than a day from a set clock.
    std::optional<DateTime> true_time(const DateTime& time) const;

    // The device's calendar clock now (UTC), when it is set: it shows a time after the build.
    std::optional<DateTime> set_clock() const;

    // Whether any receiver can give the time, whatever the build and the clock: from the start
    // of GPS time (1980-01-06) to the end of the hundred years a two-digit NMEA year names
    // (2079). A stored record dated outside is what a torn write left, not a fix; one inside
    // is kept whatever its distance from the other fixes, since the recorder that wrote it may
    // be an older build on a clock of another day.
    static bool receiver_can_give(const DateTime& time);

    // The start of the day (UTC) this program was built.
    static DateTime build_date();
    // The device's calendar clock now, in UTC.
    static DateTime device_clock();

    // While one lives, every FixDating judges by its references instead; the newest one counts.
    class Replacement {
    public:
        Replacement(const DateTime& build, Clock clock);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

    private:
        friend class FixDating;
        DateTime build_;
        Clock clock_;
        Replacement* previous_;
    };

private:
    // This build's date, or a replacement's.
    static DateTime build_in_force();
};

} // namespace gps
