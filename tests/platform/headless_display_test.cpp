/*
 * Tests the headless display against a scene of two overlapping windows: what its shown surface
 * and PNG screenshots hold, how window changes reach it, how simulated taps and keys become window
 * messages, and how a display kind is chosen and opened. The fixture sets a default device
 * profile, opens the single allowed display, keeps it as a HeadlessDisplay for the input calls,
 * and builds the scene. TearDown destroys the scene before closing the display and resetting the
 * profile. The last tests check the PNG encoder through round trips with read_png_bytes and
 * read_png_file.
 */
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/display/headless_display.h"
#include "platform/gdi/gdi.h"
#include "platform/image/png_encoder.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include "tests/platform/support/display_scene.h"
#include "tests/platform/support/png_reading.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

// Packs an opaque colour with bgra so it compares with whole shown pixels.
constexpr std::uint32_t opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return bgra(r, g, b, 255);
}
constexpr std::uint32_t back_color = opaque(200, 40, 30);
constexpr std::uint32_t front_color = opaque(20, 90, 210);
constexpr std::uint32_t black = opaque(0, 0, 0);
constexpr std::uint32_t white = opaque(255, 255, 255);

// A null value unsets the variable, so cases can tell an absent entry from an empty one.
void set_environment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class HeadlessDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_device_profile(DeviceProfile{});
        display_ = open_display(DisplayKind::headless);
        ASSERT_NE(display_, nullptr);
        // The cast assumes open_display with DisplayKind::headless gives a HeadlessDisplay; it
        // reaches tap, drag, the key calls and the hold-off count.
        headless_ = static_cast<HeadlessDisplay*>(display_.get());
        scene_ = DisplayScene::build();
    }
    void TearDown() override
    {
        scene_.destroy();
        display_.reset();
        reset_device_profile();
    }

    // Writes a PNG into the scratch folder and reads it back, so the file format is part of each
    // check; a failed write shows the display's error text.
    Surface screenshot()
    {
        const std::string path = (folder_.path() / "screen.png").string();
        std::string error;
        EXPECT_TRUE(display_->screenshot(path, &error)) << error;
        return read_png_file(path);
    }

    test_support::ScratchFolder folder_;
    std::unique_ptr<Display> display_;
    HeadlessDisplay* headless_ = nullptr;
    DisplayScene scene_;
};

