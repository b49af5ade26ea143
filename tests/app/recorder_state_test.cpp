/*
 * Tests RecorderState, which turns each GPS fix into distance, stop, pushpin-pass and detector
 * hints. A Recording stands in for the host. It keeps the marks sorted, recomputes the state's
 * mark positions on every save and logs each hint, so a test can feed fixes through record and
 * then inspect marks and hints. fix_at builds fixes a given number of metres and seconds from a
 * fixed origin, and StopDay strings such fixes into long noisy days. Most cases build a fresh
 * state and Recording because the recorder carries recent fixes, stop and pushpin state from one
 * call to the next.
 */
#include "app/document/recorder_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/document/hint.h"
#include "gps/geo/geodesy.h"
#include "tests/support/utc_time.h"

namespace {

// The recording around the recorder, as the Document keeps it: the marks, the number of
// recorded points and the hints sent.
class Recording : public RecorderHost {
public:
    // The Recording keeps a reference to the state it drives, so the state must outlive it.
    explicit Recording(RecorderState& state) : state_(state) {}

    // record increments count only after process_point returns. While the recorder works on a fix,
    // this therefore returns that fix's index, and any mark added then is placed at it.
    std::int32_t recorded_point_count() override { return count; }

    void add_mark(const std::u16string& name, std::int32_t kind, double value) override
    {
        // A new mark takes the current point count as its index, so a mark added between two
        // record calls sits at the index the next fix will get. Saving at once keeps the state's
        // run, pass and break positions in step with the list. Only kinds whose value exceeds
        // mark_kind_break send track_changed.
        marks.emplace_back(name, count, kind, value, true);
        save_marks();
        if (kind == mark_kind_pushpin)
            state_.pushpin_state = RecorderState::pushpin_set;
        if (kind > mark_kind_break)
            send_hint(Hint::track_changed);
    }

    void save_marks() override
    {
        // The stable sort leaves marks that compare equal in the order they were added. Sorting
        // can move any mark, so the state's positions are recomputed from the sorted list every
        // time. saves counts these calls, which lets a test see that the recorder saved after
        // moving its stop mark.
        std::stable_sort(marks.begin(), marks.end(), mark_less);
        state_.update_mark_positions(marks);
        ++saves;
    }

    void remove_stop_mark() override
    {
        // Erasing at break_position relies on that position being current, which save_marks keeps
        // it. The save that follows recomputes the positions, because every mark after the erased
        // one shifts down by one.
        marks.erase(marks.begin() + state_.break_position);
        save_marks();
    }

    // These return references into marks that the recorder may write through. Any later insert or
    // erase in the vector can leave an earlier reference dangling.
    Mark& run_mark() override { return mark_at(state_.run_position); }
    Mark& pass_mark() override { return mark_at(state_.pass_position); }
    Mark& stop_mark() override { return mark_at(state_.break_position); }

    // Hints are kept in the order sent, so tests can compare whole sequences, as the stop test
    // does with stop followed by slow_down.
    void send_hint(std::int32_t code) override { hints.push_back(code); }

    // Runs the recorder on a fix and records it, as the Document does.
    void record(const gps::Point& fix)
    {
        state_.process_point(fix, *this);
        ++count;
    }

    // Searching from the back finds the last mark of the kind in sorted order. It returns null
    // when there is none, which tests check with ASSERT_NE before dereferencing.
    const Mark* last_of_kind(std::int32_t kind) const
    {
        for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
            if (mark->kind == kind)
                return &*mark;
        }
        return nullptr;
    }

    std::int32_t count_of_kind(std::int32_t kind) const
    {
        return static_cast<std::int32_t>(std::count_if(
            marks.begin(), marks.end(), [&](const Mark& m) { return m.kind == kind; }));
    }

    bool heard(std::int32_t code) const
    {
        return std::find(hints.begin(), hints.end(), code) != hints.end();
    }

    // These are public so tests can read and clear them directly. count is the number of fixes
    // recorded and saves the number of save_marks calls.
    MarkList marks;
    std::vector<std::int32_t> hints;
    std::int32_t count = 0;
    int saves = 0;

private:
    // A position outside the list, such as a one-past-the-end pass or break position when no such
    // mark exists, yields scratch_. The recorder can then read or write it without touching the
    // list.
    Mark& mark_at(std::int32_t position)
    {
        if (position >= 0 && position < static_cast<std::int32_t>(marks.size())) {
            return marks[static_cast<std::size_t>(position)];
        }
        // Rebuilding the scratch mark on each call keeps a value written to it earlier from
        // showing up in the next lookup.
        scratch_ = Mark(u"", 0, mark_kind_none, 0.0, true);
        return scratch_;
    }

