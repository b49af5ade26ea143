// The About box on the shipped dialogs skin: its look with the shipped branding in both
// editions, the choice between the small and the medium logo, what a missing portal file or
// logo leaves on screen, the two links handed to the browser (web links only), and its two
// closing buttons. The program also runs as a Smartphone (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/forms/form_about.h"
#include "platform/files/special_folders.h"
#include "platform/image/png_decoder.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/picture_files.h"

namespace {

// The product text the box is given: the name with its version, then a second line below it.
const char16_t* const title = u"Marvento 1.0\nGPS track recorder";

// The screen of whichever edition the program runs as, so a test that only needs some screen runs
// in both editions.
std::string pocket_or_smartphone()
{
    return vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320";
}

// The program folder for the branding files; the browser replaced by a script that notes each
// address it is given, one a line.
class AboutTest : public ::testing::Test {
protected:
    // The script appends its first argument and a newline to "opened"; owner_all makes it
    // executable. folder_ is declared before opener_, so the folder exists when opener_ reads the
    // script's path.
    AboutTest()
    {
        folder_.write("browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                     folder_.file("opened").string() + "\"\n");
        std::filesystem::permissions(folder_.file("browser"), std::filesystem::perms::owner_all);
    }
    // Clears the program folder so that a later test does not find this test's branding files.
    ~AboutTest() override { platform::set_app_path_for_tests(u""); }

    void use_program_folder(const std::filesystem::path& folder)
    {
        platform::set_app_path_for_tests(platform::utf8_to_utf16(folder.string()));
    }

    // The addresses the browser was given once `count` have arrived (the browser runs on its
    // own); fewer when it waited in vain.
    std::string opened(std::size_t count) const
    {
        // Polls up to 2000 times at 5 ms, about ten seconds, counting newlines because each
        // address ends in one: opened(2) waits for two lines.
        for (int i = 0; i < 2000; ++i) {
            const std::string text = folder_.read("opened");
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Past the wait, whatever has arrived is returned, so a failing expectation prints the
        // short text.
        return folder_.read("opened");
    }

    test_support::ScratchFolder folder_;
    test_support::ScopedEnvironment opener_{"MARVENTO_OPENER", folder_.file("browser").string()};
};

// A device given as "edition:widthxheight" and the golden picture its screenshot must match.
struct LookCase {
    const char* device;
    const char* golden;
};

class AboutLook : public AboutTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(AboutLook, TheBoxShowsTitleLogoAndLinks)
{
    const LookCase& c = GetParam();
    // Each build runs as one edition, so the other edition's screens cannot be shown and are
    // skipped.
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    // The stage folder holds the shipped portal.txt and language files, which is why the portal
    // reads "Marvento".
    use_program_folder(stage_folder());
    DialogScreen screen(c.device, "settings/dialogs.skin");
    dialogs::FormAbout about(nullptr, screen.skin(), u"FormAbout", title);
    screen.show(about);
    EXPECT_EQ(about.portal(), u"Marvento");
    EXPECT_TRUE(about.logo().is_visible());
    expect_matches_golden(screen.shot(about), c.golden);
}

INSTANTIATE_TEST_SUITE_P(Screens, AboutLook,
                         ::testing::Values(LookCase{"pocketpc:240x320", "about_240x320.png"},
                                           LookCase{"pocketpc:480x640", "about_480x640.png"},
                                           LookCase{"pocketpc:320x240", "about_320x240.png"},
                                           LookCase{"smartphone:176x220", "about_176x220.png"}));

// The shipped logos keep their art inside the picture: a margin of background all round, so
// no edge cuts the name or the track.
TEST(ShippedLogos, LeaveAMarginOfBackgroundOnEverySide)
{
    // Each shipped logo is read whole and decoded; a picture that fails to decode stops the test
    // with its error.
    for (const char* name : {"logo_small.png", "logo_medium.png"}) {
        std::ifstream in(stage_folder() / "fun" / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        const platform::DecodedImage image = platform::decode_png(bytes);
        ASSERT_TRUE(image.ok()) << name << ": " << image.error;
        const platform::Surface& logo = image.surface;
        // The top-left pixel stands for the background. For a 120 x 48 logo the band checked is x
        // < 2 or x >= 118, y < 2 or y >= 46, and every pixel there must equal it.
        const std::uint32_t background = logo.pixel(0, 0);
        const int margin = 2;
        int edge_pixels = 0;
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x) {
                const bool on_edge = x < margin || y < margin || x >= logo.width() - margin ||
                                     y >= logo.height() - margin;
                if (on_edge && logo.pixel(x, y) != background)
                    ++edge_pixels;
            }
        EXPECT_EQ(edge_pixels, 0) << name;
    }
}

// A program folder with a portal file naming "Test" and the logos "small" and "medium".
class AboutLogo : public AboutTest {
protected:
    // An empty portal_file writes no portal.txt at all, which is how the missing-file case is
    // built. Test.lng maps the logo keys to "small" and "medium" and gives both link addresses.
    void write_branding(const std::string& portal_file)
    {
        if (!portal_file.empty())
            app_.write("portal.txt", portal_file);
        app_.write("Test.lng", "Test_LOGO_S small\nTest_LOGO_M medium\n"
                               "Test_LOGO_URL https://portal.example/\n"
                               "Ostrel_URL https://maker.example/\n");
        std::filesystem::create_directories(app_.file("fun"));
        use_program_folder(app_.path());
    }
    // A single-colour PNG of the given size, written under fun/ where the box looks for logos.
    void write_logo(const std::string& name, int width, int height)
    {
        write_png(app_.file("fun/" + name + ".png"), solid(width, height, 0x2080C0));
    }
    // Test.lng is loaded into the skin before the box is made; the box is returned on the heap for
    // the test to hold.
    std::unique_ptr<dialogs::FormAbout> open(DialogScreen& screen)
    {
        screen.skin().load_language(app_.wide("Test.lng"));
        return std::make_unique<dialogs::FormAbout>(nullptr, screen.skin(), u"FormAbout", title);
    }

