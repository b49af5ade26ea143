#pragma once

// The receiver's time line: which of its fixes continue it. A fix continues the line when it
// comes after the line's last fix, not much more than the time that passed on the device
// meanwhile, and fits it (gps::is_plausible_fix: place, speed, and height against the line's
// latest fix that had one, so 2D fixes between leave a spike no way in). A fix off the line,
// behind it, far ahead or implausible, is held instead: a lone spike (a bit error in the hour
// or the day, a position far off) is dropped when the next fix continues the line, while a
// receiver whose time or place really moved (its clock corrected, a replayed stretch, a cold
// start far from its stale position) starts a new line once several consecutive fixes agree
// with each other. No single fix is trusted alone, the first of a run neither: the first line
// begins only when as many fixes agree among the last few held (every other one may be off, as
// from a receiver that alternates with a far one), or goes on from a fix recorded before
// (today's track reopened). So no single fix can shut out the fixes after it. Fixes whose date
// is not the one the device's clock shows take a longer run to begin or move a line, so that a
// few of them ahead of the clock never name the day while true fixes follow them. A fix with
// the time of the line's last one repeats that epoch and is dropped; at a restart, so is a fix
// at most a minute behind the recorded one, which the receiver sends again.
//
//   time_line.continue_from(last_recorded);    // today's track reopened
//   for (const gps::Point& fix : time_line.take(point, clock_date).fixes)
//       record(fix);                   // none, the point, or the run that began the line
//
// Device time is read from the monotonic clock (Stopwatch), which tests replace.

#include <cstddef>
#include <optional>
#include <vector>

#include "base/time/stopwatch.h"
#include "gps/geo/point.h"

namespace gps {

class TimeLine {
public:
    // Seconds by which a fix's step from the fix before it may exceed the device time that
    // passed between them: a receiver's stored fixes sent at once, or a log replayed fast,
    // stay within it, a spike of an hour or a day does not.
    static constexpr double ahead_tolerance_seconds = 600.0;
    // Agreeing fixes that begin a line, or move the line to them.
    static constexpr std::size_t moving_fixes = 3;
    // The same for fixes dated another day than the device's clock: a minute of them.
    static constexpr std::size_t other_day_moving_fixes = 60;
    // While the first line begins, held fixes that agree may lie this many held fixes apart.
    static constexpr std::size_t beginning_spread = 3;
    // Seconds that a receiver may repeat of what was recorded before a restart.
    static constexpr double restart_overlap_seconds = 60.0;

    // How a fix's local date stands to the date that the device's clock shows.
    enum class ClockDate { same_day, other_day };

    // How the fixes taken stand to what was taken before.
    enum class Join {
        // They continue the line, or begin the first one: with nothing before, or away from
        // the recorded fix that the line was to continue from, after it.
        continues,
        // They begin a new line away from the one before: a gap lies between.
        moves,
        // They begin the first line earlier than the recorded fix that it was to continue
        // from, by more than a restart's overlap.
        behind_recorded,
    };
    struct Taken {
        std::vector<Point> fixes;
        Join join = Join::continues;
    };

    // The line continues from `recorded`, a fix recorded before any line of this run began
    // (today's track reopened at a start), as if it had just come; nothing when a line is
    // there already. Fixes off it begin the first line as agreeing fixes begin one, and tell
    // whether that line lies behind `recorded`.
    void continue_from(const Point& recorded);

    // The fixes to take now that `fix` came, oldest first: the fix itself when it continues
    // the line; the run of held fixes that it completes, which begins the line or moves it
    // there; else none. `date` tells whether the fix is dated the day the device's clock shows.
    Taken take(const Point& fix, ClockDate date = ClockDate::same_day);

private:
    enum class Step { continues, repeats, off_the_line };
    // Held fixes that agree with each other, oldest first.
    struct Run {
        std::vector<Point> fixes;
        // Since its newest fix.
        Stopwatch since_last;
        // Held fixes since it last grew.
        std::size_t passed_by = 0;
        // Its first fix is dated another day than the device's clock.
        bool other_day = false;
    };

    static Step step_from(const Point& fix, const Point& previous, double waited,
                          const Point& height_reference);
    bool repeats_recorded(const Point& fix) const;
    Taken hold(const Point& fix, ClockDate date);
    std::size_t run_taking(const Point& fix, bool& repeats) const;
    std::size_t pass_by(std::size_t grown);
    Taken begin_line(Run& run);
    Join join_of(const Point& first) const;
    void follow(const Point& fix);
    static const Point& latest_height_of(const std::vector<Point>& fixes);

    std::optional<Point> last_;
    // The line's latest fix that had a height, against which a fix's height is checked.
    std::optional<Point> last_height_;
    Stopwatch since_last_;
    // The line's last fix is the recorded one that continue_from gave.
    bool from_recorded_ = false;
    std::vector<Run> held_;
};

} // namespace gps