    RecorderState& state_;
    Mark scratch_;
};

// Every fix time is an offset from this one fixed instant, so only differences between times
// matter to the tests.
DateTime base_time()
{
    return test_support::utc(2009, 1, 5, 10);
}

// A valid fix `east` and `north` metres from a fixed origin, `seconds` after a fixed time.
gps::Point fix_at(double seconds, double east, double north, double speed, double altitude = 500.0)
{
    gps::Point p;
    // North metres are divided by the metres in a degree of latitude. East metres are divided by
    // that width scaled by the cosine of the origin's 46° latitude, because a degree of longitude
    // narrows away from the equator. Distances therefore come out near the metres asked for.
    p.latitude = 46.0 + north / gps::metres_per_degree_latitude;
    p.longitude =
        7.0 + east / (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    p.altitude = altitude;
    p.speed = speed;
    // Seven satellites and an hdop of 1.2 are meant to make each fix valid. The silent-detector
    // test makes one invalid by dropping to two satellites.
    p.satellites = 7;
    p.hdop = 1.2;
    // Seconds become ticks at ten million per second. A negative offset, such as the −0.1 s in the
    // detector cases, wraps when cast to unsigned, and the unsigned sum wraps back to a tick
    // 1,000,000 before the base.
    p.time = DateTime::from_ticks(base_time().ticks() +
                                  static_cast<std::uint64_t>(std::llround(seconds * 1e7)));
    return p;
}

class RecorderStateTest : public ::testing::Test {
protected:
    // Each fixture test starts with a track-begin mark at index 0, which the run position then
    // points to, so distance_so_far reads a real mark. Any hint sent while adding it is dropped.
    RecorderStateTest()
    {
        recording.add_mark(u"", mark_kind_track_begin, 0.0);
        recording.hints.clear();
    }

    // The recorder adds each leg's distance into the run mark's value, as the gap cases check.
    double distance_so_far() { return recording.run_mark().value; }

    // state is declared before recording so it is built first and outlives the reference recording
    // holds.
    RecorderState state;
    Recording recording{state};
};

TEST_F(RecorderStateTest, FirstFixOnlyBecomesRecent)
{
    // One fix at 1 m/s has no earlier fix to measure distance from or to slow down from, so it
    // only joins recent.
    recording.record(fix_at(0, 0, 0, 1.0));
    EXPECT_FALSE(state.stopped);
    EXPECT_EQ(recording.marks.size(), 1u);
    EXPECT_EQ(distance_so_far(), 0.0);
    EXPECT_TRUE(recording.hints.empty());
    ASSERT_EQ(state.recent.size(), 1u);
}

// A recording that begins at rest has nothing to slow down from: its first fix begins the stop.
TEST_F(RecorderStateTest, AFirstFixAtRestBeginsAStop)
{
    // 0.2 m/s lies below the walking-pace limit of about 0.4167 m/s that the speed cases bracket.
    // The first fix alone therefore begins a stop at index 0, with no distance.
    recording.record(fix_at(0, 0, 0, 0.2));
    EXPECT_TRUE(state.stopped);
    ASSERT_EQ(recording.count_of_kind(mark_kind_break), 1);
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->index, 0);
    EXPECT_TRUE(recording.heard(Hint::stop));
    EXPECT_EQ(distance_so_far(), 0.0);
}

TEST_F(RecorderStateTest, RecentKeepsTheLastTwoFixes)
{
    // Five fixes lie 2 m and 1 s apart. Only those at 3 s and 4 s remain, so recent drops its
    // oldest fix once it holds two.
    for (int i = 0; i < 5; ++i)
        recording.record(fix_at(i, 0, i * 2.0, 2.0));
    ASSERT_EQ(state.recent.size(), 2u);
    EXPECT_TRUE(state.recent.front().time.equals(fix_at(3, 0, 0, 0).time));
    EXPECT_TRUE(state.recent.back().time.equals(fix_at(4, 0, 0, 0).time));
}

