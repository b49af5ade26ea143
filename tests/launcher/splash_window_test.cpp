// The splash window in the launcher's own process: where it stands, what it shows and when it
// closes, on the replaceable clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "launcher/splash_window.h"
#include "platform/device/clock.h"
#include "platform/files/special_folders.h"
#include "platform/gdi/gdi.h"
#include "platform/image/bmp_decoder.h"
#include "platform/window/message.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A class no other program here uses, so only the test decides when it appears.
const std::u16string main_class = u"VestroClass_SplashTestMain";

class Splash : public testing::Test {
protected:
    void SetUp() override { platform::set_app_path_for_tests(scratch_.wide()); }
    void TearDown() override { platform::set_app_path_for_tests(u""); }

    // Copies the staged bitmap, the same file the bitmap test checks, into the folder the splash
    // reads from.
    void ship_splash_bitmap()
    {
        fs::copy_file(fs::path(MARVENTO_BINARY_DIR) / "stage/splash.bmp",
                      scratch_.path() / "splash.bmp");
    }

    // Decodes the copy in the scratch folder so the expected size and pixels come from the very
    // file the splash shows.
    platform::Surface shipped_picture() const
    {
        std::ifstream in(scratch_.path() / "splash.bmp", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        return platform::decode_bmp(bytes).surface;
    }

    // Runs what is queued; true when the splash's destruction asked the loop to end.
    static bool run_queued_messages()
    {
        platform::Message message;
        while (platform::peek_message(message)) {
            if (message.message == platform::WM_QUIT) {
                return true;
            }
            platform::dispatch_message(message);
        }
        return false;
    }

    test_support::ScratchFolder scratch_;
    platform::FakeClock clock_;
};

TEST_F(Splash, ShowsTheBitmapCentredOnTheScreen)
{
    ship_splash_bitmap();
    const platform::Surface picture = shipped_picture();
    ASSERT_FALSE(picture.empty());
    SplashWindow splash(main_class);
    ASSERT_TRUE(splash.show(platform::SW_SHOW));

    const platform::Point screen = platform::get_screen_size();
    const platform::Rect place = platform::get_window_rect(splash.window());
    // With a 240×320 screen and a 176×220 picture, the splash's left edge would be (240−176)/2 =
    // 32 and its top (320−220)/2 = 50.
    EXPECT_EQ(place.left, (screen.x - picture.width()) / 2);
    EXPECT_EQ(place.top, (screen.y - picture.height()) / 2);
    EXPECT_EQ(place.right - place.left, picture.width());
    EXPECT_EQ(place.bottom - place.top, picture.height());
    EXPECT_EQ(platform::get_window_text(splash.window()), u"Marvento");
    EXPECT_EQ(platform::get_class_name(splash.window()), u"MarventoCommands");

    // Samples the top-left corner, the centre and the bottom-right corner, comparing only the low
    // 24 colour bits, so the top byte may differ.
    const platform::Surface& shown = platform::screen_surface();
    for (const platform::Point p :
         {platform::Point{0, 0}, platform::Point{picture.width() / 2, picture.height() / 2},
          platform::Point{picture.width() - 1, picture.height() - 1}}) {
        EXPECT_EQ(shown.pixel(place.left + p.x, place.top + p.y) & 0xFFFFFF,
                  picture.pixel(p.x, p.y) & 0xFFFFFF)
            << "at " << p.x << "," << p.y;
    }
}

TEST_F(Splash, ClosesAfterTwentySecondsWhenTheMainWindowNeverAppears)
{
    ship_splash_bitmap();
    SplashWindow splash(main_class);
    ASSERT_TRUE(splash.show(platform::SW_SHOW));
    // 19000 ms is one second short of the splash's 20-second limit, so it must still exist. The
    // next 1000 ms reaches the limit exactly.
    clock_.advance(19000);
    EXPECT_FALSE(run_queued_messages());
    EXPECT_TRUE(platform::is_window(splash.window()));
    clock_.advance(1000);
    EXPECT_TRUE(run_queued_messages());
    EXPECT_FALSE(platform::is_window(splash.window()));
}

// No bitmap is shipped here. The first second passes with no main window, so the splash must stay.
TEST_F(Splash, ClosesAtTheNextSecondOnceTheMainWindowExists)
{
    SplashWindow splash(main_class);
    ASSERT_TRUE(splash.show(platform::SW_SHOW));
    clock_.advance(1000);
    EXPECT_FALSE(run_queued_messages());

    // A window of the watched class, using only the default procedure, is enough for the splash to
    // find at its next one-second check.
    platform::WindowClass main;
    main.name = main_class;
    main.procedure = &platform::default_window_proc;
    platform::register_class(main);
    platform::CreateInfo info;
    info.class_name = main.name;
    info.style = platform::WS_POPUP;
    const platform::WindowHandle main_window = platform::create_window(info);
    ASSERT_NE(main_window, 0u);
    clock_.advance(1000);
    EXPECT_TRUE(run_queued_messages());
    EXPECT_FALSE(platform::is_window(splash.window()));
    // Destroying this window keeps a later test's splash from finding a main window that test did
    // not create.
    platform::destroy_window(main_window);
}

// Without the bitmap the window has zero size, centred at half the screen: on a 240×320 screen its
// four edges sit at 120 and 160.
TEST_F(Splash, AMissingBitmapGivesAnEmptySplashThatStillCloses)
{
    SplashWindow splash(main_class);
    ASSERT_TRUE(splash.show(platform::SW_SHOW));
    const platform::Point screen = platform::get_screen_size();
    const platform::Rect place = platform::get_window_rect(splash.window());
    EXPECT_EQ(place.left, screen.x / 2);
    EXPECT_EQ(place.top, screen.y / 2);
    EXPECT_EQ(place.right, place.left);
    EXPECT_EQ(place.bottom, place.top);
    // The 20-second limit still closes the empty splash.
    clock_.advance(20000);
    EXPECT_TRUE(run_queued_messages());
}

} // namespace