TEST_F(HeadlessDisplayTest, ScreenshotShowsEachWindowWhereItLies)
{
    const Surface shot = screenshot();
    ASSERT_EQ(shot.width(), 240);
    ASSERT_EQ(shot.height(), 320);
    struct Case {
        Point at;
        std::uint32_t color;
    };
    const Case cases[] = {
        {{5, 5}, black},           // no window
        {{25, 60}, back_color},    // the window below
        {{139, 119}, front_color}, // where the window above covers it
        {{150, 200}, front_color}, // the window above alone
        {{92, 82}, white},         // the line drawn in the window above
        {{20 + 120, 60}, black},   // just right of the window below
        {{19, 60}, black},         // just left of the window below
        {{20, 31}, back_color},
        {{90 + 10, 80}, opaque(20, 235, 70)}, // the pixel row at the top of the window above
        {{20 + 3, 30}, opaque(6, 249, 21)},
        {{189, 219}, front_color},
        {{190, 219}, black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shot.pixel(c.at.x, c.at.y), c.color) << c.at.x << "," << c.at.y;
}

// shown is the screen surface with the alpha byte of every pixel forced to 0xFF, and a screenshot
// holds the same pixels.
TEST_F(HeadlessDisplayTest, ShownIsTheScreenWithEveryPixelOpaque)
{
    Surface expected = copy_screen();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.row(y)[x] |= 0xFF000000u;
    EXPECT_EQ(display_->shown(), expected);
    EXPECT_EQ(screenshot(), expected);
}

// Drawing through a window DC changes nothing shown until release_dc; then only the 10x10 fill at
// the window's client origin shows.
TEST_F(HeadlessDisplayTest, DrawingThroughAWindowDcIsShownWhenTheDcIsGivenBack)
{
    const DcHandle dc = get_dc(scene_.back);
    const GdiObject brush = create_solid_brush(rgb(0, 255, 0));
    fill_rect(dc, Rect{0, 0, 10, 10}, brush);
    EXPECT_EQ(display_->shown().pixel(25, 35), back_color) << "shown before the display was told";
    release_dc(scene_.back, dc);
    delete_object(brush);
    EXPECT_EQ(display_->shown().pixel(25, 35), opaque(0, 255, 0));
    EXPECT_EQ(display_->shown().pixel(30, 40), back_color);
}

// Dispatching lets the window below repaint the area the moved window left.
TEST_F(HeadlessDisplayTest, MovedWindowIsShownAtItsNewPlaceAndUncoversTheOneBelow)
{
    move_window(scene_.front, 150, 200, 60, 50, true);
    dispatch_waiting_messages();
    const Surface shown = display_->shown();
    EXPECT_EQ(shown.pixel(160, 230), front_color);
    EXPECT_EQ(shown.pixel(110, 100), back_color);
}

// Where the window above stood alone the desktop shows at once, black as the screen starts;
// where it covered the window below, that one draws itself again.
TEST_F(HeadlessDisplayTest, ScreenThatTheWindowAboveLeftShowsTheDesktopOrTheWindowBelow)
{
    const struct {
        const char* change;
        void (*leave)(WindowHandle);
    } cases[] = {
        {"hidden", [](WindowHandle w) { show_window(w, SW_HIDE); }},
        {"destroyed", [](WindowHandle w) { destroy_window(w); }},
        {"moved away", [](WindowHandle w) { move_window(w, 200, 250, 30, 30, true); }},
        {"cloaked", [](WindowHandle w) { cloak_window(w, true); }},
    };
    // Each case starts from a freshly built scene so the previous change is gone.
    for (const auto& c : cases) {
        scene_.destroy();
        scene_ = DisplayScene::build();
        ASSERT_EQ(display_->shown().pixel(150, 200), front_color) << c.change;
        // Before any message runs, the vacated screen is already black, shown and in copy_screen;
        // the window below comes back only after its paint messages are dispatched.
        c.leave(scene_.front);
        EXPECT_EQ(display_->shown().pixel(150, 200), black) << c.change;
        EXPECT_EQ(copy_screen().pixel(189, 219), black) << c.change;
        dispatch_waiting_messages();
        const Surface shown = display_->shown();
        EXPECT_EQ(shown.pixel(110, 100), back_color) << c.change;
        EXPECT_EQ(shown.pixel(120, 117), white) << c.change << ": the line of the window below";
        EXPECT_EQ(shown.pixel(150, 200), black) << c.change;
        EXPECT_EQ(shown.pixel(90, 219), black) << c.change;
    }
}

// A tap sends down and up to the window under the point and a drag sends down, move and up, all in
// client coordinates: screen (100, 90) is (10, 10) in the front window and (30, 40) is (10, 10) in
// the back one. The move carries MK_LBUTTON, and the last window tapped becomes active.
TEST_F(HeadlessDisplayTest, TapsArriveAsStylusMessagesOfTheWindowUnderThem)
{
    headless_->tap(Point{100, 90});
    headless_->drag(Point{30, 40}, Point{35, 42});
    dispatch_waiting_messages();
    const auto& got = DisplayScene::input();
    ASSERT_EQ(got.size(), 5u);
    const struct {
        WindowHandle window;
        std::uint32_t message;
        int x, y;
    } expected[] = {
        {scene_.front, WM_LBUTTONDOWN, 10, 10}, {scene_.front, WM_LBUTTONUP, 10, 10},
        {scene_.back, WM_LBUTTONDOWN, 10, 10},  {scene_.back, WM_MOUSEMOVE, 15, 12},
        {scene_.back, WM_LBUTTONUP, 15, 12},
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].window, expected[i].window) << i;
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(lparam_x(got[i].lparam), expected[i].x) << i;
        EXPECT_EQ(lparam_y(got[i].lparam), expected[i].y) << i;
    }
    EXPECT_EQ(got[3].wparam, MK_LBUTTON);
    EXPECT_EQ(get_active_window(), scene_.back) << "a tap activates the window";
}

