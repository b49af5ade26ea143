/*
 * Checks os::HDCSelector, which makes a memory context compatible with the one it is given and
 * selects a bitmap into it. When the scope ends the context is gone, and the same bitmap can be
 * selected again. A null bitmap makes no context, and a bitmap that is unknown or already selected
 * elsewhere ends the process with exit code 3.
 */
#include "base/os/hdc_selector.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(HDCSelectorTest, WithoutABitmapNoContextIsMadeAndNothingIsUndone)
{
    const GdiObject bitmap = create_dib_section(2, 2);
    const DcHandle owner = create_compatible_dc(DcHandle::none);
    // Owner keeps the bitmap selected, so any select or release made by the empty selector would
    // show in current_bitmap.
    ASSERT_NE(select_object(owner, bitmap), GdiObject::none);
    {
        const os::HDCSelector selector(DcHandle::none, GdiObject::none);
        EXPECT_EQ(selector.memory_dc(), DcHandle::none);
    }
    EXPECT_EQ(current_bitmap(owner), bitmap); // the empty selector's end touched nothing
    delete_dc(owner);
    delete_object(bitmap);
}

TEST(HDCSelectorTest, DrawsIntoTheBitmapAndFreesItWhenTheScopeEnds)
{
    const GdiObject bitmap = create_dib_section(2, 2);
    const DcHandle screen = get_dc(0);
    DcHandle used;
    {
        const os::HDCSelector selector(screen, bitmap);
        used = selector.memory_dc();
        ASSERT_NE(used, DcHandle::none);
        EXPECT_EQ(current_bitmap(used), bitmap);
        // set_pixel returns the colour it set; in the line below the surface holds rgb(1,2,3) as
        // 0x00010203.
        EXPECT_EQ(set_pixel(used, 1, 1, rgb(1, 2, 3)), rgb(1, 2, 3));
    }
    EXPECT_EQ(bitmap_surface(bitmap)->pixel(1, 1), 0x00010203u);
    EXPECT_EQ(current_bitmap(used), GdiObject::none); // the context is gone
    {
        const os::HDCSelector again(screen, bitmap);
        EXPECT_EQ(current_bitmap(again.memory_dc()), bitmap);
    }
    EXPECT_TRUE(delete_object(bitmap));
    release_dc(0, screen);
}

TEST(HDCSelectorDeathTest, ABitmapAlreadySelectedEndsTheProcess)
{
    const GdiObject bitmap = create_dib_section(2, 2);
    // first keeps the bitmap selected for the whole test, so selecting it again in the child
    // fails.
    const os::HDCSelector first(DcHandle::none, bitmap);
    EXPECT_EXIT(os::HDCSelector(DcHandle::none, bitmap), ::testing::ExitedWithCode(3),
                "HDCSelector::HDCSelector: Failed to select bitmap into context");
}

TEST(HDCSelectorDeathTest, AnUnknownBitmapEndsTheProcess)
{
    EXPECT_EXIT(os::HDCSelector(DcHandle::none, GdiObject(987654)), ::testing::ExitedWithCode(3),
                "Failed to select bitmap into context");
}

} // namespace
