// The track control on a form of a test skin: its skin properties, the drawing rebuilt only when
// the owner asks, and the pen that pans the drawing and reports drags and clicks. Pixels are
// read from a back buffer the control paints into, as 0xRRGGBB.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/track/mark.h"
#include "app/track_view/control_track.h"
#include "platform/text/utf8.h"
#include "support/marks_sandbox.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/picture_files.h"
#include "tests/ui/support/skin_test_support.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

namespace {

using vestro::Point;
using vestro::Size;

// Form Track puts the control at (20, 10), 100 by 80, and gives every track property; form Plain
// gives the same control none, so it takes the defaults.
const std::string skin_source = R"(skin "Marvento_test"
resolution 240 320
form Track
  point Size 240 200
  control ctrlTrack
    point Position 20 10
    point Size 100 80
    color BackColor 10 20 30 0
    color Color0 255 0 0 0
    color Color1 0 255 0 0
    color Color2 0 0 255 0
    color Color3 3 3 3 0
    color Color4 4 4 4 0
    color Color5 5 5 5 0
    color Color6 6 6 6 0
    color Color7 7 7 7 0
    color Color8 8 8 8 0
    color Color9 9 9 9 0
    picture MarkBreak mark 0 0 0 0 20 20 20 20 tile
    picture MarkTrack mark 0 0 0 0 20 20 20 20 tile
    picture Pointer pointer 0 0 0 0 6 6 6 6 tile
    int WidthSmall 3
    int WidthBig 5
form Plain
  point Size 240 200
  control ctrlTrack
    point Position 0 0
    point Size 50 50
)";

// The back buffer's fill: a pixel of this colour is one the control left unpainted.
constexpr std::uint32_t backdrop = 0x123456;
// BackColor 10 20 30 as 0xRRGGBB: 10 is 0x0A, 20 is 0x14, 30 is 0x1E.
constexpr std::uint32_t track_background = 0x0A141E;
// Color0, the colour the drawing of these points shows.
constexpr std::uint32_t red = 0xFF0000;

// Where the control's centre lies on the form: position (20, 10) plus half of (100, 80).
constexpr Point centre{70, 50};

// Records each call as a string, so a test can check both the order and the drag offset.
class Listener : public ControlTrack::Listener {
public:
    void on_pen_down(Point point) override { events.push_back("down"); }
    void on_track_click(Point point) override { events.push_back("click"); }
    void on_track_drag(Point& offset) override
    {
        events.push_back("drag " + std::to_string(offset.x) + "," + std::to_string(offset.y));
    }
    std::vector<std::string> events;
};

// The test skin compiled and loaded for a screen, with its pictures beside it.
class TrackSkin {
public:
    // Compiles the source, printing compiler.err if nothing came out, then writes the two pictures
    // the skin names: mark.png (20 by 20 green) and pointer.png (6 by 6 white).
    explicit TrackSkin(Size screen)
    {
        const auto bytes = folder_.compile(skin_source);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        write_png(folder_.file("mark.png"), solid(20, 20, 0x00FF00));
        write_png(folder_.file("pointer.png"), solid(6, 6, 0xFFFFFF));
        // The second size is the screen less 26 rows, e.g. 240 by 294 for a 240 by 320 screen.
        properties.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), screen,
                             Size{screen.x, screen.y - 26});
    }

private:
    SkinTestFolder folder_;

public:
    vestro::Properties properties;
};

class ControlTrackTest : public testing::Test {
protected:
    // A 240 by 320 screen loads the skin at scale 1; ControlTrackScaleTwoTest passes 480 by 640
    // for scale 2.
    explicit ControlTrackTest(Size screen = {240, 320}) : skin_(screen) {}
    // Runs before the members are destroyed, so messages still queued for the form are handled
    // while the form and control exist.
    ~ControlTrackTest() override { vestro::FormImpl::pump_messages(); }