// press_key sends WM_KEYDOWN, WM_CHAR and WM_KEYUP to the active window, here the front one, with
// the key code as wparam.
TEST_F(HeadlessDisplayTest, KeysGoToTheActiveWindowWithTheirCharacters)
{
    headless_->press_key(13, u'\r');
    headless_->press_key('5', u'5');
    dispatch_waiting_messages();
    const auto& got = DisplayScene::input();
    ASSERT_EQ(got.size(), 6u);
    const std::pair<std::uint32_t, WParam> expected[] = {
        {WM_KEYDOWN, 13},  {WM_CHAR, 13},  {WM_KEYUP, 13},
        {WM_KEYDOWN, '5'}, {WM_CHAR, '5'}, {WM_KEYUP, '5'},
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].window, scene_.front) << i;
        EXPECT_EQ(got[i].message, expected[i].first) << i;
        EXPECT_EQ(got[i].wparam, expected[i].second) << i;
    }
}

// A held key repeats its press with the previous-state bit, as the device's keyboard does; the
// key pressed again after its release is a new press.
TEST_F(HeadlessDisplayTest, AHeldKeyRepeatsWithThePreviousStateBit)
{
    // Holding with 2 repeats gives a first press with neither bit, two repeats with
    // key_previous_state and a release with both bits; the next press_key starts again with
    // neither.
    headless_->hold_key('5', 2, u'5');
    headless_->press_key('5', u'5');
    dispatch_waiting_messages();
    std::vector<std::pair<std::uint32_t, LParam>> keys;
    for (const auto& got : DisplayScene::input())
        if (got.message == WM_KEYDOWN || got.message == WM_KEYUP)
            keys.emplace_back(got.message, got.lparam & (key_previous_state | key_transition));
    const std::vector<std::pair<std::uint32_t, LParam>> expected = {
        {WM_KEYDOWN, 0},
        {WM_KEYDOWN, key_previous_state},
        {WM_KEYDOWN, key_previous_state},
        {WM_KEYUP, key_previous_state | key_transition},
        {WM_KEYDOWN, 0},
        {WM_KEYUP, key_previous_state | key_transition},
    };
    EXPECT_EQ(keys, expected);
}

// Each hold_off_screen_saver call reaches the open display and is counted there.
TEST_F(HeadlessDisplayTest, IdleTimerResetHoldsOffTheScreenSaverOfTheOpenDisplay)
{
    hold_off_screen_saver();
    hold_off_screen_saver();
    EXPECT_EQ(headless_->screen_saver_hold_offs(), 2);
}

// A second open fails with an error while the first stays current.
TEST_F(HeadlessDisplayTest, OneDisplayAtATime)
{
    std::string error;
    EXPECT_EQ(open_display(DisplayKind::headless, &error), nullptr);
    EXPECT_EQ(error, "a display is already open");
    EXPECT_EQ(current_display(), display_.get());
}

// Closing clears current_display, hold_off_screen_saver then finds no display, and a new display
// can open.
TEST(HeadlessDisplay, ClosingRemovesItAndTheIdleTimerResetDoesNothing)
{
    auto display = open_display(DisplayKind::headless);
    ASSERT_NE(display, nullptr);
    display.reset();
    EXPECT_EQ(current_display(), nullptr);
    hold_off_screen_saver();
    EXPECT_NE(open_display(DisplayKind::headless), nullptr) << "a closed display makes room";
}

// The headless screen takes its size from the device profile, and screenshots match it.
TEST(HeadlessDisplay, OpensForTheDeviceProfilesScreen)
{
    test_support::ScratchFolder folder;
    set_device_profile(DeviceProfile{Edition::smartphone, 5, 1, 176, 220});
    auto display = open_display(DisplayKind::headless);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->size(), (Point{176, 220}));
    EXPECT_EQ(get_screen_size(), (Point{176, 220}));
    const std::string path = (folder.path() / "phone.png").string();
    ASSERT_TRUE(display->screenshot(path));
    const Surface shot = read_png_file(path);
    EXPECT_EQ(shot.width(), 176);
    EXPECT_EQ(shot.height(), 220);
    display.reset();
    reset_device_profile();
}