    test_support::ScratchFolder app_;
};

// The medium logo's size and whether the box is expected to show it rather than the 40 x 16 small
// one.
struct LogoCase {
    int width;
    int height;
    bool medium;
};

class AboutLogoSize : public AboutLogo, public ::testing::WithParamInterface<LogoCase> {};

// frmLOGO is 120 x 48 on the 240 x 320 screen.
TEST_P(AboutLogoSize, TheMediumLogoIsShownOnlyWhenItFitsTheLogoControl)
{
    // The sizes below are checked against the Pocket PC logo control only.
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the logo control's size is the Pocket PC one";
    const LogoCase& c = GetParam();
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    write_logo("medium", c.width, c.height);
    DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
    const auto about = open(screen);
    // 120 x 48 and 60 x 20 fit the control, so the medium size shows; 121 x 48 is too wide and 120
    // x 49 too tall, so the small 40 x 16 shows instead.
    EXPECT_EQ(about->logo().picture().get_size(),
              (c.medium ? vestro::Size{c.width, c.height} : vestro::Size{40, 16}));
    EXPECT_TRUE(about->logo().is_visible());
    EXPECT_TRUE(about->logo_button().is_visible());
}

// The failing cases each exceed the control by one pixel in one direction only, so width and
// height are each tested at their limit.
INSTANTIATE_TEST_SUITE_P(Sizes, AboutLogoSize,
                         ::testing::Values(LogoCase{120, 48, true}, LogoCase{60, 20, true},
                                           LogoCase{121, 48, false}, LogoCase{120, 49, false}));

TEST_F(AboutLogo, WithoutAMediumLogoTheSmallOneIsShown)
{
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    DialogScreen screen(pocket_or_smartphone(), "settings/dialogs.skin");
    const auto about = open(screen);
    EXPECT_EQ(about->logo().picture().get_size(), (vestro::Size{40, 16}));
    EXPECT_TRUE(about->logo().is_visible());
}

TEST_F(AboutLogo, ALogoThatDoesNotLoadHidesTheLogoAndItsButtonOnly)
{
    write_branding("Portal Test\n");
    // The small logo's file exists but holds no picture, and no medium logo is written.
    app_.write("fun/small.png", "not a picture");
    DialogScreen screen(pocket_or_smartphone(), "settings/dialogs.skin");
    const auto about = open(screen);
    EXPECT_FALSE(about->logo().is_visible());
    EXPECT_FALSE(about->logo_button().is_visible());
    // Text, maker's link and both closing buttons stay visible: only the logo and its button
    // depend on the picture.
    for (const char16_t* id : {u"frmProduct", u"btnOstrel", u"btnClose", u"btnExit"})
        EXPECT_TRUE(about->find_control(id)->is_visible()) << platform::utf16_to_utf8(id);
}

TEST_F(AboutLogo, WithoutAPortalFileThePortalIsOstrelAndItsKeysAreLookedUpAllTheSame)
{
    // No portal.txt is written, and Test.lng holds only Test_ keys and Ostrel_URL.
    write_branding("");
    // No translation for "Ostrel_LOGO_S": the key itself names the picture.
    write_logo("Ostrel_LOGO_S", 30, 12);
    DialogScreen screen(pocket_or_smartphone(), "settings/dialogs.skin");
    const auto about = open(screen);
    EXPECT_EQ(about->portal(), u"Ostrel");
    EXPECT_EQ(about->logo().picture().get_size(), (vestro::Size{30, 12}));
}

TEST_F(AboutLogo, APortalFileWithoutThePortalKeyMeansOstrel)
{
    // portal.txt exists but has no "Portal" key, which gives the same fallback as a missing file.
    write_branding("Something else\n");
    DialogScreen screen(pocket_or_smartphone(), "settings/dialogs.skin");
    EXPECT_EQ(open(screen)->portal(), u"Ostrel");
}

TEST_F(AboutLogo, OnTheSmartphoneTheLogoMayShowButItsButtonNever)
{
    if (!vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "Smartphone only";
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    DialogScreen screen("smartphone:176x220", "settings/dialogs.skin");
    const auto about = open(screen);
    EXPECT_TRUE(about->logo().is_visible());
    // The logo itself may appear, but the button that opens the portal's page stays hidden.
    EXPECT_FALSE(about->logo_button().is_visible());
}

TEST_F(AboutLogo, TheLinksOpenThePortalsAndTheMakersPagesInTheBrowser)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "no logo button on the Smartphone";
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
    const auto about = open(screen);
    screen.show(*about);
    // The logo button opens Test_LOGO_URL and btnOstrel opens Ostrel_URL. The file keeps growing,
    // so the second check expects both lines in tap order.
    screen.tap(*about, about->logo_button());
    EXPECT_EQ(opened(1), "https://portal.example/\n");
    screen.tap(*about, *about->find_control(u"btnOstrel"));
    EXPECT_EQ(opened(2), "https://portal.example/\nhttps://maker.example/\n");
    EXPECT_TRUE(platform::is_window_visible(about->window())) << "a link does not close the box";
}

// A browser that starts and then finds nothing to show the page with ("xdg-open" without a
// browser ends with 3), or none at all, is told in a box over the About box, which stays open
// and names the page's address, for a browser of the user's own.
TEST_F(AboutLogo, AMakersPageThatNoProgramShowsIsToldInABox)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the maker's button is a soft key there";
    write_branding("Portal Test\n");
    // Test.lng is rewritten with only the maker's address and the Page_not_opened text; the script
    // now exits 3 without noting anything.
    app_.write("Test.lng", "Ostrel_URL https://maker.example/\nPage_not_opened Not shown.\n");
    folder_.write("browser", "#!/bin/sh\nexit 3\n");
    // The expected box text: the Page_not_opened text, a newline, then the address.
    const std::u16string told = u"Not shown.\nhttps://maker.example/";
    // Two cases: the script that exits 3, and "/none", a path with no program.
    for (const std::string& browser : {folder_.file("browser").string(), std::string("/none")}) {
        SCOPED_TRACE(browser);
        // This override replaces the fixture's opener_ for one pass of the loop only.
        const test_support::ScopedEnvironment opener("MARVENTO_OPENER", browser);
        DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
        const auto about = open(screen);
        screen.show(*about);
        NestedDialogs dialogs(*about, screen, {u"btnOk"});
        screen.tap(*about, *about->find_control(u"btnOstrel"));
        // The browser runs on its own, so messages are pumped at 5 ms for up to about five seconds
        // until a box text arrives.
        for (int i = 0; i < 1000 && dialogs.texts.empty(); ++i) {
            platform::wait_message(5);
            vestro::FormImpl::pump_messages();
        }
        EXPECT_EQ(dialogs.texts, std::vector<std::u16string>{told});
        EXPECT_TRUE(platform::is_window_visible(about->window()));
    }
}

// A double tap on the logo, with no program to show the page, gives one box: the second tap was
// given before the box showed, and the box takes nothing given before it.
TEST_F(AboutLogo, ADoubleTapOnTheLogoGivesOneBox)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "no logo button on the Smartphone";
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    const test_support::ScopedEnvironment opener("MARVENTO_OPENER", "/none");
    DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
    const auto about = open(screen);
    screen.show(*about);
    NestedDialogs dialogs(*about, screen, {u"btnOk", u"btnOk"});
    const vestro::Control& logo = about->logo_button();
    // The centre of the logo button on the screen: window position plus control position plus half
    // its size. A 120 x 48 button at (60, 100) in a window at (0, 26) gives (120, 150).
    const vestro::Point at = about->get_window_position() + logo.position() +
                             vestro::Point{logo.size().x / 2, logo.size().y / 2};
    // Both taps go straight to the display with no pumping between them, so the second is queued
    // before any box exists.
    screen.display().tap(platform::Point{at.x, at.y});
    screen.display().tap(platform::Point{at.x, at.y});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A fixed 200 rounds of about 5 ms each leave time for a second box to appear if one were
    // shown.
    for (int i = 0; i < 200; ++i) {
        platform::wait_message(5);
        vestro::FormImpl::pump_messages();
    }
    EXPECT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(platform::is_window_visible(about->window()));
}