    // A fresh back buffer of the backdrop colour with the control painted on it.
    BackBuffer& paint()
    {
        // Same size as the form's Size in the skin, and made new each time so nothing of an
        // earlier paint remains.
        back_ = std::make_unique<BackBuffer>(240, 200, backdrop);
        track_.paint(back_->canvas(), Point{0, 0}, Size{240, 200});
        return *back_;
    }
    std::uint32_t at(Point p) { return back_->at(p.x, p.y); }

    // Every point the tests build starts joined; the size-change test clears it on its second
    // point.
    static ScreenPoint dot(double x, double y)
    {
        ScreenPoint point;
        point.x = x;
        point.y = y;
        point.joined = true;
        return point;
    }

    // Members are built in this order: the skin loads before the form reads properties_, and the
    // form exists before the control is made on it.
    TrackSkin skin_;
    vestro::Properties& properties_ = skin_.properties;
    vestro::Form form_{nullptr, properties_, u"Track"};
    ControlTrack track_{form_, u"ctrlTrack", vestro::ControlMode::BY_ID};
    // Empty until the first paint(); at() needs a paint first.
    std::unique_ptr<BackBuffer> back_;
};

// Indices 0 to 2 and 3 to 5 both hold Color0 to Color2, and 6 to 12 hold Color3 to Color9, so
// index 4 is Color1's green and index 5 Color2's blue.
TEST_F(ControlTrackTest, SkinGivesThirteenColoursTheFirstThreeTwice)
{
    ASSERT_EQ(track_.colours.size(), 13u);
    const std::vector<int> reds{255, 0, 0, 255, 0, 0, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t i = 0; i < reds.size(); ++i)
        EXPECT_EQ(track_.colours[i].red, reds[i]) << i;
    EXPECT_EQ(track_.colours[4].green, 255);
    EXPECT_EQ(track_.colours[5].blue, 255);
    EXPECT_EQ(track_.look().background.red, 10);
    EXPECT_EQ(track_.look().width_small, 3);
    EXPECT_EQ(track_.look().width_big, 5);
    EXPECT_EQ(track_.look().marks[mark_kind_break].get_size(), (Size{20, 20}));
    EXPECT_EQ(track_.look().marks[mark_kind_track_begin].get_size(), (Size{20, 20}));
    EXPECT_EQ(track_.look().marks[mark_kind_pushpin].get_bitmap(), nullptr);
    EXPECT_EQ(track_.look().marks[0].get_bitmap(), nullptr);
    EXPECT_EQ(track_.look().pointer.get_size(), (Size{6, 6}));
}

// The defaults: every colour equal to a default Color, both widths 1, and no pointer picture.
TEST_F(ControlTrackTest, AControlWithoutTrackPropertiesTakesTheDefaults)
{
    vestro::Form plain(nullptr, properties_, u"Plain");
    ControlTrack track(plain, u"ctrlTrack", vestro::ControlMode::BY_ID);
    ASSERT_EQ(track.colours.size(), 13u);
    for (const vestro::Color& colour : track.colours)
        EXPECT_TRUE(vestro::colors_equal(colour, vestro::Color{}));
    EXPECT_EQ(track.look().width_small, 1);
    EXPECT_EQ(track.look().width_big, 1);
    EXPECT_EQ(track.look().pointer.get_bitmap(), nullptr);
}

class ControlTrackScaleTwoTest : public ControlTrackTest {
protected:
    ControlTrackScaleTwoTest() : ControlTrackTest(Size{480, 640}) {}
};

// At scale 2, WidthSmall 3 becomes 6 and WidthBig 5 becomes 10.
TEST_F(ControlTrackScaleTwoTest, WidthsAreScaledWithTheSkin)
{
    ASSERT_EQ(properties_.get_scale(), 2);
    EXPECT_EQ(track_.look().width_small, 6);
    EXPECT_EQ(track_.look().width_big, 10);
}

