// Picture controls: where a picture is drawn (shrunk to fit, never enlarged, aligned), that
// taps go through them and the focus passes them by, and a screenshot of pictures in their
// alignments.

#include <gtest/gtest.h>

#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/control_screen.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_picture.h"
#include "ui/form/form.h"

#include <memory>
#include <string>
#include <vector>

using vestro::ControlMode;
using vestro::ControlPicture;
using vestro::HAlignment;
using vestro::Point;
using vestro::Rect;
using vestro::Size;
using vestro::VAlignment;

namespace {

// Each control tests one case below. wide holds a picture twice as wide as its 100-square room,
// and small one smaller than its room. corner and lower set both alignments, odd spells its
// alignment in lower case, and empty has no picture. under sits exactly where wide does, so a tap
// on wide's area can land on it.
const std::string picture_skin = R"(skin "Marvento_test"
resolution 240 320
form Pictures
  point Size 240 268
  picture Background back 0 0 4 4 stretch
  control wide
    point Position 10 10
    point Size 100 100
    picture Picture wide 0 0 200 100 stretch
  control small
    point Position 120 10
    point Size 100 100
    picture Picture small 0 0 50 50
  control corner
    point Position 10 120
    point Size 100 60
    picture Picture small 0 0 50 50
    string PictureHAlignment "RIGHT"
    string PictureVAlignment "TOP"
  control lower
    point Position 120 120
    point Size 100 60
    picture Picture small 0 0 50 50
    string PictureHAlignment "LEFT"
    string PictureVAlignment "BOTTOM"
  control odd
    point Position 10 190
    point Size 100 60
    picture Picture small 0 0 50 50
    string PictureHAlignment "left"
  control empty
    point Position 120 190
    point Size 100 60
  control under
    point Position 10 10
    point Size 100 100
)";

// The form "Pictures" of the skin above on a device's screen.
class PicturesScreen {
public:
    explicit PicturesScreen(const char* device) : screen_(device)
    {
        // Each picture is written under the name the skin's picture lines use. The right half of
        // the wide picture (columns 100 to 199) gets a second colour, so a test can see where the
        // scaled halves meet.
        screen_.write_picture("back", solid(4, 4, 0xF0F0F0));
        PixelRows wide = solid(200, 100, 0x2060A0);
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x)
                wide[y][x] = 0xE0A020;
        screen_.write_picture("wide", wide);
        screen_.write_picture("small", solid(50, 50, 0x30A050));
        // The form is built with no parent from the form named Pictures in the loaded skin.
        // Holding it by pointer lets the destructor end it while screen_ is still alive.
        form_ =
            std::make_unique<vestro::Form>(nullptr, screen_.load_skin(picture_skin), u"Pictures");
    }
    ~PicturesScreen()
    {
        // The form is ended, and the messages pending then are pumped, while screen_ still exists;
        // members are destroyed only after this body.
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    // Each call makes a new control, bound by id to the skin control of that name on this form;
    // the caller owns the returned object.
    std::unique_ptr<ControlPicture> picture(const std::u16string& id)
    {
        return std::make_unique<ControlPicture>(*form_, id, ControlMode::BY_ID);
    }
    vestro::Form& form() { return *form_; }
    platform::Surface shown() { return screen_.shown(); }

private:
    ControlScreen screen_;
    std::unique_ptr<vestro::Form> form_;
};

class PictureTest : public ::testing::Test {
protected:
    std::unique_ptr<ControlPicture> picture(const std::u16string& id)
    {
        return screen_.picture(id);
    }

    // Members are built in declaration order, so screen_ exists before form_ asks it for its form;
    // swapping the two lines would read an unbuilt member.
    PicturesScreen screen_{"pocketpc:240x320"};
    vestro::Form* form_ = &screen_.form();
};

// One fit case: what names it in a failure message, room is the space the control has, picture is
// the picture's own size, and drawn is the expected rectangle as left, top, right and bottom.
struct FitCase {
    const char* what;
    Size room;
    Size picture;
    HAlignment h;
    VAlignment v;
    Rect drawn;
};

TEST(PictureFit, LargePicturesShrinkKeepingTheirProportionsAndAllAreAligned)
{
    const auto c = HAlignment::CENTER;
    const auto vc = VAlignment::VCENTER;
    // Worked: twice as wide scales 200x100 by 100/200 to 100x50, and the 50 spare rows split 25
    // above and 25 below. Too tall scales 50x400 by 100/400 to 12.5 wide, truncated to 12, so the
    // 88 spare columns give 44 on the left. Sizes truncate turns 150 × 0.25 = 37.5 into 37 rows,
    // leaving 63 spare and 31 above. In a 101x51 room the one spare column or row lands right or
    // below.
    const std::vector<FitCase> cases = {
        {"twice as wide", {100, 100}, {200, 100}, c, vc, {0, 25, 100, 75}},
        {"smaller stays its size", {100, 100}, {50, 50}, c, vc, {25, 25, 75, 75}},
        {"the tighter side decides", {100, 40}, {200, 100}, c, vc, {10, 0, 90, 40}},
        {"too tall", {100, 100}, {50, 400}, c, vc, {44, 0, 56, 100}},
        {"left top", {100, 60}, {50, 50}, HAlignment::LEFT, VAlignment::TOP, {0, 0, 50, 50}},
        {"right bottom",
         {100, 60},
         {50, 50},
         HAlignment::RIGHT,
         VAlignment::BOTTOM,
         {50, 10, 100, 60}},
        {"an odd spare pixel goes after", {101, 51}, {50, 50}, c, vc, {25, 0, 75, 50}},
        {"sizes truncate", {100, 100}, {400, 150}, c, vc, {0, 31, 100, 68}},
        {"no room", {0, 0}, {50, 50}, c, vc, {0, 0, 0, 0}},
    };
    for (const FitCase& fit : cases)
        EXPECT_EQ(ControlPicture::fit_rect(Point{0, 0}, fit.room, fit.picture, fit.h, fit.v),
                  fit.drawn)
            << fit.what;
    // The origin only shifts the result: the first case's {0, 25, 100, 75} moved by (10, 20) gives
    // {10, 45, 110, 95}.
    EXPECT_EQ(ControlPicture::fit_rect(Point{10, 20}, {100, 100}, {200, 100}, c, vc),
              (Rect{10, 45, 110, 95}));
}

