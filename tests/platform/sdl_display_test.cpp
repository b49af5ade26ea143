/*
 * Runs the SDL display on a virtual X server (Xvfb) and checks it against the headless display.
 * The checks cover the pixels that reach the X screen, mouse and keys turned into window messages,
 * closing, the screen saver, waiting under a fake clock, and a clipboard shared with the host
 * through xclip. SetUpTestSuite starts one server and opens the display once for the whole suite.
 * Each test builds a DisplayScene in SetUp and destroys it in TearDown. Tests push events into
 * SDL's queue, and settle() then dispatches them, so DisplayScene::input() lists what reached the
 * scene's windows. Without Xvfb every test is skipped.
 */
#include "platform/clipboard/clipboard.h"
#include "platform/device/clock.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/display/sdl_display.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include "tests/platform/support/display_scene.h"
#include "tests/platform/support/png_reading.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/slow_unwinder.h"
#include "tests/support/x_tool.h"
#include "tests/support/xvfb_server.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// The X screen through real tools: xwd's dump converted to PNG by ImageMagick.
Surface capture_x_screen(const std::string& display, const std::filesystem::path& file)
{
    // xwd dumps the whole root window and convert writes it as a 24-bit PNG; the file path is
    // single-quoted for the shell and convert's errors are discarded.
    const std::string command = "xwd -root -silent -display " + display +
                                " | convert xwd:- png24:'" + file.string() + "' 2>/dev/null";
    // A non-zero status from the pipeline gives an empty Surface, which the pixel test reports as
    // a failed capture.
    if (std::system(command.c_str()) != 0)
        return {};
    return read_png_file(file.string());
}