TEST_F(RecorderStateTest, DistanceAccumulatesUntilAGapOrATimeReversal)
{
    struct Case {
        const char* name;
        double second_time;
        bool disconnected;
    };
    // The cases put the gap limit between 60 and 61 s. Up to 60 s the leg counts. A longer gap, or
    // a time earlier than the previous fix, adds a disconnect mark at the second fix's index and
    // leaves the distance at 0.
    const Case cases[] = {{"59 s", 59.0, false},
                          {"60 s", 60.0, false},
                          {"61 s", 61.0, true},
                          {"earlier", -1.0, true}};
    for (const Case& c : cases) {
        RecorderState fresh;
        Recording r(fresh);
        r.add_mark(u"", mark_kind_track_begin, 0.0);
        const gps::Point first = fix_at(0, 0, 0, 5.0, 500.0);
        const gps::Point second = fix_at(c.second_time, 30.0, 40.0, 5.0, 510.0);
        r.record(first);
        r.record(second);
        if (c.disconnected) {
            ASSERT_EQ(r.count_of_kind(mark_kind_disconnect), 1) << c.name;
            EXPECT_EQ(r.last_of_kind(mark_kind_disconnect)->index, 1) << c.name;
            EXPECT_EQ(r.run_mark().value, 0.0) << c.name;
            EXPECT_TRUE(r.heard(Hint::track_changed)) << c.name;
        } else {
            EXPECT_EQ(r.count_of_kind(mark_kind_disconnect), 0) << c.name;
            // 30 m east and 40 m north make 50 m across the ground, and the 10 m rise adds to it:
            // √(2500 + 100) ≈ 51.0 m. The distance thus includes height, and it must also match
            // gps::distance to within 1e-12.
            EXPECT_NEAR(r.run_mark().value, std::sqrt(2500.0 + 100.0), 1e-3) << c.name;
            EXPECT_NEAR(r.run_mark().value, gps::distance(second, first, true), 1e-12) << c.name;
        }
    }
}

// Many receivers report exactly 0 at rest.
TEST_F(RecorderStateTest, ZeroSpeedBeginsAStopAsASlowFixDoes)
{
    recording.record(fix_at(0, 0, 0, 2.0));
    recording.record(fix_at(1, 0, 2, 2.0));
    // Two fixes at 2 m/s are followed by one at exactly 0, so the stop begins at the at-rest fix,
    // index 2.
    recording.record(fix_at(2, 0, 2, 0.0));
    ASSERT_TRUE(state.stopped);
    const Mark* stop = recording.last_of_kind(mark_kind_break);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->index, 2);
    EXPECT_TRUE(recording.heard(Hint::stop));

    recording.record(fix_at(60, 0, 3, 0.0)); // still at rest: the stop goes on
    EXPECT_EQ(recording.count_of_kind(mark_kind_break), 1);
    // The break mark's value is the seconds since the stop began: 60 − 2 = 58.
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->value, 58.0);
}

TEST_F(RecorderStateTest, StopBeginsMovesToSlowerFixesAndEndsBeyondFiftyMetres)
{
    recording.record(fix_at(0, 0, 0, 2.0));
    recording.record(fix_at(1, 0, 2, 2.0));
    // The speed drops from 2 m/s a second ago to 0.3 m/s, below walking pace. The stop begins at
    // index 2 with value 0, and the same drop lights the slow-down detector, whose hint follows
    // the stop's.
    recording.record(fix_at(2, 0, 2.3, 0.3));
    ASSERT_TRUE(state.stopped);
    const Mark* stop = recording.last_of_kind(mark_kind_break);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->index, 2);
    EXPECT_EQ(stop->value, 0.0);
    EXPECT_EQ(recording.hints, std::vector<std::int32_t>({Hint::stop, Hint::slow_down}));
    recording.hints.clear();

    recording.record(fix_at(12, 0, 10, 0.35)); // not slower: stays at index 2
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->index, 2);
    // The value counts from the stop's first fix at 2 s: 12 − 2 = 10.
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->value, 10.0);
    EXPECT_FALSE(recording.heard(Hint::stop));

    const int saves = recording.saves;
    recording.record(fix_at(30, 20, 20, 0.1)); // slower, within 50 m: the mark follows
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->index, 4);
    // The mark moves to the slower fix at index 4, yet its value still counts from 2 s: 30 − 2 =
    // 28. The move is announced with another stop hint and saved.
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->value, 28.0);
    EXPECT_EQ(recording.hints, std::vector<std::int32_t>({Hint::stop}));
    EXPECT_GT(recording.saves, saves);
    EXPECT_TRUE(state.stopped);

    recording.hints.clear();
    // The slowest fix is at (20, 20), and (20, 71) lies 51 m from it, past the 50 m limit. The
    // stop ends even though this fix is slower still. The mark keeps index 4, its value becomes 90
    // − 2 = 88, and no new stop hint is sent.
    recording.record(fix_at(90, 20, 71, 0.05)); // 51 m from the slowest fix: over
    EXPECT_FALSE(state.stopped);
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->index, 4);
    EXPECT_EQ(recording.last_of_kind(mark_kind_break)->value, 88.0);
    EXPECT_FALSE(recording.heard(Hint::stop));
    EXPECT_EQ(recording.count_of_kind(mark_kind_break), 1);
}

