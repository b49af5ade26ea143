/*
 * Decides which fixes join the recorded line. Each fix is compared with the last accepted one
 * (last_, timed by since_last_). A plausible fix that follows it is passed on and drops any held
 * run, and a repeat or an implausible jump is dropped. A fix off the line is held in held_, and a
 * run of moving_fixes successive held fixes is released whole and becomes the new end.
 */
#include "app/document/time_line.h"

#include <utility>

#include "gps/geo/geodesy.h"

std::vector<gps::Point> TimeLine::take(const gps::Point& fix)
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

TimeLine::Step TimeLine::step_from(const gps::Point& fix, const gps::Point& previous, double waited)
{
    if (fix.time.equals(previous.time))
        return Step::repeats;
    const double step = fix.time.diff_seconds(previous.time);
    // Off the line means earlier than the previous fix, or later than it by more than the wall
    // time waited plus ahead_tolerance_seconds.
    if (step < 0.0 || step > waited + ahead_tolerance_seconds)
        return Step::off_the_line;
    return gps::is_plausible_fix(fix, previous) ? Step::continues : Step::implausible;
}

// Held fixes that do not follow each other are no line: the newest begins the run afresh.
std::vector<gps::Point> TimeLine::hold(const gps::Point& fix)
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
    std::vector<gps::Point> run = std::move(held_);
    held_.clear();
    follow(run.back());
    return run;
}

void TimeLine::follow(const gps::Point& fix)
{
    last_ = fix;
    since_last_.lap();
}