// Copies a size.x by size.y block that starts at origin, so pixel (0,0) of the part is origin in
// the source; used to take the window's area out of the full-screen capture.
Surface cut(const Surface& from, Point origin, Point size)
{
    Surface part(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            part.set_pixel(x, y, from.pixel(origin.x + x, origin.y + y));
    return part;
}

// Draws the same scene on the headless display and keeps a copy of what it shows before the scene
// is destroyed; this is the image the SDL window must match pixel for pixel.
Surface headless_reference()
{
    auto display = open_display(DisplayKind::headless);
    const DisplayScene scene = DisplayScene::build();
    Surface shown = display->shown();
    scene.destroy();
    return shown;
}

// SDL_PushEvent copies the event into SDL's queue, so passing a local by value is enough.
void push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

SDL_Event mouse_button(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // The pressed or released state is taken from the event type, so one helper builds both halves
    // of a click with the left button.
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// buttons is SDL's button mask: 0 for hovering, SDL_BUTTON_LMASK for a drag with the left button
// down.
SDL_Event mouse_motion(int x, int y, Uint32 buttons)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = modifiers;
    return e;
}

SDL_Event text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // e{} zeroed the whole buffer and at most size-1 bytes are copied, so the last byte stays
    // zero; longer text is cut short.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// A full key press: down then up with the same modifiers.
void tap_key(SDL_Keycode sym, Uint16 modifiers = KMOD_NONE)
{
    push(key(SDL_KEYDOWN, sym, modifiers));
    push(key(SDL_KEYUP, sym, modifiers));
}

// The clipboard tools talk to our window while they run, so the host's events are taken meanwhile.
int run_x_tool(const std::vector<std::string>& arguments, const std::string& display,
               const std::filesystem::path& input, const std::filesystem::path& output)
{
    // While the tool runs, this callback keeps taking the window's events in short waits, so the
    // tool's clipboard requests get answers.
    return test_support::run_x_tool(arguments, display, input, output, [] {
        wait_message(5);
        dispatch_waiting_messages();
    });
}

using test_support::read_text_file;
using test_support::write_text_file;

// One X server and one SDL window for all the tests; each test builds the scene anew.
class SdlDisplayTest : public ::testing::Test {
protected:
    // Leaves server_ null when Xvfb is not on the path, so SetUp can skip; a server that did not
    // start is left in place so SetUp can fail with a message.
    static void SetUpTestSuite()
    {
        if (!on_path("Xvfb"))
            return;
        server_ = new Xvfb;
        if (!server_->running())
            return;
        // The device profile is set before the headless reference is drawn, so the reference and
        // the SDL window are both drawn under it.
        set_device_profile(DeviceProfile{});
        reference_ = new Surface(headless_reference());
        // DISPLAY points SDL at the Xvfb server. WAYLAND_DISPLAY is removed so a Wayland host is
        // not used. MARVENTO_DISPLAY asks open_display for the SDL kind, which SetUp then checks.
        setenv("DISPLAY", server_->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("MARVENTO_DISPLAY", "sdl", 1);
        display_ = open_display(&error_).release();
    }
    static void TearDownTestSuite()
    {
        // The display is deleted before the server that shows its window.
        delete display_;
        delete reference_;
        delete server_;
        display_ = nullptr;
        reference_ = nullptr;
        server_ = nullptr;
        reset_device_profile();
    }

    // Each suite-level failure is reported here, per test: a skip without Xvfb, and a failure with
    // error_'s text when the display did not open.
    void SetUp() override
    {
        if (!server_)
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_->running()) << "Xvfb did not start";
        ASSERT_NE(display_, nullptr) << error_;
        ASSERT_EQ(display_->kind(), DisplayKind::sdl);
        // The kind check just above is what justifies this downcast.
        sdl_ = static_cast<SdlDisplay*>(display_);
        scene_ = DisplayScene::build();
    }
    void TearDown() override
    {
        // sdl_ is set only when SetUp passed its checks, so a skipped or failed test has no scene
        // to destroy.
        if (sdl_)
            scene_.destroy();
    }

    // Takes the host's events until the queue is quiet.
    static void settle()
    {
        // Three short rounds of waiting and dispatching, so messages posted while dispatching the
        // first events are handled as well.
        for (int i = 0; i < 3; ++i) {
            wait_message(5);
            dispatch_waiting_messages();
        }
    }

    // The suite-wide server, reference image and display live in static members and are created
    // and deleted only by the suite hooks; the scene and the scratch folder are made anew for each
    // test.
    static Xvfb* server_;
    static Surface* reference_;
    static Display* display_;
    static std::string error_;
    SdlDisplay* sdl_ = nullptr;
    DisplayScene scene_;
    test_support::ScratchFolder folder_;
};

Display* SdlDisplayTest::display_ = nullptr;
Surface* SdlDisplayTest::reference_ = nullptr;
std::string SdlDisplayTest::error_;
Xvfb* SdlDisplayTest::server_ = nullptr;

TEST_F(SdlDisplayTest, XScreenShowsTheDeviceScreenPixelForPixel)
{
    const Point at = sdl_->window_position();
    const Point size = display_->size();
    ASSERT_EQ(size, (Point{240, 320}));
    // Checks the reference really holds the scene's drawing, so a blank window cannot pass by
    // matching a blank reference.
    ASSERT_EQ(reference_->pixel(25, 60), bgra(200, 40, 30, 255)) << "the scene was drawn";
    Surface seen;
    // The X server draws what the window was sent in its own time; look until it has.
    for (int attempt = 0; attempt < 40 && seen != *reference_; ++attempt) {
        settle();
        seen = cut(capture_x_screen(server_->name(), folder_.path() / "x.png"), at, size);
    }
    ASSERT_FALSE(seen.empty()) << "xwd or convert failed";
    // Counts the differing pixels, so a failure reports how far off the window is and where it
    // stood.
    int differing = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            differing += seen.pixel(x, y) != reference_->pixel(x, y);
    EXPECT_EQ(differing, 0) << "window at " << at.x << "," << at.y;
    // The display's own copy and its screenshot file must match the reference as well.
    EXPECT_EQ(display_->shown(), *reference_);
    ASSERT_TRUE(display_->screenshot((folder_.path() / "shot.png").string()));
    EXPECT_EQ(read_png_file((folder_.path() / "shot.png").string()), *reference_);
}

TEST_F(SdlDisplayTest, MouseIsTheStylus)
{
    // Motion with no button held yields no message, which is why exactly three messages are
    // expected.
    push(mouse_motion(5, 5, 0)); // hovering is no stylus
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 90));
    push(mouse_motion(104, 93, SDL_BUTTON_LMASK));
    push(mouse_button(SDL_MOUSEBUTTONUP, 104, 93));
    settle();
    const auto& got = DisplayScene::input();
    const std::uint32_t expected[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].window, scene_.front) << i;
        EXPECT_EQ(got[i].message, expected[i]) << i;
    }
    // Coordinates come in the front window's own terms. The press at 100,90 arrives as 10,10 and
    // the release at 104,93 as 14,13, the same offset of 90,80 both times.
    EXPECT_EQ(lparam_x(got[0].lparam), 10);
    EXPECT_EQ(lparam_y(got[0].lparam), 10);
    EXPECT_EQ(lparam_x(got[2].lparam), 14);
    EXPECT_EQ(lparam_y(got[2].lparam), 13);
}

TEST_F(SdlDisplayTest, KeyboardIsTheKeypad)
{
    tap_key(SDLK_RETURN);
    tap_key(SDLK_ESCAPE);
    tap_key(SDLK_F1);
    tap_key(SDLK_F2);
    tap_key(SDLK_LEFT);
    tap_key(SDLK_KP_7);
    push(text("7"));
    tap_key(SDLK_a, KMOD_LSHIFT);
    push(text("A"));
    push(text("!"));
    settle();
    struct Row {
        std::uint32_t message;
        WParam wparam;
    };
    // Return and Escape add a WM_CHAR of 13 and 27, while F1, F2 and Left (0x70, 0x71, 37) have
    // none. For keypad 7 and shifted a, the text event comes after the key-up, yet its WM_CHAR is
    // expected between down and up. The lone "!" text yields only a WM_CHAR.
    const Row expected[] = {
        {WM_KEYDOWN, 13},   {WM_CHAR, 13},    {WM_KEYUP, 13},     {WM_KEYDOWN, 27},
        {WM_CHAR, 27},      {WM_KEYUP, 27},   {WM_KEYDOWN, 0x70}, {WM_KEYUP, 0x70},
        {WM_KEYDOWN, 0x71}, {WM_KEYUP, 0x71}, {WM_KEYDOWN, 37},   {WM_KEYUP, 37},
        {WM_KEYDOWN, '7'},  {WM_CHAR, '7'},   {WM_KEYUP, '7'},    {WM_KEYDOWN, 'A'},
        {WM_CHAR, 'A'},     {WM_KEYUP, 'A'},  {WM_CHAR, '!'},
    };
    const auto& got = DisplayScene::input();
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].window, scene_.front) << i;
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(got[i].wparam, expected[i].wparam) << i;
    }
}

