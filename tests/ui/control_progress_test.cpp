// Progress bars: the value's limits, the events of program and user changes, the fill and the
// knob in the four orientations, the value under the pointer, drags and double taps, and a
// screenshot of bars in their orientations and states.

#include <gtest/gtest.h>

#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/control_screen.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_progress.h"
#include "ui/form/form.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using vestro::ControlMode;
using vestro::ControlProgress;
using vestro::Point;
using vestro::Rect;
using vestro::Size;

namespace {

// Four bars 100 long and 10 wide with a knob 10 long, one per orientation, at (10, 20); and
// the bars of the screenshot.
const std::string progress_skin = R"(skin "Marvento_test"
resolution 240 320
style bar
  picture Background grey 0 0 4 4 stretch
  picture Progress blue 0 0 4 4 stretch
  picture Track orange 0 0 4 4 stretch
  picture TrackDisabled dark 0 0 4 4 stretch
  int TrackSize 10
form Values
  point Size 240 268
  picture Background back 0 0 4 4 stretch
  control top
    use bar
    point Position 10 20
    point Size 10 100
    int Orientation 0
  control right
    use bar
    point Position 10 20
    point Size 100 10
    int Orientation 1
  control bottom
    use bar
    point Position 10 20
    point Size 10 100
    int Orientation 2
  control left
    use bar
    point Position 10 20
    point Size 100 10
  control full
    use bar
    point Position 10 20
    point Size 10 10
  control odd
    use bar
    point Position 10 20
    point Size 100 10
    int Orientation 7
  control shotLeft
    use bar
    point Position 10 10
    point Size 160 16
  control shotRight
    use bar
    point Position 10 40
    point Size 160 16
    int Orientation 1
  control shotOff
    use bar
    point Position 10 70
    point Size 160 16
  control shotTop
    use bar
    point Position 190 10
    point Size 16 160
    int Orientation 0
  control shotBottom
    use bar
    point Position 214 10
    point Size 16 160
    int Orientation 2
)";

// The colours the four pictures are filled with, so a probed pixel tells which picture painted it:
// grey for Background, blue for Progress, orange for Track (the knob) and dark for TrackDisabled.
constexpr std::uint32_t grey = 0x808080;
constexpr std::uint32_t blue = 0x2060C0;
constexpr std::uint32_t orange = 0xF08020;
constexpr std::uint32_t dark = 0x302010;

// A form that notes the value events reaching it.
class ValuesForm : public vestro::Form {
public:
    // Built with no parent from the form named Values in the given skin.
    explicit ValuesForm(vestro::Properties& skin) : Form(nullptr, skin, u"Values") {}

    // Records each value a pointer gesture asks for. std::to_string writes six decimals, hence
    // strings such as "wanted 0.500000".
    void on_progress_change_broadcast(vestro::Control& sender, double value) override
    {
        events.push_back("wanted " + std::to_string(value));
    }
    // Records each change of a bar's stored value by reading it back from the sender. Every sender
    // in these tests is a ControlProgress, which the cast relies on.
    void on_press_change_broadcast(vestro::Control& sender) override
    {
        events.push_back("changed " +
                         std::to_string(static_cast<ControlProgress&>(sender).get_progress()));
    }

    std::vector<std::string> events;
};

class ValuesScreen {
public:
    explicit ValuesScreen(const char* device) : screen_(device)
    {
        // Each picture is a 4x4 block of one colour, written under the name the skin's picture
        // lines use and stretched by the skin across its area.
        screen_.write_picture("back", solid(4, 4, 0xF0F0F0));
        screen_.write_picture("grey", solid(4, 4, grey));
        screen_.write_picture("blue", solid(4, 4, blue));
        screen_.write_picture("orange", solid(4, 4, orange));
        screen_.write_picture("dark", solid(4, 4, dark));
        form_ = std::make_unique<ValuesForm>(screen_.load_skin(progress_skin));
    }
    ~ValuesScreen()
    {
        // The form is ended, and pending messages pumped, while screen_ still exists.
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    std::unique_ptr<ControlProgress> bar(const std::u16string& id)
    {
        return std::make_unique<ControlProgress>(*form_, id, ControlMode::BY_ID);
    }
    ValuesForm& form() { return *form_; }
    platform::Surface shown() { return screen_.shown(); }

private:
    ControlScreen screen_;
    std::unique_ptr<ValuesForm> form_;
};

class ProgressTest : public ::testing::Test {
protected:
    std::unique_ptr<ControlProgress> bar(const std::u16string& id) { return screen_.bar(id); }
    // The events are the form's own list, so a test can read or clear it directly.
    std::vector<std::string>& events() { return screen_.form().events; }

