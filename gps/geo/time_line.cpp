#include "gps/geo/time_line.h"

#include <utility>

#include "gps/geo/geodesy.h"

namespace gps {

void TimeLine::continue_from(const Point& recorded)
{
    if (last_)
        return;
    follow(recorded);
    from_recorded_ = true;
}

TimeLine::Taken TimeLine::take(const Point& fix)
{
    if (last_) {
        switch (step_from(fix, *last_, since_last_.elapsed())) {
        case Step::continues:
            held_.clear();
            follow(fix);
            from_recorded_ = false;
            return {{fix}, Join::continues};
        case Step::repeats:
            return {};
        case Step::off_the_line:
            break;
        }
    }
    return hold(fix);
}

TimeLine::Step TimeLine::step_from(const Point& fix, const Point& previous, double waited)
{
    if (fix.time.equals(previous.time))
        return Step::repeats;
    const double step = fix.time.diff_seconds(previous.time);
    if (step < 0.0 || step > waited + ahead_tolerance_seconds || !is_plausible_fix(fix, previous))
        return Step::off_the_line;
    return Step::continues;
}

// Held fixes that do not follow each other are no line: the newest begins the run afresh.
TimeLine::Taken TimeLine::hold(const Point& fix)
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
    const Join join = join_of(held_.front());
    Taken taken{std::move(held_), join};
    held_.clear();
    follow(taken.fixes.back());
    from_recorded_ = false;
    return taken;
}

TimeLine::Join TimeLine::join_of(const Point& first) const
{
    if (from_recorded_)
        return first.time.diff_seconds(last_->time) < 0.0 ? Join::behind_recorded : Join::continues;
    return last_ ? Join::moves : Join::continues;
}

void TimeLine::follow(const Point& fix)
{
    last_ = fix;
    since_last_.lap();
}

} // namespace gps