TEST_F(RecorderStateTest, StopNeedsClearlyFasterRecentFixes)
{
    struct Case {
        const char* name;
        double earlier_speed;
        double earlier_age;
        double slow_speed;
        bool stops;
    };
    // Each case records one earlier fix and then a slow one. The earlier fix must be clearly
    // faster (0.5 m/s is not twice 0.3 m/s) and no more than 2 s old. The slow speed must fall
    // below walking pace, 1.5 km/h ≈ 0.41667 m/s, which the two nearly equal values bracket. A
    // first fix at rest begins the stop itself, and the second fix adds no further break.
    const Case cases[] = {
        {"faster within 1 s", 2.0, 1.0, 0.3, true},
        {"not twice as fast after 1 s", 0.5, 1.0, 0.3, false},
        {"older than 2 s", 2.0, 2.5, 0.3, false},
        {"at walking pace", 2.0, 1.0, 0.4166666, false},
        {"just below walking pace", 2.0, 1.0, 0.4166665, true},
        {"at rest", 2.0, 1.0, 0.0, true},
        {"at rest after a first fix at rest, which began the stop", 0.0, 1.0, 0.0, true},
    };
    for (const Case& c : cases) {
        RecorderState fresh;
        Recording r(fresh);
        // Each case gets a fresh state and Recording with no track-begin mark, so nothing carries
        // over between cases.
        r.record(fix_at(0, 0, 0, c.earlier_speed));
        r.record(fix_at(c.earlier_age, 0, 1, c.slow_speed));
        EXPECT_EQ(fresh.stopped, c.stops) << c.name;
        EXPECT_EQ(r.count_of_kind(mark_kind_break), c.stops ? 1 : 0) << c.name;
    }
}

// A day northward, one fix a second, its legs each at a speed the receiver reports (a rest at
// 0 or at 0.1 m/s, as receivers on a table report) and every position put up to `jitter` metres
// off each way, east and north, by a fixed sequence.
class StopDay {
public:
    // hdop is set on every fix, and jitter is the largest east or north offset in metres.
    StopDay(double hdop, double jitter) : hdop_(hdop), jitter_(jitter) {}

    void leg(double speed, double reported, int seconds, double rise = 0.0)
    {
        // Each second first advances the true position by speed metres north and the height by
        // rise. It then adds the offset jitter·sin(1.7·s) east and jitter·cos(2.3·s) north, where
        // s is the running second, so the noise is the same on every run. The reported speed is
        // independent of the movement.
        for (int i = 0; i < seconds; ++i) {
            north_ += speed;
            altitude_ += rise;
            gps::Point fix =
                fix_at(second_, jitter_ * std::sin(second_ * 1.7),
                       north_ + jitter_ * std::cos(second_ * 2.3), reported, altitude_);
            fix.hdop = hdop_;
            fixes.push_back(fix);
            ++second_;
        }
    }
    void move(double speed, int seconds) { leg(speed, speed, seconds); }
    // Up 400 m for every 1,131 m along the ground, the speed reported along the ground.
    void climb(double speed, int seconds) { leg(speed, speed, seconds, speed * 400.0 / 1131.0); }
    // A rest stays in place but reports the given speed, so 0.1 m/s stands for a receiver on a
    // table.
    void rest(double reported, int seconds) { leg(0.0, reported, seconds); }

    std::vector<gps::Point> fixes;

private:
    double hdop_;
    double jitter_;
    double north_ = 0.0;
    double altitude_ = 500.0;
    int second_ = 0;
};

