#include "gps/geo/time_line.h"

#include <algorithm>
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

TimeLine::Taken TimeLine::take(const Point& fix, ClockDate date)
{
    if (last_) {
        if (repeats_recorded(fix))
            return {};
        switch (step_from(fix, *last_, since_last_.elapsed(), last_height_.value_or(*last_))) {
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
    return hold(fix, date);
}

TimeLine::Step TimeLine::step_from(const Point& fix, const Point& previous, double waited,
                                   const Point& height_reference)
{
    if (fix.time.equals(previous.time))
        return Step::repeats;
    const double step = fix.time.diff_seconds(previous.time);
    if (step < 0.0 || step > waited + ahead_tolerance_seconds ||
        !is_plausible_fix(fix, previous, height_reference))
        return Step::off_the_line;
    return Step::continues;
}

// A receiver started again may send once more the last seconds it sent before the program
// ended: they are recorded already.
bool TimeLine::repeats_recorded(const Point& fix) const
{
    if (!from_recorded_)
        return false;
    const double behind = last_->time.diff_seconds(fix.time);
    return behind > 0.0 && behind <= restart_overlap_seconds;
}

// The fix joins the held run whose newest fix it follows, or begins one of its own. Once a
// line stands only consecutive fixes make a run, so that spikes of two kinds in turn never
// move it; while the first line begins, a run may skip a few held fixes, so that fixes that
// agree begin it though every other one is off.
TimeLine::Taken TimeLine::hold(const Point& fix, ClockDate date)
{
    bool repeats = false;
    std::size_t grown = run_taking(fix, repeats);
    if (repeats)
        return {};
    if (grown == held_.size())
        held_.push_back(Run{{}, Stopwatch(), 0, date == ClockDate::other_day});
    Run& run = held_[grown];
    run.fixes.push_back(fix);
    run.since_last.lap();
    run.passed_by = 0;
    grown = pass_by(grown);
    Run& kept = held_[grown];
    const std::size_t needed = kept.other_day ? other_day_moving_fixes : moving_fixes;
    if (kept.fixes.size() < needed)
        return {};
    return begin_line(kept);
}

// The longest held run whose newest fix `fix` follows; held_.size() when none does, and then
// `repeats` tells whether the fix repeats the newest fix of one.
std::size_t TimeLine::run_taking(const Point& fix, bool& repeats) const
{
    std::size_t taking = held_.size();
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const Run& run = held_[i];
        const Step step =
            step_from(fix, run.fixes.back(), run.since_last.elapsed(), latest_height_of(run.fixes));
        if (step == Step::repeats)
            repeats = true;
        const bool longer = taking == held_.size() || run.fixes.size() > held_[taking].fixes.size();
        if (step == Step::continues && longer)
            taking = i;
    }
    if (taking != held_.size())
        repeats = false;
    return taking;
}

// The runs but `grown` were passed by one more held fix; those passed by too many are given up.
// Returns where `grown` stands then.
std::size_t TimeLine::pass_by(std::size_t grown)
{
    const std::size_t spread = !last_ || from_recorded_ ? beginning_spread : 0;
    std::size_t kept = 0;
    std::size_t grown_at = 0;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (i != grown && ++held_[i].passed_by > spread)
            continue;
        if (i == grown)
            grown_at = kept;
        if (kept != i)
            held_[kept] = std::move(held_[i]);
        ++kept;
    }
    held_.resize(kept);
    return grown_at;
}

TimeLine::Taken TimeLine::begin_line(Run& run)
{
    const Join join = join_of(run.fixes.front());
    Taken taken{std::move(run.fixes), join};
    held_.clear();
    // A new line's heights are checked against its own fixes alone.
    last_height_.reset();
    const Point& height = latest_height_of(taken.fixes);
    if (height.has_altitude())
        last_height_ = height;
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
    if (fix.has_altitude())
        last_height_ = fix;
    since_last_.lap();
}

// The newest of the fixes that has a height, or the newest of all when none has: fixes without
// a height between do not turn the check of the next height off.
const Point& TimeLine::latest_height_of(const std::vector<Point>& fixes)
{
    const auto found = std::find_if(fixes.rbegin(), fixes.rend(),
                                    [](const Point& fix) { return fix.has_altitude(); });
    return found == fixes.rend() ? fixes.back() : *found;
}

} // namespace gps
