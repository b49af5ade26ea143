#include "gps/geo/time_line.h"

#include <utility>

#include "gps/geo/geodesy.h"

namespace gps {

std::vector<Point> TimeLine::take(const Point& fix)
{
    if (!last_) {
        follow(fix);
        return {fix};
    }
    switch (step_from(fix, *last_, since_last_.elapsed())) {
    case Step::continues:
        held_.clear();
        follow(fix);
        return {fix};
    case Step::repeats:
    case Step::implausible:
        return {};
    case Step::off_the_line:
        break;
    }
    return hold(fix);
}

TimeLine::Step TimeLine::step_from(const Point& fix, const Point& previous, double waited)
{
    if (fix.time.equals(previous.time))
        return Step::repeats;
    const double step = fix.time.diff_seconds(previous.time);
    if (step < 0.0 || step > waited + ahead_tolerance_seconds)
        return Step::off_the_line;
    return is_plausible_fix(fix, previous) ? Step::continues : Step::implausible;
}

// Held fixes that do not follow each other are no line: the newest begins the run afresh.
std::vector<Point> TimeLine::hold(const Point& fix)
{
    const double waited = since_held_.lap();
    if (!held_.empty()) {
        const Step step = step_from(fix, held_.back(), waited);
        if (step == Step::repeats)
            return {};
        if (step != Step::continues)
            held_.clear();
    }
    held_.push_back(fix);
    if (held_.size() < moving_fixes)
        return {};
    std::vector<Point> run = std::move(held_);
    held_.clear();
    follow(run.back());
    return run;
}

void TimeLine::follow(const Point& fix)
{
    last_ = fix;
    since_last_.lap();
}

} // namespace gps