TEST_F(PictureTest, ReadsItsPictureAndAlignments)
{
    const auto corner = picture(u"corner");
    EXPECT_EQ(corner->picture().get_size(), (Size{50, 50}));
    EXPECT_EQ(corner->picture_h_alignment(), HAlignment::RIGHT);
    EXPECT_EQ(corner->picture_v_alignment(), VAlignment::TOP);
    // odd spells its horizontal alignment "left", which is not read as LEFT, and it sets no
    // vertical alignment; both fall back to the centre.
    const auto odd = picture(u"odd");
    EXPECT_EQ(odd->picture_h_alignment(), HAlignment::CENTER) << "names are case-sensitive";
    EXPECT_EQ(odd->picture_v_alignment(), VAlignment::VCENTER);
}

TEST_F(PictureTest, AWidePictureIsDrawnHalfAsHighInTheMiddle)
{
    const auto wide = picture(u"wide");
    BackBuffer back(120, 120);
    // The probes place the picture inside the control's own skin rectangle, 100 square at (10,
    // 10). The 200x100 picture shrinks to 100x50 at rows 35 to 84 and columns 10 to 109. Each
    // probe pair sits one pixel outside and inside an edge, and columns 59 and 60 are where the
    // halved halves meet.
    wide->paint(back.canvas(), Point{0, 0}, Size{120, 120});
    EXPECT_EQ(back.at(10, 34), 0x000000u);
    EXPECT_EQ(back.at(10, 35), 0x2060A0u);
    EXPECT_EQ(back.at(109, 84), 0xE0A020u);
    EXPECT_EQ(back.at(109, 85), 0x000000u);
    EXPECT_EQ(back.at(59, 60), 0x2060A0u) << "the picture's halves are halved too";
    EXPECT_EQ(back.at(60, 60), 0xE0A020u);
}

TEST_F(PictureTest, TapsGoThroughAPictureAndTheFocusPassesItBy)
{
    const auto under =
        std::make_unique<vestro::ControlButton>(*form_, u"under", ControlMode::BY_ID);
    const auto wide = picture(u"wide");
    // A picture neither takes the focus nor claims a point. So activating the form focuses the
    // button below it, and the pointer-down the form routes at (50, 50) reaches that button
    // instead.
    EXPECT_FALSE(wide->want_focus());
    EXPECT_FALSE(wide->contains(Point{50, 50}));
    form_->set_active(true);
    EXPECT_EQ(form_->focused(), under.get());
    form_->pointer_down(vestro::Container::primary, Point{50, 50}, false);
    EXPECT_TRUE(under->is_pressed()) << "the button under the picture takes the tap";
    form_->pointer_up(vestro::Container::primary, Point{50, 50}, false);
    EXPECT_FALSE(under->is_pressed());
}

TEST_F(PictureTest, ANewPictureIsShownAndAnEmptyOneDrawsNothing)
{
    const auto empty = picture(u"empty");
    BackBuffer back(240, 260);
    // With no picture, painting leaves the buffer's zero pixels untouched.
    empty->paint(back.canvas(), Point{0, 0}, Size{240, 260});
    EXPECT_EQ(back.at(170, 220), 0x000000u);
    // empty sits at (120, 190) with room 100x60. Given the 50x50 picture, it centres it at columns
    // 145 to 194 and rows 195 to 244, so (170, 220) is inside and (144, 220) is the column just
    // left of it.
    empty->set_picture(picture(u"small")->picture());
    empty->paint(back.canvas(), Point{0, 0}, Size{240, 260});
    EXPECT_EQ(back.at(170, 220), 0x30A050u);
    EXPECT_EQ(back.at(144, 220), 0x000000u);
}

struct ScreenshotCase {
    const char* device;
    const char* golden;
};

class PictureScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(PictureScreenshot, PicturesInTheirAlignmentsMatchTheirScreenshot)
{
    PicturesScreen screen(GetParam().device);
    // Every picture control stays alive in the vector until the comparison, so all of them are
    // bound while the form is drawn.
    std::vector<std::unique_ptr<ControlPicture>> pictures;
    for (const char16_t* id : {u"wide", u"small", u"corner", u"lower", u"odd", u"empty"})
        pictures.push_back(screen.picture(id));
    // The form is activated and its paint reset before the shown surface is taken and compared
    // with the golden image named for the device.
    screen.form().set_active(true);
    screen.form().reset_paint();
    expect_matches_golden(screen.shown(), GetParam().golden);
}

// Each device resolution runs the same form against its own golden image.
INSTANTIATE_TEST_SUITE_P(
    Scales, PictureScreenshot,
    ::testing::Values(ScreenshotCase{"pocketpc:240x320", "pictures_240x320.png"},
                      ScreenshotCase{"pocketpc:480x640", "pictures_480x640.png"}));

} // namespace
