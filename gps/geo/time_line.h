#pragma once

// The receiver's time line: which of its fixes continue it. A fix continues the line when it
// comes after the line's last fix, not much more than the time that passed on the device
// meanwhile, and fits it (gps::is_plausible_fix). A fix off the line, behind it or far ahead,
// is held instead: a lone spike (a bit error in the hour or the day) is dropped when the next
// fix continues the line, while a receiver whose time really moved (its clock corrected, a
// replayed stretch) starts a new line once several consecutive fixes agree with each other.
// So no single fix can shut out the fixes after it. A fix with the time of the line's last
// one repeats that epoch and is dropped.
//
//   for (const gps::Point& fix : time_line.take(point))
//       record(fix);                   // none, the point, or the run that moved the line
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
    // Consecutive agreeing fixes off the line that move the line to them.
    static constexpr std::size_t moving_fixes = 3;

    // The fixes to take now that `fix` came, oldest first: the fix itself when it continues
    // the line (the first fix of all starts it); the run of held fixes that it completes, which
    // becomes the line; else none.
    std::vector<Point> take(const Point& fix);

private:
    enum class Step { continues, repeats, implausible, off_the_line };
    static Step step_from(const Point& fix, const Point& previous, double waited);
    std::vector<Point> hold(const Point& fix);
    void follow(const Point& fix);

    std::optional<Point> last_;
    Stopwatch since_last_;
    std::vector<Point> held_;
    Stopwatch since_held_;
};

} // namespace gps