TEST_F(SdlDisplayTest, ClosingTheWindowClosesTheActiveWindowOrEndsTheLoop)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // With a window in the scene, closing the host window becomes WM_CLOSE to the front window.
    push(quit);
    settle();
    ASSERT_EQ(DisplayScene::input().size(), 1u);
    EXPECT_EQ(DisplayScene::input()[0].message, WM_CLOSE);
    EXPECT_EQ(DisplayScene::input()[0].window, scene_.front);

    // With the scene gone and no window left, the same quit becomes WM_QUIT, found by peeking
    // without any dispatch.
    scene_.destroy();
    scene_ = DisplayScene{};
    push(quit);
    Message m;
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(SdlDisplayTest, IdleTimerResetHoldsOffTheScreenSaverForAWhile)
{
    // The fake clock moves only when advanced. The first dispatch shows the saver enabled before
    // any hold. The hold still stands 4000 in, and it is released once the total reaches 6000.
    FakeClock clock;
    dispatch_waiting_messages();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    hold_off_screen_saver();
    dispatch_waiting_messages();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    clock.advance(4000);
    dispatch_waiting_messages();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    clock.advance(2000);
    dispatch_waiting_messages();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "no reset for more than five seconds";
}

TEST_F(SdlDisplayTest, WaitingUnderAFakeClockStillTakesTheHostsEvents)
{
    FakeClock clock;
    push(mouse_button(SDL_MOUSEBUTTONDOWN, 30, 40));
    // Under the fake clock a 1000 wait cannot end by time, so true here means the host's queue was
    // polled and the press found.
    EXPECT_TRUE(wait_message(1000)) << "the poll found the press without the clock moving";
    dispatch_waiting_messages();
    ASSERT_EQ(DisplayScene::input().size(), 1u);
    // The press at 30,40 lands on the back window, not the front one.
    EXPECT_EQ(DisplayScene::input()[0].window, scene_.back);
}

TEST_F(SdlDisplayTest, ClipboardTextIsTheHostsClipboard)
{
    if (!on_path("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    // Umlauts, ß and an emoji outside the basic plane, so the text crosses the UTF-8 to UTF-16
    // conversion with surrogate pairs.
    const std::string text = "Gr\u00fc\u00dfe \U0001F600 aus dem Ger\u00e4t";
    const auto empty = folder_.path() / "empty", got = folder_.path() / "got";
    // xclip -o is given this empty file as input and writes the clipboard into got.
    write_text_file(empty, "");
    {
        // The clipboard is closed when this block ends, before xclip asks the window for its
        // contents.
        Clipboard clipboard;
        ASSERT_TRUE(clipboard.is_open());
        ASSERT_TRUE(clipboard.set_text(utf8_to_utf16(text)));
    }
    ASSERT_EQ(run_x_tool({"xclip", "-o", "-selection", "clipboard"}, server_->name(), empty, got),
              0);
    EXPECT_EQ(read_text_file(got), text) << "the host read what the program copied";

    const std::string from_host = "vom Rechner \u2192 ins Ger\u00e4t";
    const auto source = folder_.path() / "source";
    write_text_file(source, from_host);
    ASSERT_EQ(run_x_tool({"xclip", "-i", "-selection", "clipboard"}, server_->name(), source, got),
              0);
    // xclip serves the text from a child of its own, which takes the selection in its own time.
    std::optional<std::u16string> pasted;
    for (int attempt = 0; attempt < 400 && pasted != utf8_to_utf16(from_host); ++attempt) {
        settle();
        // A fresh Clipboard is opened each round, so each round reads the selection anew.
        pasted = Clipboard().text();
    }
    EXPECT_EQ(pasted, utf8_to_utf16(from_host)) << "the program pastes the host's text";
    Clipboard clipboard;
    const auto block = clipboard.data(CF_UNICODETEXT);
    ASSERT_TRUE(block);
    // The size is in bytes, two per UTF-16 unit plus a zero unit: the 23 units of from_host give
    // (23 + 1) * 2 = 48.
    EXPECT_EQ(block->size(), (utf8_to_utf16(from_host).size() + 1) * 2) << "ends with a zero unit";
}

} // namespace
