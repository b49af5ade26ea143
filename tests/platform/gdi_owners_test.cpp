/*
 * Tests the scoped owners of DCs and GDI objects: WindowDc, PaintDc, MemoryDc, SelectedObject and
 * GdiOwner. After each scope the test checks whether a handle still exists by querying it: a DC
 * through its clip box, a bitmap through its info. A PaintRecorder installed with
 * set_display_events collects the rectangles reported when window painting ends, so the tests can
 * see that a release happens once and covers only what was drawn.
 */
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/memory_dc.h"
#include "platform/gdi/paint_dc.h"
#include "platform/gdi/selected_object.h"
#include "platform/gdi/window_dc.h"

#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace platform;

namespace {

// A DC that was freed is unknown to every call.
bool dc_exists(DcHandle dc)
{
    // A freed or unknown DC makes get_clip_box return REGION_ERROR.
    return get_clip_box(dc, nullptr) != REGION_ERROR;
}

bool bitmap_exists(GdiObject bitmap)
{
    BitmapInfo info;
    return get_bitmap_info(bitmap, &info);
}

LResult plain_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    return default_window_proc(h, m, w, l);
}

class PaintRecorder : public DisplayEvents {
public:
    void window_painted(WindowHandle, const Rect& client_rect) override
    {
        painted.push_back(client_rect);
    }
    std::vector<Rect> painted;
};

class WindowOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_screen_size(240, 320);
        register_class(WindowClass{u"GdiOwnersTest", plain_proc, 0, 0});
        CreateInfo info;
        info.class_name = u"GdiOwnersTest";
        info.style = WS_VISIBLE | WS_POPUP;
        info.width = 50;
        info.height = 40;
        window_ = create_window(info);
        ASSERT_NE(window_, 0u);
        PaintInfo initial;
        // A full paint after creation clears the window's initial update area, so the recorder
        // installed next sees only what each test paints.
        end_paint_dc(window_, initial, begin_paint_dc(window_, &initial));
        set_display_events(&recorder_);
    }
    void TearDown() override
    {
        set_display_events(nullptr);
        destroy_window(window_);
        Message m;
        while (peek_message(m)) {
        }
    }

    WindowHandle window_ = 0;
    PaintRecorder recorder_;
};

TEST_F(WindowOwnersTest, WindowDcIsReleasedOnceWhenItsLastOwnerEnds)
{
    DcHandle seen;
    {
        WindowDc first(window_);
        ASSERT_TRUE(first);
        seen = first.get();
        // One pixel at (1, 1) is drawn, so the area reported on release is {1, 1, 2, 2}.
        EXPECT_NE(set_pixel(seen, 1, 1, rgb(9, 9, 9)), CLR_INVALID);
        WindowDc second = std::move(first);
        // A moved-from WindowDc is empty and will not release the DC a second time.
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), seen);
        EXPECT_TRUE(dc_exists(seen));
        // Nothing is reported while any owner still holds the DC.
        EXPECT_TRUE(recorder_.painted.empty());
    }
    // The DC is released once, when second ends, and reported exactly once.
    EXPECT_FALSE(dc_exists(seen));
    ASSERT_EQ(recorder_.painted.size(), 1u);
    EXPECT_EQ(recorder_.painted[0], (Rect{1, 1, 2, 2}));

    EXPECT_FALSE(WindowDc(WindowHandle(777777)));
    // Window 0 gives the screen DC, whose width is the 240 set in SetUp.
    const WindowDc screen(0);
    EXPECT_EQ(get_device_caps(screen.get(), HORZRES), 240);
}

TEST_F(WindowOwnersTest, PaintDcTakesTheUpdateAreaAndEndsThePaintOnce)
{
    const Rect area{5, 6, 15, 16};
    invalidate_rect(window_, &area, false);
    DcHandle seen;
    {
        PaintDc moved(window_);
        const PaintDc paint = std::move(moved);
        seen = paint.get();
        // The paint area and the clip box both equal the invalidated rectangle.
        EXPECT_EQ(paint.info().paint, area);
        Rect box;
        EXPECT_EQ(get_clip_box(seen, &box), SIMPLEREGION);
        EXPECT_EQ(box, area);
    }
    EXPECT_FALSE(dc_exists(seen));
    ASSERT_EQ(recorder_.painted.size(), 1u);
    EXPECT_EQ(recorder_.painted[0], area);
    // Ending the paint validated the window, so a new paint has an empty area.
    EXPECT_TRUE(PaintDc(window_).info().paint.empty()); // the window was left valid
}