// Where the receiver is judges a stop as it judges the day's distance: slow movement, however
// slow and from any receiver's noise, makes no stop, whether it begins the recording (on the
// flat or up a steep climb) or follows a walk; a rest (an hour on a table, reporting 0 or 0.1 m/s)
// makes its stop at its first fix, whatever the speed the receiver then leaves at.
TEST(RecorderStops, SlowMovementMakesNoStopAndARestMakesOne)
{
    struct Day {
        const char* name;
        std::function<void(StopDay&, double speed, double rest)> lay;
        std::optional<int> stop_at; // the Break mark's index, none when there is no stop
    };
    // A day that starts with the rest has its stop at the first fix. After a 60 s walk, the stop
    // falls on the 61st fix, index 60.
    const Day days[] = {
        {"moving from the start", [](StopDay& d, double v, double) { d.move(v, 1500); },
         std::nullopt},
        {"climbing steeply from the start", [](StopDay& d, double v, double) { d.climb(v, 1500); },
         std::nullopt},
        {"a walk, then slower",
         [](StopDay& d, double v, double) {
             d.move(2.0, 60);
             d.move(v, 1500);
         },
         std::nullopt},
        {"an hour at rest, then moving",
         [](StopDay& d, double v, double rest) {
             d.rest(rest, 3600);
             d.move(v, 1500);
         },
         0},
        {"a walk, an hour at rest, then moving",
         [](StopDay& d, double v, double rest) {
             d.move(2.0, 60);
             d.rest(rest, 3600);
             d.move(v, 1500);
         },
         60},
    };
    // 1.0, 1.2 and 1.4 km/h among them.
    const double speeds[] = {0.1, 0.2, 0.2778, 0.3333, 0.3889, 0.5, 1.0, 2.0, 3.0};
    // Five days, nine speeds, three hdops, two jitters and two reported rest speeds make 540
    // recordings, each with its own state.
    for (const Day& day : days) {
        for (const double speed : speeds) {
            for (const double hdop : {1.0, 2.0, 5.0}) {
                for (const double jitter : {0.0, 3.0}) {
                    for (const double rest : {0.0, 0.1}) {
                        SCOPED_TRACE(testing::Message()
                                     << day.name << " at " << speed << " m/s, hdop " << hdop
                                     << ", jitter " << jitter << " m, rest reported at " << rest);
                        StopDay laid(hdop, jitter);
                        day.lay(laid, speed, rest);
                        RecorderState state;
                        Recording recording(state);
                        for (const gps::Point& fix : laid.fixes)
                            recording.record(fix);
                        const Mark* stop = recording.last_of_kind(mark_kind_break);
                        EXPECT_EQ(recording.count_of_kind(mark_kind_break), day.stop_at ? 1 : 0);
                        // The value check runs only when a break exists, so a missing mark fails
                        // the count check alone instead of dereferencing null. An hour of 3600
                        // one-second fixes spans 3599 s from its first fix to its last.
                        if (day.stop_at && stop) {
                            EXPECT_EQ(stop->index, *day.stop_at);
                            EXPECT_GE(stop->value, 3599.0);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(RecorderStateTest, PassingThePushpin)
{
    // The pushpin is added after one fix, so it takes index 1, the fix at (0, 0) recorded next.
    // Adding it sets pushpin_set.
    recording.record(fix_at(0, 0, 0, 2.0));
    recording.add_mark(u"Hut", mark_kind_pushpin, 0.0);
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_set);
    // Reaching the pin's fix turns set into at. At 15 m away the state is still at, 25 m away
    // turns it to away, and 18 m does not yet count as passing.
    recording.record(fix_at(1, 0, 0, 2.0));
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_at);
    recording.record(fix_at(10, 0, 15, 2.0));
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_at);
    recording.record(fix_at(20, 0, 25, 2.0));
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_away);
    recording.record(fix_at(30, 10, 15, 2.0)); // 18 m: not yet
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_away);
    recording.hints.clear();

    // At 8 m the pin is being passed. This adds a pass mark at the fix's index, with the distance
    // as its value, and a pass hint.
    recording.record(fix_at(40, 8, 0, 2.0)); // index 5, 8 m away
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_passing);
    const Mark* pass = recording.last_of_kind(mark_kind_pass);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->index, 5);
    EXPECT_NEAR(pass->value, 8.0, 1e-6);
    EXPECT_TRUE(recording.heard(Hint::pass));

    // From (8, 0) to (-8, 6) the track passes 2.8 m from the pushpin, between the two fixes.
    recording.record(fix_at(45, -8, 6, 2.0)); // index 6
    // The closest point lies inside the segment from index 5 to 6, about 2.8 m off. The mark keeps
    // index 5, the segment's start, and takes that distance.
    EXPECT_EQ(recording.last_of_kind(mark_kind_pass)->index, 5);
    const double closest = gps::distance_to_segment(fix_at(0, 0, 0, 0), fix_at(0, 8, 0, 0),
                                                    fix_at(0, -8, 6, 0), false);
    EXPECT_NEAR(recording.last_of_kind(mark_kind_pass)->value, closest, 1e-9);
    EXPECT_LT(closest, 8.0);

    recording.record(fix_at(46, -1, 1, 2.0)); // index 7, 1.4 m: closer still
    const Mark* moved = recording.last_of_kind(mark_kind_pass);
    // On the segment from (−8, 6) to (−1, 1), the closest point is its end, 1.414 m away. The mark
    // moves to index 6, where that segment begins.
    EXPECT_EQ(moved->index, 6);
    EXPECT_NEAR(moved->value, std::sqrt(2.0), 1e-6);

    recording.record(fix_at(50, 0, 22, 2.0)); // the step from 1.4 m to 22 m: still passing
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_passing);
    EXPECT_EQ(recording.last_of_kind(mark_kind_pass)->index, 6);
    recording.record(fix_at(55, 0, 25, 2.0)); // the whole step beyond 20 m: away again
    // The segment from (−1, 1) to (0, 22) still comes within 20 m of the pin, but no point from
    // (0, 22) to (0, 25) does, which ends the pass. A later approach to 5 m then makes a second
    // pass mark.
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_away);
    EXPECT_EQ(recording.count_of_kind(mark_kind_pass), 1);
    recording.record(fix_at(60, 0, 5, 2.0));
    EXPECT_EQ(recording.count_of_kind(mark_kind_pass), 2);
    EXPECT_NEAR(recording.last_of_kind(mark_kind_pass)->value, 5.0, 1e-6);
}