    ValuesScreen screen_{"pocketpc:240x320"};
};

TEST_F(ProgressTest, TheValueIsLimitedAndOnlyAChangeIsReported)
{
    // Worked: 1.5 and infinity clamp to 1, while -1 and NaN give 0. Each stored value differs from
    // the one before it, so all six settings report, including the repeated 0.25, since a 1 and a
    // 0 lie between.
    const auto left = bar(u"left");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> cases = {
        {0.25, 0.25}, {1.5, 1.0}, {-1.0, 0.0}, {0.25, 0.25}, {nan, 0.0}, {INFINITY, 1.0},
    };
    for (const auto& [given, stored] : cases) {
        left->set_progress(given);
        EXPECT_EQ(left->get_progress(), stored) << given;
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"changed 0.250000", "changed 1.000000",
                                                  "changed 0.000000", "changed 0.250000",
                                                  "changed 0.000000", "changed 1.000000"}));
    events().clear();
    // The value is already 1. So 1.0 is no change, and neither is 7.0 once clamped to 1: the
    // comparison is made after clamping.
    left->set_progress(1.0);
    left->set_progress(7.0);
    EXPECT_TRUE(events().empty()) << "the same value again raises nothing";
}

// Expected rectangles are left, top, right and bottom in form coordinates.
struct GeometryCase {
    const char16_t* id;
    Rect filled;
    Rect knob;
};

TEST_F(ProgressTest, FillAndKnobFollowTheOrientation)
{
    // Each bar at (10, 20), 100 long, knob 10, value 0.5.
    const std::vector<GeometryCase> cases = {
        {u"top", {10, 20, 20, 65}, {10, 65, 20, 75}},
        {u"right", {55, 20, 100, 30}, {55, 20, 65, 30}},
        {u"bottom", {10, 65, 20, 110}, {10, 65, 20, 75}},
        {u"left", {10, 20, 55, 30}, {55, 20, 65, 30}},
    };
    // At 0.5 the knob starts 0.5 × (100 − 10) = 45 from the start edge: left, top, right or bottom
    // as the orientation says. So it spans 55 to 65 across or 65 to 75 down. The left and top
    // fills run from the start edge up to the knob.
    for (const GeometryCase& c : cases) {
        const auto each = bar(c.id);
        each->set_progress(0.5);
        EXPECT_EQ(each->filled_rect(0.5, each->orientation()), c.filled);
        EXPECT_EQ(each->knob_rect(), c.knob);
    }
}

struct ProbeCase {
    const char16_t* id;
    Point at;
    std::uint32_t color;
};

