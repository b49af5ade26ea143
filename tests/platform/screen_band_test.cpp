// The shell's screen bands and the work area they leave.

#include <gtest/gtest.h>

#include "platform/window/screen_band.h"
#include "platform/window/window.h"

using namespace platform;

namespace {

class ScreenBandTest : public ::testing::Test {
protected:
    void SetUp() override { set_screen_size(240, 320); }
    void TearDown() override { set_screen_size(240, 320); }
};

TEST_F(ScreenBandTest, BandsOfOneEdgeLieOverOneAnotherAndLeaveTheWorkAreaBetweenTheEdges)
{
    ScreenBand title(ScreenEdge::top, 26);
    ScreenBand menu(ScreenEdge::bottom, 26);
    ScreenBand dialog_menu(ScreenEdge::bottom, 26);
    ScreenBand panel(ScreenEdge::bottom, 80);
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 240}));
    EXPECT_EQ(title.rect(), (Rect{0, 0, 240, 26}));
    EXPECT_EQ(menu.rect(), (Rect{0, 294, 240, 320}));
    EXPECT_EQ(dialog_menu.rect(), (Rect{0, 294, 240, 320}));
    EXPECT_EQ(panel.rect(), (Rect{0, 240, 240, 320}));
    EXPECT_EQ(screen_bands_height(ScreenEdge::bottom), 80) << "the highest band's room";

    panel.set_height(0);
    EXPECT_EQ(panel.rect(), Rect{});
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 294})) << "the two bars take one band";
    menu.set_height(0);
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 294}));
    title.set_height(0);
    EXPECT_EQ(get_work_area(), (Rect{0, 0, 240, 294}));
}

TEST_F(ScreenBandTest, ReleasingABandGivesBackTheRoomNoOtherBandTakes)
{
    ScreenBand lower(ScreenEdge::top, 10);
    {
        ScreenBand higher(ScreenEdge::top, 20);
        EXPECT_EQ(higher.rect(), (Rect{0, 0, 240, 20}));
        ScreenBand moved = std::move(higher);
        EXPECT_EQ(moved.rect(), (Rect{0, 0, 240, 20}));
        EXPECT_EQ(get_work_area(), (Rect{0, 20, 240, 320}));
    }
    EXPECT_EQ(get_work_area(), (Rect{0, 10, 240, 320}));
    EXPECT_EQ(lower.rect(), (Rect{0, 0, 240, 10}));
}

TEST_F(ScreenBandTest, ANewScreenSizeKeepsTheBandsOutOfTheWorkArea)
{
    ScreenBand title(ScreenEdge::top, 52);
    set_screen_size(480, 640);
    EXPECT_EQ(get_work_area(), (Rect{0, 52, 480, 640}));
    EXPECT_EQ(title.rect(), (Rect{0, 0, 480, 52}));
}

TEST_F(ScreenBandTest, BandsHigherThanTheScreenLeaveAnEmptyWorkArea)
{
    ScreenBand top(ScreenEdge::top, 200);
    ScreenBand bottom(ScreenEdge::bottom, 200);
    EXPECT_TRUE(get_work_area().empty());
    EXPECT_GE(get_work_area().height(), 0);
}

struct HeightCase {
    Edition edition;
    int width;
    int height;
};

// A Smartphone width the table does not list takes the height of the nearest listed width
// below it, and one below the narrowest the narrowest's: every screen keeps its bands.
TEST(ShellBandHeight, FollowsTheEditionAndTheScreenWidth)
{
    const HeightCase cases[] = {
        {Edition::smartphone, 176, 20}, {Edition::smartphone, 240, 27},
        {Edition::smartphone, 352, 40}, {Edition::smartphone, 480, 54},
        {Edition::smartphone, 120, 20}, {Edition::smartphone, 200, 20},
        {Edition::smartphone, 320, 27}, {Edition::smartphone, 351, 27},
        {Edition::smartphone, 440, 40}, {Edition::smartphone, 640, 54},
        {Edition::pocket_pc, 240, 26},  {Edition::pocket_pc, 479, 26},
        {Edition::pocket_pc, 480, 52},  {Edition::pocket_pc, 640, 52},
    };
    for (const HeightCase& c : cases) {
        DeviceProfile profile;
        profile.edition = c.edition;
        profile.screen_width = c.width;
        EXPECT_EQ(shell_band_height(profile), c.height) << c.width;
    }
}

} // namespace