TEST_F(RecorderStateTest, DetectorHints)
{
    struct Case {
        const char* name;
        double speeds[3];
        double altitudes[3];
        std::vector<std::int32_t> hints;
    };
    // The three fixes are 1 s and 5 m apart. 6.0 after 5.0 is no speed-up but 6.5 is, and 4.5
    // after 6.0 is a slow-down. A detector must hold against both recent fixes: 7.0 is not enough
    // faster than 6.5, and 6.0 after 7.0 and 5.0 agrees with only one of them. When several hints
    // fire, speed comes before height.
    const Case cases[] = {
        {"steady", {5, 5, 5}, {500, 500, 500}, {}},
        {"speed up", {5, 5, 6.5}, {500, 500, 500}, {Hint::speed_up}},
        {"not above the factor", {5, 5, 6}, {500, 500, 500}, {}},
        {"slow down", {6, 6, 4.5}, {500, 500, 500}, {Hint::slow_down}},
        {"climb", {5, 5, 5}, {500, 501, 502}, {Hint::climb}},
        {"descent", {5, 5, 5}, {502, 501, 500}, {Hint::descent}},
        {"faster and higher", {5, 5, 7}, {500, 500, 501}, {Hint::speed_up, Hint::climb}},
        {"faster than the older fix only", {5, 6.5, 7}, {500, 500, 500}, {}},
        {"one recent fix disagrees", {7, 5, 6}, {500, 500, 500}, {}},
        {"within the factor", {5, 5, 5.4}, {500, 500, 500.5}, {}},
    };
    for (const Case& c : cases) {
        RecorderState fresh;
        Recording r(fresh);
        for (int i = 0; i < 3; ++i) {
            r.record(fix_at(i, 0, i * 5.0, c.speeds[i], c.altitudes[i]));
        }
        EXPECT_EQ(r.hints, c.hints) << c.name;
    }
}