// The control covers columns 20 to 119 and rows 10 to 89; column 19, column 120 and row 90 lie
// outside it.
TEST_F(ControlTrackTest, WithoutPointsTheControlShowsItsBackgroundOnly)
{
    paint();
    EXPECT_EQ(at({20, 10}), track_background);
    EXPECT_EQ(at({119, 89}), track_background);
    EXPECT_EQ(at({19, 10}), backdrop);
    EXPECT_EQ(at({120, 50}), backdrop);
    EXPECT_EQ(at({70, 90}), backdrop);
}

// The first paint builds the drawing; new points show only after refresh(). dot(30, 0) then lands
// at column 70 + 30 = 100.
TEST_F(ControlTrackTest, DrawingIsRebuiltOnlyWhenTheOwnerRefreshes)
{
    track_.points = {dot(0, 0)};
    paint();
    EXPECT_EQ(at(centre), red);
    track_.points = {dot(30, 0)};
    paint();
    EXPECT_EQ(at(centre), red);
    EXPECT_EQ(at({100, 50}), track_background);
    track_.refresh();
    paint();
    EXPECT_EQ(at(centre), track_background);
    EXPECT_EQ(at({100, 50}), red);
}

// load_properties() reads 13 colours again, but the blue drawing stays until refresh() rebuilds it
// with the red Color0.
TEST_F(ControlTrackTest, ASkinReloadReadsTheColoursAgainWithoutRebuilding)
{
    track_.points = {dot(0, 0)};
    track_.colours = {{0, 0, 255, 0}};
    paint();
    EXPECT_EQ(at(centre), 0x0000FFu);
    track_.load_properties();
    EXPECT_EQ(track_.colours.size(), 13u);
    paint();
    EXPECT_EQ(at(centre), 0x0000FFu);
    track_.refresh();
    paint();
    EXPECT_EQ(at(centre), red);
}

// A move of (10, -5) shifts the copy; (25, 84) lies in the 10 columns the shift uncovers at the
// left, and (125, 50) is beyond the control's right edge at column 119.
TEST_F(ControlTrackTest, ThePenPansTheCopyAndTheNextRebuildPutsItBack)
{
    Listener listener;
    track_.set_listener(&listener);
    track_.points = {dot(0, 0)};
    paint();
    track_.on_pointer_down(centre, false);
    track_.on_pointer_move(centre + Point{10, -5});
    track_.points = {dot(-30, 0)}; // not refreshed: the pan shows the old drawing
    paint();
    EXPECT_EQ(at(centre + Point{10, -5}), red);
    EXPECT_EQ(at(centre), track_background);
    // The shifted copy stays inside the control: what it uncovers and what would spill over
    // the edge show the form.
    EXPECT_EQ(at({25, 84}), backdrop);
    EXPECT_EQ(at({125, 50}), backdrop);

    // The click is reported even after a drag, and the offset stays (10, -5) until refresh() sets
    // it back to (0, 0).
    track_.on_pointer_up(centre + Point{10, -5}, false);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"down", "drag 10,-5", "click"}));
    EXPECT_EQ(track_.pan_offset(), (Point{10, -5}));
    track_.refresh();
    paint();
    EXPECT_EQ(track_.pan_offset(), (Point{0, 0}));
    EXPECT_EQ(at(centre + Point{-30, 0}), red);
    EXPECT_EQ(at({25, 84}), track_background);
}

// Without a listener the pointer calls leave the offset at (0, 0) and the drawing where it was.
TEST_F(ControlTrackTest, WithoutAListenerThePenDoesNothing)
{
    track_.points = {dot(0, 0)};
    track_.on_pointer_down(centre, false);
    track_.on_pointer_move(centre + Point{20, 20});
    track_.on_pointer_up(centre + Point{20, 20}, false);
    EXPECT_EQ(track_.pan_offset(), (Point{0, 0}));
    paint();
    EXPECT_EQ(at(centre), red);
}

