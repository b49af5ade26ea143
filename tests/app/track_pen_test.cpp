// The pen on the track control: panning while it is down, and drag and click when it is
// lifted, decided by how far it moved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/track_view/track_pen.h"

namespace {

// Records each listener call as text such as "down 50,50", so a test can compare the whole order
// of calls in one vector.
class Recorder : public TrackListener {
public:
    void on_pen_down(vestro::Point point) override { events.push_back("down " + text(point)); }
    void on_track_click(vestro::Point point) override { events.push_back("click " + text(point)); }
    // The offset comes by reference; with swallow_click set it is overwritten to 100,100, and the
    // pen then judges the click on that value instead of the real movement.
    void on_track_drag(vestro::Point& offset) override
    {
        events.push_back("drag " + text(offset));
        if (swallow_click)
            offset = {100, 100};
    }
    static std::string text(vestro::Point p)
    {
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }

    std::vector<std::string> events;
    bool swallow_click = false;
};

struct LiftCase {
    const char* name;
    vestro::Point movement;
    // These are the calls expected after the pen-down call, which every case shares and the test
    // puts in front.
    std::vector<std::string> events; // after "down 50,50"
};

class TrackPenLiftTest : public testing::TestWithParam<LiftCase> {};

TEST_P(TrackPenLiftTest, MovementDecidesBetweenDragAndClick)
{
    Recorder listener;
    TrackPen pen;
    pen.set_listener(&listener);
    pen.down({50, 50});
    // The end is the start plus the movement, so after move the pen's offset must equal the
    // movement itself.
    const vestro::Point end = vestro::Point{50, 50} + GetParam().movement;
    EXPECT_TRUE(pen.move(end));
    EXPECT_EQ(pen.offset(), GetParam().movement);
    EXPECT_TRUE(pen.up(end));
    std::vector<std::string> expected{"down 50,50"};
    expected.insert(expected.end(), GetParam().events.begin(), GetParam().events.end());
    EXPECT_EQ(listener.events, expected);
    EXPECT_FALSE(pen.pressed());
    EXPECT_EQ(pen.offset(), GetParam().movement); // stays until the drawing is rebuilt
}

// A movement of 1,1 gives only a click, and 2 pixels or more first gives a drag. A click still
// follows while each coordinate stays under 15, so -14,14 clicks and 15,0 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackPenLiftTest,
    testing::Values(LiftCase{"Still", {0, 0}, {"click 50,50"}},
                    LiftCase{"OnePixel", {1, 1}, {"click 51,51"}},
                    LiftCase{"TwoPixels", {0, -2}, {"drag 0,-2", "click 50,48"}},
                    LiftCase{"TenPixels", {10, 0}, {"drag 10,0", "click 60,50"}},
                    LiftCase{"FourteenPixels", {-14, 14}, {"drag -14,14", "click 36,64"}},
                    LiftCase{"FifteenPixels", {15, 0}, {"drag 15,0"}},
                    LiftCase{"Twenty", {20, 0}, {"drag 20,0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackPenTest, TheClickIsDecidedOnTheOffsetAsTheDragLeftIt)
{
    Recorder listener;
    listener.swallow_click = true;
    TrackPen pen;
    pen.set_listener(&listener);
    pen.down({0, 0});
    // A lift with no move before it still reports the 5,0 drag, measured from the lift point.
    pen.up({5, 0});
    EXPECT_EQ(listener.events, (std::vector<std::string>{"down 0,0", "drag 5,0"}));
    EXPECT_EQ(pen.offset(), (vestro::Point{100, 100}));
    // The offset outlives the lift; only reset_offset brings it back to zero.
    pen.reset_offset();
    EXPECT_EQ(pen.offset(), (vestro::Point{}));
}

TEST(TrackPenTest, WithoutAListenerThePenChangesNothing)
{
    TrackPen pen;
    // With no listener, down does not press the pen, so later moves and lifts return false.
    pen.down({0, 0});
    EXPECT_FALSE(pen.pressed());
    EXPECT_FALSE(pen.move({30, 30}));
    EXPECT_FALSE(pen.up({30, 30}));
    EXPECT_EQ(pen.offset(), (vestro::Point{}));
}

TEST(TrackPenTest, MovesAndLiftsWithoutAPressAreIgnored)
{
    Recorder listener;
    TrackPen pen;
    pen.set_listener(&listener);
    // Without a down, move and up return false and reach no listener.
    EXPECT_FALSE(pen.move({30, 30}));
    EXPECT_FALSE(pen.up({30, 30}));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(pen.offset(), (vestro::Point{}));
}

} // namespace