// A receiver on a stand jitters by a few tenths of a knot and a metre or more in height from fix
// to fix, beyond the detectors' factors: no faster, slower, climb or descent lights there, for
// any such noise and any hdop; leaving the stand, stopping and riding a lift still light them.
TEST(RecorderDetectorsAtAStand, TheNoiseOfAReceiverStandingStillLightsNoDetector)
{
    // Seven readings are cycled three times over 21 one-second fixes. swing scales heights by up
    // to 2, and speeds and east-north offsets by up to 1, so speeds reach 0.4 m/s and heights
    // swing up to 6 m. An hdop of 0 is tried too.
    const double speeds[] = {0.03, 0.1, 0.05, 0.2, 0.08, 0.4, 0.12}; // m/s: up to 0.8 kn
    const double heights[] = {0.0, 1.0, -1.0, 2.0, -0.5, 3.0, -2.0}; // m
    const double jitter[] = {0.0, 1.5, -1.0, 2.0, -2.0, 0.5, 1.0};   // m east and north
    for (const double hdop : {0.0, 0.8, 1.0, 2.5}) {
        for (const double swing : {0.5, 1.0, 2.0}) {
            RecorderState state;
            Recording r(state);
            for (int i = 0; i < 21; ++i) {
                const std::size_t k = static_cast<std::size_t>(i) % std::size(speeds);
                gps::Point fix = fix_at(i, jitter[k] * swing / 2.0, -jitter[k] * swing / 2.0,
                                        speeds[k] * swing / 2.0, 500.0 + heights[k] * swing);
                fix.hdop = hdop;
                r.record(fix);
            }
            for (const std::int32_t hint :
                 {Hint::speed_up, Hint::slow_down, Hint::climb, Hint::descent})
                EXPECT_FALSE(r.heard(hint))
                    << "hint " << hint << " at hdop " << hdop << ", noise x" << swing;
        }
    }
    struct Moving {
        const char* name;
        double speeds[3];
        double altitudes[3];
        double metres_per_step;
        std::int32_t hint;
    };
    // These moves must still light their detector. metres_per_step spaces the fixes north, with 0
    // for leaving the stand. The lift rises 3 m a second and the descent falls 1 m a second.
    const Moving moves[] = {
        {"leaving the stand", {0.1, 0.1, 1.5}, {500, 500, 500}, 0.0, Hint::speed_up},
        {"stopping", {1.5, 1.5, 0.1}, {500, 500, 500}, 1.5, Hint::slow_down},
        {"a lift", {3, 3, 3}, {500, 503, 506}, 3.0, Hint::climb},
        {"a slow descent on foot", {1, 1, 1}, {500, 499, 498}, 1.0, Hint::descent},
    };
    for (const Moving& m : moves) {
        RecorderState state;
        Recording r(state);
        for (int i = 0; i < 3; ++i)
            r.record(fix_at(i, 0, i * m.metres_per_step, m.speeds[i], m.altitudes[i]));
        EXPECT_TRUE(r.heard(m.hint)) << m.name;
    }
}

TEST_F(RecorderStateTest, DetectorsStaySilentWithoutGoodFixes)
{
    struct Case {
        const char* name;
        gps::Point older;
        gps::Point newer;
        gps::Point fix;
    };
    gps::Point invalid = fix_at(1, 0, 5, 5.0);
    invalid.satellites = 2;
    // Each case records two fixes, clears the hints and then records a fix that differs enough to
    // light a detector, but for one disqualifier. The disqualifier is a recent fix 2.5 s old, an
    // invalid recent fix, a reported altitude of 0 or a speed of 0.
    const Case cases[] = {
        {"recent fix older than 2 s", fix_at(0, 0, 0, 5.0), fix_at(1.5, 0, 5, 5.0),
         fix_at(2.5, 0, 10, 9.0, 510.0)},
        {"invalid recent fix", fix_at(0, 0, 0, 5.0), invalid, fix_at(2, 0, 10, 9.0, 510.0)},
        {"altitude 0", fix_at(0, 0, 0, 5.0), fix_at(1, 0, 5, 5.0), fix_at(2, 0, 10, 9.0, 0.0)},
        {"speed 0", fix_at(0, 0, 0, 5.0), fix_at(1, 0, 5, 5.0), fix_at(2, 0, 10, 0.0, 510.0)},
    };
    for (const Case& c : cases) {
        RecorderState fresh;
        Recording r(fresh);
        r.record(c.older);
        r.record(c.newer);
        r.hints.clear();
        r.record(c.fix);
        // A fix at rest after faster ones begins a stop, which is no detector's hint.
        for (const std::int32_t hint :
             {Hint::slow_down, Hint::speed_up, Hint::climb, Hint::descent})
            EXPECT_FALSE(r.heard(hint)) << c.name;
    }
    RecorderState one;
    // With only the first fix in recent, the second fix, faster and 20 m higher, sends no hint.
    Recording r(one);
    r.record(fix_at(0, 0, 0, 5.0));
    r.record(fix_at(1, 0, 5, 9.0, 520.0)); // a single recent fix is not enough for the hints
    EXPECT_TRUE(r.hints.empty());
}