TEST(GdiOwnersTest, SelectedBitmapCannotBeDeletedUntilItsScopeEnds)
{
    GdiOwner bitmap(create_dib_section(4, 4));
    ASSERT_TRUE(bitmap);
    DcHandle seen;
    {
        const MemoryDc dc(DcHandle::none);
        seen = dc.get();
        ASSERT_TRUE(dc);
        {
            const SelectedObject selection(dc.get(), bitmap.get());
            EXPECT_TRUE(selection);
            EXPECT_EQ(current_bitmap(dc.get()), bitmap.get());
            // A bitmap selected into a DC cannot be deleted.
            EXPECT_FALSE(delete_object(bitmap.get()));

            // A bitmap is in one DC at a time: a second selection is refused and undoes nothing.
            const MemoryDc other(DcHandle::none);
            EXPECT_FALSE(SelectedObject(other.get(), bitmap.get()));
            EXPECT_EQ(current_bitmap(dc.get()), bitmap.get());
        }
        // Ending the selection puts the DC's stock bitmap back.
        EXPECT_EQ(current_bitmap(dc.get()), stock_bitmap());
    }
    EXPECT_FALSE(dc_exists(seen));
    const GdiObject handle = bitmap.get();
    bitmap.reset();
    EXPECT_FALSE(bitmap);
    // reset() deletes the bitmap it held once no DC holds it any more.
    EXPECT_FALSE(bitmap_exists(handle));
}

TEST(GdiOwnersTest, PenAndBrushScopesRestoreWhatTheDcHeld)
{
    const MemoryDc dc(DcHandle::none);
    const GdiObject stock_pen = current_pen(dc.get());
    const GdiObject stock_brush = current_brush(dc.get());
    const GdiOwner pen(create_pen(rgb(1, 2, 3)));
    const GdiOwner brush(create_solid_brush(rgb(4, 5, 6)));
    {
        const SelectedObject with_pen(dc.get(), pen.get());
        const SelectedObject with_brush(dc.get(), brush.get());
        EXPECT_EQ(current_pen(dc.get()), pen.get());
        EXPECT_EQ(current_brush(dc.get()), brush.get());
    }
    // Both selections are undone in reverse order, giving back the stock pen and brush.
    EXPECT_EQ(current_pen(dc.get()), stock_pen);
    EXPECT_EQ(current_brush(dc.get()), stock_brush);
    // Selecting GdiObject::none fails.
    EXPECT_FALSE(SelectedObject(dc.get(), GdiObject::none));
}

TEST(GdiOwnersTest, OwnershipMovesReleasesAndResetsWithoutLeaksOrDoubleDeletes)
{
    const GdiObject first = create_pen(rgb(1, 1, 1));
    const GdiObject second = create_pen(rgb(2, 2, 2));
    GdiOwner a(first);
    GdiOwner b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);

    GdiOwner c(second);
    c = std::move(b); // `second` goes, `first` moves on
    // second was already deleted by the assignment, so deleting it again fails.
    EXPECT_FALSE(delete_object(second));
    EXPECT_EQ(c.get(), first);

    c.reset(c.get()); // taking the object it holds keeps it
    EXPECT_EQ(c.get(), first);

    const GdiObject released = c.release();
    EXPECT_FALSE(c);
    EXPECT_TRUE(delete_object(released)); // still there: release gave it up undeleted

    GdiOwner d(create_dib_section(2, 2));
    const GdiObject old = d.get();
    d.reset(create_dib_section(3, 3));
    // reset with a new object deletes the old one.
    EXPECT_FALSE(bitmap_exists(old));
    EXPECT_TRUE(bitmap_exists(d.get()));

    MemoryDc m1(DcHandle::none);
    MemoryDc m2(DcHandle::none);
    const DcHandle replaced = m2.get();
    m2 = std::move(m1);
    // Move assignment frees the DC that m2 held before it takes m1's.
    EXPECT_FALSE(dc_exists(replaced));
    EXPECT_TRUE(dc_exists(m2.get()));
    EXPECT_FALSE(m1);
}

} // namespace