// Both points carry the break mark, and the second also shows the pointer; its 6 by 6 white
// picture covers the mark at the point itself.
TEST_F(ControlTrackTest, MarksAndPointerAreDrawnOverTheTrack)
{
    PointStyle marked;
    marked.mark = mark_kind_break;
    PointStyle pointer = marked;
    pointer.pointer = true;
    track_.points = {dot(-30, 0), dot(30, 0)};
    track_.points[0].style = marked;
    track_.points[1].style = pointer;
    track_.refresh();
    paint();
    EXPECT_EQ(at(centre), red);                           // the segment between them
    EXPECT_EQ(at(centre + Point{-30 - 9, 9}), 0x00FF00u); // the mark's picture
    EXPECT_EQ(at(centre + Point{30 - 9, 9}), 0x00FF00u);
    EXPECT_EQ(at(centre + Point{30, 0}), 0xFFFFFFu); // the pointer over the mark
}

// A size change (a skin reload after the screen turned) rebuilds the drawing at the next paint,
// over the whole new size, whether or not the owner refreshes.
TEST_F(ControlTrackTest, AfterASizeChangeTheDrawingIsMadeAgainOverTheNewSize)
{
    // With the rect (20, 10, 160 by 40) the centre becomes (100, 30) and dot(70, 0) lands at
    // column 170, inside columns 20 to 179.
    track_.points = {dot(0, 0), dot(70, 0)};
    track_.points[1].joined = false;
    paint();
    track_.set_rect(Point{20, 10}, Size{160, 40});
    paint();
    const Point new_centre{20 + 80, 10 + 20};
    EXPECT_EQ(at(new_centre), red);
    EXPECT_EQ(at({115, 30}), red);
    // Past the first size's 100 columns, inside the larger control, the drawing goes on.
    EXPECT_EQ(at({125, 30}), red);
    EXPECT_EQ(at({175, 12}), track_background);
    EXPECT_EQ(at({100, 55}), backdrop); // below the new height

    // Centre (30, 60); row 115 is inside rows 0 to 119 and column 65 is past the 60 columns.
    track_.set_rect(Point{0, 0}, Size{60, 120});
    paint();
    EXPECT_EQ(at({30, 60}), red);
    EXPECT_EQ(at({30, 115}), track_background) << "rows past the first size's 80";
    EXPECT_EQ(at({65, 60}), backdrop);
}

// The timing lines of the log, in the order written since `from`.
std::vector<std::string> timing_lines(const std::string& log, std::size_t from)
{
    // Keeps each name plus the one character after it, the step's digit, found at or after `from`.
    std::vector<std::string> lines;
    for (std::size_t at = log.find("ControlTrack::paint", from); at != std::string::npos;
         at = log.find("ControlTrack::paint", at + 1))
        lines.push_back(log.substr(at, std::string("ControlTrack::paintN").size()));
    return lines;
}

// The first paint rebuilds the drawing and logs steps 1 to 4; a second paint, with nothing
// changed, logs only step 4.
TEST_F(ControlTrackTest, ARebuildLogsTheTimeOfEachStepAPlainRepaintOnlyTheCopy)
{
    const marks_test::Sandbox sandbox;
    track_.points = {dot(0, 0), dot(10, 10)};
    // Only lines written after this point count, so lines from the skin's load and from earlier
    // paints are left out.
    std::size_t from = sandbox.log_text().size();
    paint();
    std::string log = sandbox.log_text();
    EXPECT_EQ(timing_lines(log, from),
              (std::vector<std::string>{"ControlTrack::paint1", "ControlTrack::paint2",
                                        "ControlTrack::paint3", "ControlTrack::paint4"}));
    // The first step's line carries a time that starts with 0.0.
    EXPECT_NE(log.find("ControlTrack::paint1 0.0", from), std::string::npos);
    from = log.size();
    paint();
    EXPECT_EQ(timing_lines(sandbox.log_text(), from),
              std::vector<std::string>{"ControlTrack::paint4"});
}

} // namespace
