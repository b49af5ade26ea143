// Golden screenshots of the test skin's form, drawn on the headless screen at scale 1
// (pocketpc:240x320) and scale 2 (pocketpc:480x640) with the fixed-metric fonts, compared
// pixel for pixel with tests/data/golden/*.png. The form is drawn as forms draw it: its
// background picture, then each control's pictures at its place and its text in its font and
// colour, every value read through vestro::Properties.
//
// When a change of the drawing is intended, regenerate the pictures (in the build folder):
//     MARVENTO_UPDATE_GOLDEN=1 ctest -R golden
// and look at them before they are committed. A failing comparison leaves what was drawn
// beside the build's test data as <name>.actual.png.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/image/png_encoder.h"
#include "platform/window/window.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/test_skin.h"
#include "ui/draw/canvas.h"
#include "ui/draw/clip_scope.h"
#include "ui/skin/properties.h"

namespace {

using vestro::Point;
using vestro::Size;

const std::u16string form_name = u"Test";

// What a control of the test form shows: a frame or a button face, and a text.
void draw_control(const vestro::Properties& skin, vestro::Canvas& canvas,
                  const std::u16string& control, const std::u16string& kind)
{
    const Point position = skin.get_point(form_name, control, u"Position", Point{});
    const Size size = skin.get_point(form_name, control, u"Size", Size{});
    vestro::ClipScope clip(canvas, position, size);
    for (const char16_t* picture : {u"Frame", u"Normal"})
        skin.get_picture(form_name, control, picture, vestro::Picture())
            .draw(canvas, position, size);
    const vestro::Color kind_color =
        kind.empty() ? vestro::Color{0, 0, 0, 255}
                     : skin.get_color(u"", kind, u"TextColor", vestro::Color{0, 0, 0, 255});
    const int kind_alignment = kind.empty() ? 0 : skin.get_int(u"", kind, u"Alignment", 0);
    const vestro::Color color = skin.get_color(form_name, control, u"TextColor", kind_color);
    const int alignment = skin.get_int(form_name, control, u"Alignment", kind_alignment);
    const vestro::Font font = skin.get_font(form_name, control, u"Font", vestro::Font());
    font.draw_text(canvas, color, skin.get_string(form_name, control, u"Text", u""), position, size,
                   alignment, 1);
}

void draw_test_form(const vestro::Properties& skin, vestro::Canvas& canvas)
{
    const Size size = skin.get_form_point(form_name, u"Size", Size{});
    skin.get_form_picture(form_name, u"Background", vestro::Picture())
        .draw(canvas, Point{0, 0}, size);
    for (int i = 0; i < skin.get_auto_control_count(form_name); ++i) {
        const auto [control, kind] = skin.get_auto_control(form_name, i);
        draw_control(skin, canvas, control, kind);
    }
    draw_control(skin, canvas, u"lblTitle", u"");
}

platform::WindowHandle form_window(Point position, Size size)
{
    platform::register_class(
        platform::WindowClass{u"TestFormGolden", platform::default_window_proc});
    platform::CreateInfo info;
    info.class_name = u"TestFormGolden";
    info.style = platform::WS_POPUP | platform::WS_VISIBLE;
    info.x = position.x;
    info.y = position.y;
    info.width = size.x;
    info.height = size.y;
    return platform::create_window(info);
}

// The number of differing pixels (every pixel when the sizes differ) and the first of them.
struct Difference {
    long count = 0;
    Point first{-1, -1};
};

Difference compare(const platform::Surface& expected, const platform::Surface& actual)
{
    if (expected.width() != actual.width() || expected.height() != actual.height())
        return {static_cast<long>(actual.width()) * actual.height() + 1, {0, 0}};
    Difference difference;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if ((expected.pixel(x, y) | 0xFF000000u) != (actual.pixel(x, y) | 0xFF000000u)) {
                if (difference.count++ == 0)
                    difference.first = {x, y};
            }
    return difference;
}

struct GoldenCase {
    const char* device;
    const char* golden;
    Size work_area; // below a Pocket PC title band of 26 (scale 1) or 52 (scale 2) pixels
    int scale;
};

class TestFormGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override { platform::use_fixed_metric_fonts(true); }
    void TearDown() override
    {
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }
};

TEST_P(TestFormGolden, MatchesItsScreenshot)
{
    const GoldenCase& c = GetParam();
    const auto profile = platform::parse_device_profile(c.device);
    ASSERT_TRUE(profile);
    platform::set_device_profile(*profile);
    std::string error;
    const auto display = platform::open_display(platform::DisplayKind::headless, &error);
    ASSERT_TRUE(display) << error;
    const Size screen{profile->screen_width, profile->screen_height};

    platform::Surface shot;
    {
        vestro::Properties skin;
        skin.load_skin(test_skin(), screen, c.work_area);
        ASSERT_TRUE(skin.check_version(u"Marvento_test", screen));
        ASSERT_EQ(skin.get_scale(), c.scale);
        // The form's window fills the work area, below a title band as high as the menu bar
        // under it.
        const Size size = skin.get_form_point(form_name, u"Size", Size{});
        const platform::WindowHandle window =
            form_window(Point{0, (screen.y - c.work_area.y) / 2}, size);
        ASSERT_NE(window, 0);
        const platform::DcHandle dc = platform::get_dc(window);
        {
            vestro::Canvas canvas(std::make_unique<vestro::CanvasImpl>(dc, Point{0, 0}, size));
            draw_test_form(skin, canvas);
        }
        platform::release_dc(window, dc);
        // Taken while the window stands: once it is gone the screen shows the desktop.
        shot = display->shown();
        platform::destroy_window(window);
    }

    const std::filesystem::path golden = golden_path(c.golden);
    if (updating_goldens()) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(platform::write_png(shot, golden.string(), platform::PngChannels::rgb, &error))
            << error;
        GTEST_SKIP() << "wrote " << golden;
    }
    const platform::DecodedImage expected = golden_picture(c.golden);
    ASSERT_TRUE(expected.ok()) << "no golden picture " << golden << ": " << expected.error
                               << "; see the top of this file";
    const Difference difference = compare(expected.surface, shot);
    if (difference.count != 0) {
        const auto actual = std::filesystem::path(MARVENTO_BINARY_DIR) / "tests/data" /
                            (std::filesystem::path(c.golden).stem().string() + ".actual.png");
        platform::write_png(shot, actual.string(), platform::PngChannels::rgb);
        ADD_FAILURE() << difference.count << " pixels differ, the first at (" << difference.first.x
                      << ", " << difference.first.y << "); drawn: " << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, TestFormGolden,
    ::testing::Values(GoldenCase{"pocketpc:240x320", "test_form_240x320.png", {240, 268}, 1},
                      GoldenCase{"pocketpc:480x640", "test_form_480x640.png", {480, 536}, 2}));

} // namespace