// MARVENTO_DISPLAY names the kind without regard to case and wins over DISPLAY; when it is unset
// or empty, a non-empty DISPLAY or WAYLAND_DISPLAY picks SDL, otherwise headless. An unknown name
// gives no kind and an error text; every other case leaves the error empty.
TEST(HeadlessDisplay, BackendIsChosenByTheEnvironment)
{
    const struct {
        const char* choice;
        const char* x11;
        const char* wayland;
        std::optional<DisplayKind> kind;
    } cases[] = {
        {nullptr, nullptr, nullptr, DisplayKind::headless},
        {nullptr, ":0", nullptr, DisplayKind::sdl},
        {nullptr, nullptr, "wayland-0", DisplayKind::sdl},
        {"", "", "", DisplayKind::headless},
        {"headless", ":0", nullptr, DisplayKind::headless},
        {"SDL", nullptr, nullptr, DisplayKind::sdl},
        {"fbdev", ":0", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        set_environment("MARVENTO_DISPLAY", c.choice);
        set_environment("DISPLAY", c.x11);
        set_environment("WAYLAND_DISPLAY", c.wayland);
        std::string error;
        EXPECT_EQ(chosen_display_kind(&error), c.kind) << (c.choice ? c.choice : "(unset)");
        EXPECT_EQ(error.empty(), c.kind.has_value()) << error;
    }
    unsetenv("MARVENTO_DISPLAY");
}

// When the kind is only guessed from DISPLAY and that display cannot be reached, open_display
// falls back to headless; when sdl is asked for by name it fails instead, with an error naming
// SDL2.
TEST(HeadlessDisplay, HostDisplayThatCannotBeReachedFallsBackUnlessSdlWasAskedFor)
{
    setenv("DISPLAY", "/nonexistent/marvento-no-such-display:0", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("MARVENTO_DISPLAY");
    auto guessed = open_display();
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(guessed->kind(), DisplayKind::headless);
    guessed.reset();

    setenv("MARVENTO_DISPLAY", "sdl", 1);
    std::string error;
    EXPECT_EQ(open_display(&error), nullptr);
    EXPECT_NE(error.find("SDL2"), std::string::npos) << error;
    unsetenv("MARVENTO_DISPLAY");
    unsetenv("DISPLAY");
}

// --- PNG files -----------------------------------------------------------------------------

Surface test_picture(int width, int height)
{
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.set_pixel(x, y,
                        bgra(std::uint8_t(x * 37), std::uint8_t(y * 11), std::uint8_t(x ^ y),
                             std::uint8_t((x + y) * 13)));
    return s;
}

// PNG colour type 6 is RGBA; the decoded surface must equal the picture exactly, alpha included.
TEST(PngEncoder, RgbaRoundTripIsExact)
{
    const Surface picture = test_picture(37, 23);
    const std::vector<std::uint8_t> bytes = encode_png(picture, PngChannels::rgba);
    EXPECT_EQ(png_color_type(bytes), 6);
    EXPECT_EQ(read_png_bytes(bytes), picture);
}

// Colour type 2 is RGB without alpha, so the decoded pixels are the original colours made opaque.
TEST(PngEncoder, RgbDropsAlphaAndKeepsColours)
{
    const Surface picture = test_picture(16, 9);
    const std::vector<std::uint8_t> bytes = encode_png(picture, PngChannels::rgb);
    EXPECT_EQ(png_color_type(bytes), 2);
    const Surface back = read_png_bytes(bytes);
    ASSERT_EQ(back.width(), 16);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(back.pixel(x, y), picture.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

// write_png replaces an existing file with a complete PNG and leaves only that file in the folder.
TEST(PngEncoder, FileReplacesAnOlderOneWhole)
{
    test_support::ScratchFolder folder;
    const std::string path = (folder.path() / "picture.png").string();
    folder.write("picture.png", "an older file");
    ASSERT_TRUE(write_png(test_picture(5, 4), path, PngChannels::rgba));
    EXPECT_EQ(read_png_file(path), test_picture(5, 4));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left";
}

// An empty picture encodes to no bytes and fails to write with a fixed message; a missing folder
// fails with an error naming the path, and neither failure leaves a file.
TEST(PngEncoder, FailuresAreReportedAndLeaveNothingBehind)
{
    test_support::ScratchFolder folder;
    std::string error;
    EXPECT_TRUE(encode_png(Surface(), PngChannels::rgb).empty());
    EXPECT_FALSE(
        write_png(Surface(), (folder.path() / "empty.png").string(), PngChannels::rgb, &error));
    EXPECT_EQ(error, "the picture is empty");
    const std::string missing = (folder.path() / "no-folder" / "x.png").string();
    EXPECT_FALSE(write_png(test_picture(2, 2), missing, PngChannels::rgb, &error));
    EXPECT_NE(error.find("no-folder"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