TEST(RecorderDetectors, TestEveryRecentFix)
{
    // The fix under test is at 2 s, 5 m/s and 500 m. Each detector is called directly with its own
    // factor, 0.1 for speed and 0.3 for height, and an empty recent list gives false.
    const gps::Point fix = fix_at(2, 0, 0, 5.0, 500.0);
    const std::deque<gps::Point> empty;
    EXPECT_FALSE(is_speed_up(empty, fix, 0.1));
    EXPECT_FALSE(is_slow_down(empty, fix, 0.1));
    EXPECT_FALSE(is_climbing(empty, fix, 0.3));
    EXPECT_FALSE(is_descending(empty, fix, 0.3));

    struct Case {
        const char* name;
        std::deque<gps::Point> recent;
        bool slow_down, speed_up, climbing, descending;
    };
    const Case cases[] = {
        // 1 s old at 6 m/s: 5 < 6 / 1.1 = 5.45.
        {"faster one second ago", {fix_at(1, 0, 0, 6.0, 500.0)}, true, false, false, false},
        // 2 s old at 4 m/s: 5 > 4 x 1.2 = 4.8; 500 > 499 + 0.6.
        {"slower and lower two seconds ago",
         {fix_at(0, 0, 0, 4.0, 499.0)},
         false,
         true,
         true,
         false},
        {"2.1 s old", {fix_at(-0.1, 0, 0, 4.0, 499.0)}, false, false, false, false},
        {"both higher",
         {fix_at(0, 0, 0, 5.0, 501.0), fix_at(1, 0, 0, 5.0, 500.5)},
         false,
         false,
         false,
         true},
        {"one higher, one lower",
         {fix_at(0, 0, 0, 5.0, 501.0), fix_at(1, 0, 0, 5.0, 499.0)},
         false,
         false,
         false,
         false},
        {"three recent fixes",
         {fix_at(0, 0, 0, 9.0), fix_at(1, 0, 0, 9.0), fix_at(1.5, 0, 0, 9.0)},
         false,
         false,
         false,
         false},
    };
    // The 2.1 s old fix is too old for any detector. The height detectors need every recent fix on
    // the same side. With three recent fixes, all faster, every detector still answers false.
    for (const Case& c : cases) {
        EXPECT_EQ(is_slow_down(c.recent, fix, 0.1), c.slow_down) << c.name;
        EXPECT_EQ(is_speed_up(c.recent, fix, 0.1), c.speed_up) << c.name;
        EXPECT_EQ(is_climbing(c.recent, fix, 0.3), c.climbing) << c.name;
        EXPECT_EQ(is_descending(c.recent, fix, 0.3), c.descending) << c.name;
    }
}

TEST(RecorderMarkPositions, RunPassAndBreakPositionsAfterSorting)
{
    RecorderState state;
    // Positions are indices into the sorted list, not fix indices. The run position lands on the
    // track begin at list position 0 rather than the one at 4. The pass position lands on the only
    // pass mark, and the break position on the later break, at list position 3.
    const MarkList marks = {
        Mark(u"", 0, mark_kind_track_begin, 0, true), Mark(u"", 3, mark_kind_break, 0, true),
        Mark(u"", 5, mark_kind_pass, 0, true),        Mark(u"", 7, mark_kind_break, 0, true),
        Mark(u"", 8, mark_kind_track_begin, 0, true), Mark(u"", 9, mark_kind_pushpin, 0, true),
    };
    state.update_mark_positions(marks);
    EXPECT_EQ(state.run_position, 0);
    EXPECT_EQ(state.pass_position, 2);
    EXPECT_EQ(state.break_position, 3);

    state.run_position = 4;
    // A one-mark list with neither kind sets pass and break to 1, one past its end, where the
    // Recording's lookups return scratch_. The run position is left as it was.
    state.update_mark_positions({Mark(u"", 0, mark_kind_disconnect, 0, true)});
    EXPECT_EQ(state.run_position, 4); // no Track_begin: unchanged
    EXPECT_EQ(state.pass_position, 1);
    EXPECT_EQ(state.break_position, 1);
}

TEST(RecorderStateReset, AFreshStateIsTheInitialOne)
{
    RecorderState state;
    state.recent.push_back(fix_at(0, 0, 0, 1.0));
    state.stopped = true;
    state.pushpin_state = RecorderState::pushpin_away;
    state.run_position = 3;
    // Assigning a default-built state resets every field the test changed, and the stop point
    // starts out empty.
    state = RecorderState();
    EXPECT_TRUE(state.recent.empty());
    EXPECT_FALSE(state.stopped);
    EXPECT_EQ(state.pushpin_state, RecorderState::pushpin_none);
    EXPECT_EQ(state.run_position, 0);
    EXPECT_TRUE(state.stop_point.is_empty());
}

} // namespace