TEST_F(AboutLogo, APageThatIsNoWebLinkIsNeverHandedToTheBrowser)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "no logo button on the Smartphone";
    write_branding("Portal Test\n");
    write_logo("small", 40, 16);
    // The portal's link is a file: address, while the maker's stays a web address.
    app_.write("Test.lng", "Test_LOGO_S small\nTest_LOGO_URL file:///etc/passwd\n"
                           "Ostrel_URL https://maker.example/\n");
    DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
    const auto about = open(screen);
    screen.show(*about);
    screen.tap(*about, about->logo_button());
    screen.tap(*about, *about->find_control(u"btnOstrel"));
    // Only the maker's tap reaches the script; opened(1) waits for that one line, and the file:
    // address must not be in it.
    EXPECT_EQ(opened(1), "https://maker.example/\n");
}

TEST_F(AboutTest, CloseAndExitEachCloseTheAboutBox)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the buttons are soft keys there";
    use_program_folder(stage_folder());
    // Each button gets its own fresh screen and box, since a tap closes the box.
    for (const char16_t* id : {u"btnClose", u"btnExit"}) {
        DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
        dialogs::FormAbout about(nullptr, screen.skin(), u"FormAbout", title);
        screen.show(about);
        bool closed_by_tap = false;
        // LoopSteps carries out the tap while do_modal runs; closed_by_tap records whether the
        // window was hidden right after the tap, not only once do_modal had returned.
        LoopSteps steps(about, [&] {
            screen.tap(about, *about.find_control(id));
            closed_by_tap = !platform::is_window_visible(about.window());
        });
        about.do_modal();
        EXPECT_TRUE(closed_by_tap) << platform::utf16_to_utf8(id);
    }
}

} // namespace
