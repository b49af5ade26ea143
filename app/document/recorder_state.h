#pragma once

// The recorder's live state and the step every recorded fix goes through before it is appended
// to the track. From the state it sets the track's automatic marks and sends the event hints:
//   - a stop: the user slows to walking pace, or the recording begins at rest, and stays within
//     50 m; a Break mark at the slowest fix whose value is the stop's duration. Rest is what
//     the recording policy says (gps::is_at_rest): a fix without a speed begins no stop. Where
//     the receiver is judges the stop as it judges the day's distance (gps::Odometer): at the
//     first fix beyond the noise of the stop's first fix (or beyond the 50 m), a receiver that
//     lies as far from it as the speed it reports would have carried it since then, within
//     that noise, never rested but moved slowly, and its stop is taken back (a climb at
//     1.2 km/h makes none);
//   - a disconnection: more than a minute without fixes, or a fix older than the previous one;
//     a Disconnect mark;
//   - a pass: back within 10 m of the pushpin after more than 20 m away; a Pass mark whose
//     value is the closest approach;
//   - the track's distance, accumulated in the Track_begin mark's value;
//   - four short-term detectors: speeding up, slowing down, climbing, descending.
//
//   void Document::process_point(const gps::Point& fix) { recorder.process_point(fix, *this); }
//
// The marks' value changes are made in memory; they reach the marks file with the next
// save_marks.

#include <cstdint>
#include <deque>
#include <string>

#include "app/track/mark.h"
#include "gps/geo/odometer.h"
#include "gps/geo/point.h"

// What the recorder needs of the recording it runs in (the Document's track and marks).
class RecorderHost {
public:
    virtual ~RecorderHost() = default;

    // Level-0 points of the track before the new fix: the index the new fix will get.
    virtual std::int32_t recorded_point_count() = 0;
    // Adds a mark at recorded_point_count() (the Document's add_mark, saving the marks).
    virtual void add_mark(const std::u16string& name, std::int32_t kind, double value) = 0;
    // Sorts and saves the marks (the Document's save_marks, which calls
    // RecorderState::update_mark_positions).
    virtual void save_marks() = 0;
    // Takes the Break mark at the state's break position out of the marks and saves them.
    virtual void remove_stop_mark() = 0;
    // The marks at the state's run, pass and break positions, or a scratch mark that never
    // reaches a file when there is none.
    virtual Mark& run_mark() = 0;
    virtual Mark& pass_mark() = 0;
    virtual Mark& stop_mark() = 0;
    // A Hint code to every view.
    virtual void send_hint(std::int32_t code) = 0;
};

struct RecorderState {
    static constexpr double stop_radius = 50.0;             // m
    static constexpr double pushpin_leave_distance = 20.0;  // m
    static constexpr double pushpin_return_distance = 10.0; // m
    static constexpr std::int32_t recent_length = 2;
    static constexpr double stop_detector_factor = 1.0;
    static constexpr double speed_detector_factor = 0.1;
    static constexpr double altitude_detector_factor = 0.3; // m/s
    static constexpr double detector_window = 2.0;          // s

    enum PushpinState : std::int32_t {
        pushpin_none = 0,
        pushpin_set = 1, // just set: the next fix becomes the pushpin point
        pushpin_at = 2,
        pushpin_away = 3,
        pushpin_passing = 4,
    };

    // The latest recorded fixes, oldest first; at most recent_length after each fix.
    std::deque<gps::Point> recent;
    bool stopped = false;
    gps::Point stop_point;        // the slowest fix of the stop so far
    gps::Point stop_place;        // the fix that began the stop, with its UTC time
    bool stop_left_place = false; // a fix of the stop lay beyond the noise of stop_place
    std::int32_t pushpin_state = pushpin_none;
    gps::Point pushpin_point;
    // Positions in the track's mark list: of the mark that accumulates the distance (the
    // Track_begin mark), of the last Pass mark and of the last Break mark.
    std::int32_t run_position = 0;
    std::int32_t pass_position = 0;
    std::int32_t break_position = 0;
    // What the recorded steps add to the track's distance, counted as every figure of the
    // stored track counts them (TrackSteps): it goes on from the first fix after a gap.
    gps::Odometer odometer;

    // Runs the stop, pushpin, distance and detector steps for a fix about to be recorded, then
    // keeps it among the recent fixes.
    void process_point(const gps::Point& fix, RecorderHost& host);

    // The positions after the marks were sorted: run, the first mark of kind 6 or higher
    // (unchanged when there is none); pass and break, the last mark of kind 4 and 2 (the list's
    // length when there is none).
    void update_mark_positions(const MarkList& marks);

private:
    void track_stop(const gps::Point& fix, RecorderHost& host);
    bool moved_slowly_from_stop_place(const gps::Point& fix) const;
    void track_pushpin(const gps::Point& fix, RecorderHost& host);
    void track_distance(const gps::Point& fix, RecorderHost& host);
    void run_detectors(const gps::Point& fix, RecorderHost& host) const;
    void remember(const gps::Point& fix);
};

// The four detectors over the recent fixes (the recorder runs them only on a receiver that moves:
// not between two fixes that stand still, gps::stands_still): true only when the list holds one
// or two fixes and every one is a valid fix at most 2 s older than `fix` and passes the test,
// with dt its age (the speed tests only between fixes that both gave a speed):
//   slow down:  fix's speed below its speed / (1 + factor x dt);
//   speed up:   fix's speed above its speed x (1 + factor x dt);
//   climbing:   fix's altitude above its altitude + factor x dt;
//   descending: fix's altitude below its altitude - factor x dt.
bool is_slow_down(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor);
bool is_speed_up(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor);
bool is_climbing(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor);
bool is_descending(const std::deque<gps::Point>& recent, const gps::Point& fix, double factor);
