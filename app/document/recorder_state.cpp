#include "app/document/recorder_state.h"

#include <algorithm>
#include <cmath>

#include "app/document/hint.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/recording_policy.h"

namespace {

// Every recent fix is valid, at most the detector window older than fix, and passes the test.
template <typename Test>
bool all_recent(const std::deque<gps::Point>& recent, const gps::Point& fix, Test test)
{
    if (recent.empty() || recent.size() > static_cast<std::size_t>(RecorderState::recent_length)) {
        return false;
    }
    for (const gps::Point& r : recent) {
        if (!gps::is_valid_fix(r))
            return false;
        const double dt = fix.time.diff_seconds(r.time);
        if (dt > RecorderState::detector_window || !test(r, dt))
            return false;
    }
    return true;
}

} // namespace

bool is_slow_down(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor)
{
    return all_recent(recent, fix, [&](const gps::Point& r, double dt) {
        return r.has_speed() && fix.has_speed() && fix.speed < r.speed / (1.0 + factor * dt);
    });
}

bool is_speed_up(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor)
{
    return all_recent(recent, fix, [&](const gps::Point& r, double dt) {
        return r.has_speed() && fix.has_speed() && fix.speed > r.speed * (1.0 + factor * dt);
    });
}

bool is_climbing(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor)
{
    return all_recent(recent, fix, [&](const gps::Point& r, double dt) {
        return fix.altitude > r.altitude + factor * dt;
    });
}

bool is_descending(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor)
{
    return all_recent(recent, fix, [&](const gps::Point& r, double dt) {
        return fix.altitude < r.altitude - factor * dt;
    });
}

void RecorderState::process_point(const gps::Point& fix, RecorderHost& host)
{
    track_stop(fix, host);
    track_pushpin(fix, host);
    track_distance(fix, host);
    run_detectors(fix, host);
    remember(fix);
}

void RecorderState::track_stop(const gps::Point& fix, RecorderHost& host)
{
    if (stopped) {
        Mark& stop = host.stop_mark();
        stop.value = fix.time.diff_seconds(stop_place.time);
        // With a large hdop the noise reaches beyond the stop's radius: the stop's last fix is
        // judged then.
        const bool over = gps::distance(fix, stop_point, true) > stop_radius;
        if (!stop_left_place && (over || gps::lies_beyond_noise(stop_place, fix))) {
            stop_left_place = true;
            if (moved_slowly_from_stop_place(fix)) {
                stopped = false;
                host.remove_stop_mark();
                return;
            }
        }
        if (over) {
            stopped = false;
            return;
        }
        if (fix.has_speed() && stop_point.speed > fix.speed) {
            stop_point = fix;
            stop.index = host.recorded_point_count();
            host.save_marks();
            host.send_hint(Hint::stop);
        }
        return;
    }
    // A fix at rest begins a stop as a slow one does: many receivers report exactly 0 there. With
    // no fix before it to slow down from (the recording's first, the first after a gap, or fixes
    // whose speed the receiver left out), a fix at rest begins one too, so a day that begins at
    // rest has its stop.
    const bool no_speed_before = std::none_of(recent.begin(), recent.end(),
                                              [](const gps::Point& r) { return r.has_speed(); });
    if (gps::is_at_rest(fix) &&
        (no_speed_before || is_slow_down(recent, fix, stop_detector_factor))) {
        stopped = true;
        stop_point = fix;
        stop_place = fix;
        stop_left_place = false;
        host.add_mark(u"", mark_kind_break, 0.0);
        host.send_hint(Hint::stop);
    }
}

// The receiver left the noise of the place where its stop began as the speed it reports would
// have taken it there from the stop's first fix, within that noise: it moved slowly all along.
// One that lies much nearer (it stood, then left) or much farther (its speed tells nothing of
// the way) rested, as does one that reports no speed.
bool RecorderState::moved_slowly_from_stop_place(const gps::Point& fix) const
{
    if (!fix.has_speed())
        return false;
    const double reported = fix.speed * fix.time.diff_seconds(stop_place.time);
    const double went = gps::distance(stop_place, fix, false);
    return std::fabs(reported - went) <= gps::position_noise(stop_place) + gps::position_noise(fix);
}

void RecorderState::track_pushpin(const gps::Point& fix, RecorderHost& host)
{
    switch (pushpin_state) {
    case pushpin_set:
        pushpin_point = fix;
        pushpin_state = pushpin_at;
        break;
    case pushpin_at:
        if (gps::distance(pushpin_point, fix, false) > pushpin_leave_distance) {
            pushpin_state = pushpin_away;
        }
        break;
    case pushpin_away: {
        const double d = gps::distance(pushpin_point, fix, false);
        if (d < pushpin_return_distance) {
            pushpin_state = pushpin_passing;
            host.add_mark(u"", mark_kind_pass, d);
            host.send_hint(Hint::pass);
        }
        break;
    }
    case pushpin_passing: {
        const double d = recent.empty()
                             ? gps::distance(pushpin_point, fix, false)
                             : gps::distance_to_segment(pushpin_point, recent.back(), fix, false);
        Mark& pass = host.pass_mark();
        if (d < pass.value) {
            pass.index = host.recorded_point_count() - 1;
            pass.value = d;
        }
        if (d > pushpin_leave_distance)
            pushpin_state = pushpin_away;
        break;
    }
    default:
        break;
    }
}

void RecorderState::track_distance(const gps::Point& fix, RecorderHost& host)
{
    if (recent.empty()) {
        odometer.restart(fix);
        return;
    }
    const gps::Point& last = recent.back();
    if (gps::is_disconnection(last, fix)) {
        host.add_mark(u"", mark_kind_disconnect, 0.0);
        odometer.restart(fix);
        return;
    }
    host.run_mark().value += odometer.advance(fix);
}

// A receiver that stands still reports speeds of a few tenths of a knot and heights a metre or
// two apart from one fix to the next, more than the detectors' factors allow for: no change of
// speed or height between fixes that stand still is movement, and no detector judges it.
void RecorderState::run_detectors(const gps::Point& fix, RecorderHost& host) const
{
    if (fix.speed == 0.0 || fix.altitude == 0.0 ||
        recent.size() < static_cast<std::size_t>(recent_length) || !gps::is_valid_fix(fix) ||
        gps::stands_still(recent.back(), fix)) {
        return;
    }
    if (is_slow_down(recent, fix, speed_detector_factor))
        host.send_hint(Hint::slow_down);
    if (is_speed_up(recent, fix, speed_detector_factor))
        host.send_hint(Hint::speed_up);
    if (is_climbing(recent, fix, altitude_detector_factor))
        host.send_hint(Hint::climb);
    if (is_descending(recent, fix, altitude_detector_factor))
        host.send_hint(Hint::descent);
}

void RecorderState::remember(const gps::Point& fix)
{
    recent.push_back(fix);
    if (recent.size() > static_cast<std::size_t>(recent_length))
        recent.pop_front();
}

void RecorderState::update_mark_positions(const MarkList& marks)
{
    const auto count = static_cast<std::int32_t>(marks.size());
    pass_position = count;
    break_position = count;
    bool run_found = false;
    for (std::int32_t position = 0; position < count; ++position) {
        const std::int32_t kind = marks[static_cast<std::size_t>(position)].kind;
        if (kind >= mark_kind_track_begin && !run_found) {
            run_position = position;
            run_found = true;
        }
        if (kind == mark_kind_pass)
            pass_position = position;
        if (kind == mark_kind_break)
            break_position = position;
    }
}