TEST_F(ProgressTest, TheProgressPictureCoversTheStartEdgeUpToTheKnob)
{
    // For left at 0.5, the fill covers columns 10 to 54, the knob 55 to 64, and the background the
    // rest. right, top and bottom mirror or turn this. odd, whose orientation 7 is none of the
    // four used, shows background at its probe.
    const std::vector<ProbeCase> cases = {
        {u"left", {10, 25}, blue},   {u"left", {54, 25}, blue},    {u"left", {55, 25}, orange},
        {u"left", {64, 25}, orange}, {u"left", {65, 25}, grey},    {u"left", {109, 25}, grey},
        {u"right", {10, 25}, grey},  {u"right", {54, 25}, grey},   {u"right", {55, 25}, orange},
        {u"right", {65, 25}, blue},  {u"right", {109, 25}, blue},  {u"top", {15, 20}, blue},
        {u"top", {15, 64}, blue},    {u"top", {15, 70}, orange},   {u"top", {15, 75}, grey},
        {u"bottom", {15, 20}, grey}, {u"bottom", {15, 64}, grey},  {u"bottom", {15, 70}, orange},
        {u"bottom", {15, 75}, blue}, {u"bottom", {15, 119}, blue}, {u"odd", {50, 25}, grey},
    };
    for (const ProbeCase& c : cases) {
        const auto each = bar(c.id);
        each->set_progress(0.5);
        // A fresh buffer for each probe, so no earlier paint shows through.
        BackBuffer back(130, 130);
        each->paint(back.canvas(), Point{0, 0}, Size{130, 130});
        EXPECT_EQ(back.at(c.at.x, c.at.y), c.color)
            << platform::utf16_to_utf8(c.id) << " at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(ProgressTest, ADisabledBarShowsItsDisabledKnob)
{
    const auto left = bar(u"left");
    // Disabling makes the knob use the TrackDisabled picture. The value was never set, so it is 0
    // and (15, 25) lies on the knob.
    left->set_enabled(false);
    BackBuffer back(130, 130);
    left->paint(back.canvas(), Point{0, 0}, Size{130, 130});
    EXPECT_EQ(back.at(15, 25), dark) << "at value 0 the knob is at the start";
}

struct ValueCase {
    const char16_t* id;
    Point at;
    double value;
};

TEST_F(ProgressTest, TheValueAtAPointPutsTheKnobCentreUnderIt)
{
    // The value puts the knob's centre under the pointer along the bar, then clamps to 0..1. For
    // left, x 60 gives (60 − 10 − 5) / 90 = 0.5, and x 24 gives 9 / 90 = 0.1 even though y 0 is
    // outside the bar. right counts from its far edge at 110, so x 105 gives 0. full is only as
    // long as its knob, leaving no travel, and reports 0.
    const std::vector<ValueCase> cases = {
        {u"left", {60, 25}, 0.5},   {u"left", {12, 25}, 0.0},   {u"left", {105, 25}, 1.0},
        {u"left", {-500, 25}, 0.0}, {u"left", {900, 25}, 1.0},  {u"left", {24, 0}, 0.1},
        {u"right", {105, 25}, 0.0}, {u"right", {60, 25}, 0.5},  {u"right", {15, 25}, 1.0},
        {u"top", {15, 70}, 0.5},    {u"top", {15, 25}, 0.0},    {u"bottom", {15, 115}, 0.0},
        {u"bottom", {15, 70}, 0.5}, {u"bottom", {15, 25}, 1.0}, {u"full", {15, 25}, 0.0},
        {u"odd", {60, 25}, 0.0},
    };
    for (const ValueCase& c : cases)
        EXPECT_DOUBLE_EQ(bar(c.id)->value_at(c.at), c.value)
            << platform::utf16_to_utf8(c.id) << " at " << c.at.x << "," << c.at.y;
}

TEST_F(ProgressTest, ADragReportsTheWantedValuesAndLeavesTheValueAlone)
{
    const auto left = bar(u"left");
    // The press reports the value under it and starts the drag, and the move reports again. No
    // changed event appears, and the stored value stays at its initial 0, because wanted values do
    // not move it.
    left->on_pointer_down(Point{60, 25}, false);
    EXPECT_TRUE(left->is_dragging());
    left->on_pointer_move(Point{12, 25});
    left->on_pointer_up(Point{12, 25}, false);
    left->on_pointer_move(Point{105, 25});
    EXPECT_EQ(events(), (std::vector<std::string>{"wanted 0.500000", "wanted 0.000000"}));
    EXPECT_EQ(left->get_progress(), 0.0);
}

TEST_F(ProgressTest, TheSecondTapOfADoubleTapReportsNothing)
{
    const auto left = bar(u"left");
    left->on_pointer_down(Point{60, 25}, false);
    left->on_pointer_up(Point{60, 25}, false);
    // The press flagged as the second of a double tap, and the move and release after it, add
    // nothing to the first tap's one wanted value.
    left->on_pointer_down(Point{60, 25}, true);
    left->on_pointer_move(Point{80, 25});
    left->on_pointer_up(Point{80, 25}, true);
    EXPECT_EQ(events(), (std::vector<std::string>{"wanted 0.500000"}));
}

struct ScreenshotCase {
    const char* device;
    const char* golden;
};

class ProgressScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(ProgressScreenshot, BarsInTheirOrientationsAndStatesMatchTheirScreenshot)
{
    ValuesScreen screen(GetParam().device);
    const auto left = screen.bar(u"shotLeft");
    const auto right = screen.bar(u"shotRight");
    const auto off = screen.bar(u"shotOff");
    const auto top = screen.bar(u"shotTop");
    const auto bottom = screen.bar(u"shotBottom");
    // off is disabled at value 1, so its knob at the far end uses the disabled picture. top and
    // bottom at 0.75 show vertical fills from opposite ends.
    left->set_progress(0.3);
    right->set_progress(0.3);
    off->set_progress(1.0);
    off->set_enabled(false);
    top->set_progress(0.75);
    bottom->set_progress(0.75);
    screen.form().reset_paint();
    expect_matches_golden(screen.shown(), GetParam().golden);
}

// Each device resolution draws the same bars against its own golden image.
INSTANTIATE_TEST_SUITE_P(
    Scales, ProgressScreenshot,
    ::testing::Values(ScreenshotCase{"pocketpc:240x320", "progress_240x320.png"},
                      ScreenshotCase{"pocketpc:480x640", "progress_480x640.png"}));

} // namespace
