/*
 * Implements the drawing layer's object and DC bookkeeping: bitmaps, pens and brushes are stored
 * as ObjectRecords and device contexts as DcRecords in the shared gdi() state, found by handle
 * under its recursive mutex. Window and paint DCs take their client origin and visible region from
 * the window system when made; a memory DC's visible region follows the bitmap selected into it. A
 * DC's clip starts as its visible region and the clip calls narrow it, turning DC coordinates into
 * target coordinates by adding the origin. Areas changed through draw_on_dc go to note_drawn, and
 * release_dc reports the DC's drawn rectangle to the display backend after the lock is dropped.
 */
#include "platform/gdi/gdi.h"

#include "platform/gdi/detail/gdi_state.h"
#include "platform/window/detail/window_region.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/input.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace platform {

using detail::DcKind;
using detail::DcRecord;
using detail::gdi;
using detail::ObjectKind;
using detail::ObjectRecord;

namespace {

using GdiLock = std::lock_guard<std::recursive_mutex>;

// The area a surface covers in its own pixel coordinates; it serves as the visible region of
// memory and screen DCs and cuts requested areas to a surface.
Rect surface_bounds(const Surface& surface)
{
    return {0, 0, surface.width(), surface.height()};
}

GdiObject add_bitmap(Surface&& pixels, bool dib_section)
{
    // make_surface returns an empty surface on bad sizes or short memory, so this check turns both
    // into a none handle.
    if (pixels.empty())
        return GdiObject::none;
    ObjectRecord record;
    record.kind = ObjectKind::bitmap;
    record.pixels = std::make_unique<Surface>(std::move(pixels));
    record.dib_section = dib_section;
    // Only the table insertion needs the lock; the record and its pixels are built before it is
    // taken.
    GdiLock hold(gdi().mutex);
    return gdi().add_object(std::move(record));
}

// A new surface, or the empty one when the sizes are bad or memory is short.
Surface make_surface(int width, int height)
{
    // Example: a width of 0, a height of -5, or a side above max_surface_side all give the empty
    // surface without trying to allocate.
    if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side)
        return {};
    // A failed allocation becomes an empty surface rather than an exception leaving the drawing
    // layer.
    try {
        return Surface(width, height);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

GdiObject add_pen_or_brush(ObjectKind kind, ColorRef color)
{
    ObjectRecord record;
    record.kind = kind;
    // Dropping the top byte stores, for example, 0xFFFFFFFF as white 0xFFFFFF.
    record.color = color & 0xFFFFFFu;
    GdiLock hold(gdi().mutex);
    return gdi().add_object(std::move(record));
}

DcHandle add_window_dc(DcKind kind, WindowHandle window, const Rect* paint)
{
    // The window system is asked before the GDI lock is taken; the lock is held only while the
    // record is added.
    const detail::WindowArea area = detail::window_area(window);
    if (!area.exists)
        return DcHandle::none;
    DcRecord record;
    record.kind = kind;
    record.window = window;
    record.origin = area.client_origin;
    record.visible = area.visible;
    // The paint rectangle is in client coordinates and the visible region in screen coordinates,
    // so it is shifted first: paint {0,0,10,10} with client origin (100,50) becomes
    // {100,50,110,60}.
    if (paint)
        record.visible.intersect(offset_rect(*paint, area.client_origin.x, area.client_origin.y));
    record.clip = record.visible;
    GdiLock hold(gdi().mutex);
    return gdi().add_dc(std::move(record));
}

void tell_display_painted(WindowHandle window, const Rect& client_rect)
{
    if (client_rect.empty())
        return;
    DisplayEvents* events;
    {
        // The window is checked and the display pointer copied under the window-system mutex; the
        // callback runs after that mutex is released.
        std::lock_guard<std::mutex> hold(detail::ws().mutex);
        if (!detail::ws().find_local(window))
            return;
        events = detail::ws().display;
    }
    if (events)
        events->window_painted(window, client_rect);
}

GdiObject select_bitmap(DcHandle handle, DcRecord& dc, GdiObject bitmap, ObjectRecord& record)
{
    if (dc.kind != DcKind::memory)
        return GdiObject::none;
    if (dc.bitmap == bitmap)
        return bitmap;
    // A stock bitmap never records a DC, so it can sit in several DCs at once; any other bitmap
    // already held by a DC is refused.
    if (!record.stock && record.selected_in != DcHandle::none)
        return GdiObject::none;
    const GdiObject previous = dc.bitmap;
    // Frees the bitmap being replaced so it can be deleted or selected elsewhere.
    if (ObjectRecord* old = gdi().object(previous, ObjectKind::bitmap))
        old->selected_in = DcHandle::none;
    if (!record.stock)
        record.selected_in = handle;
    dc.bitmap = bitmap;
    // Any clip narrowing from before is dropped: the clip becomes the whole new bitmap.
    dc.visible = ClipRegion(surface_bounds(*record.pixels));
    dc.clip = dc.visible;
    return previous;
}

// Runs `use` on the DC's record under the lock; `fallback` for a bad DC.
template <typename Use>
auto with_dc(DcHandle handle, auto fallback, Use use)
{
    GdiLock hold(gdi().mutex);
    DcRecord* dc = gdi().dc(handle);
    // Both branches of the conditional must share a type, which is why callers pass typed
    // fallbacks such as GdiObject::none or CLR_INVALID.
    return dc ? use(*dc) : fallback;
}

} // namespace

// --- The screen ------------------------------------------------------------------------------

Surface& screen_surface()
{
    GdiLock hold(gdi().mutex);
    return gdi().screen();
}

ScreenLock::ScreenLock()
{
    // Locks the same mutex every drawing call takes, so drawing calls on other threads wait until
    // the destructor unlocks it.
    gdi().mutex.lock();
}
ScreenLock::~ScreenLock()
{
    gdi().mutex.unlock();
}

Surface copy_screen(const Rect* area)
{
    GdiLock hold(gdi().mutex);
    const Surface& screen = gdi().screen();
    // An area wholly off the screen gives an empty part, make_surface then returns an empty
    // surface and the loop copies nothing.
    const Rect part = area ? intersect_rect(*area, surface_bounds(screen)) : surface_bounds(screen);
    Surface copy = make_surface(part.width(), part.height());
    for (int y = 0; y < copy.height(); ++y)
        std::copy_n(screen.row(part.top + y) + part.left, copy.width(), copy.row(y));
    return copy;
}

// --- Bitmaps -------------------------------------------------------------------------------

GdiObject create_dib_section(int width, int height, std::uint32_t** bits)
{
    // Cleared first so a failed call leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    const GdiObject bitmap = add_bitmap(make_surface(width, height), true);
    if (bits && bitmap != GdiObject::none)
        *bits = bitmap_surface(bitmap)->data();
    return bitmap;
}

GdiObject create_compatible_bitmap(DcHandle dc, int width, int height)
{
    {
        GdiLock hold(gdi().mutex);
        // The DC only has to exist; its kind does not change the bitmap, and the lock is released
        // before the allocation.
        if (!gdi().dc(dc))
            return GdiObject::none;
    }
    Surface pixels = make_surface(width, height);
    pixels.fill(detail::opaque_black);
    return add_bitmap(std::move(pixels), false);
}

GdiObject create_bitmap_from_surface(Surface&& pixels)
{
    return add_bitmap(std::move(pixels), true);
}

Surface* bitmap_surface(GdiObject bitmap)
{
    GdiLock hold(gdi().mutex);
    ObjectRecord* record = gdi().object(bitmap, ObjectKind::bitmap);
    return record ? record->pixels.get() : nullptr;
}

bool get_bitmap_info(GdiObject bitmap, BitmapInfo* info)
{
    GdiLock hold(gdi().mutex);
    ObjectRecord* record = gdi().object(bitmap, ObjectKind::bitmap);
    if (!record || !info)
        return false;
    *info =
        BitmapInfo{record->pixels->width(), record->pixels->height(), 32, 1, record->dib_section};
    return true;
}

GdiObject stock_bitmap()
{
    return gdi().stock_bitmap();
}

// --- Pens and brushes ------------------------------------------------------------------------

GdiObject create_pen(ColorRef color)
{
    return add_pen_or_brush(ObjectKind::pen, color);
}
GdiObject create_solid_brush(ColorRef color)
{
    return add_pen_or_brush(ObjectKind::brush, color);
}

bool delete_object(GdiObject object)
{
    GdiLock hold(gdi().mutex);
    ObjectRecord* record = gdi().object(object);
    // A stock object or one still selected into a DC stays; in_use is checked under the same lock
    // as the removal.
    if (!record || record->stock || gdi().in_use(object))
        return false;
    gdi().remove_object(object);
    return true;
}

// --- Device contexts -----------------------------------------------------------------------

DcHandle get_dc(WindowHandle window)
{
    if (window != 0)
        return add_window_dc(DcKind::window, window, nullptr);
    GdiLock hold(gdi().mutex);
    DcRecord record;
    record.kind = DcKind::screen;
    record.visible = ClipRegion(surface_bounds(gdi().screen()));
    record.clip = record.visible;
    return gdi().add_dc(std::move(record));
}

bool release_dc(WindowHandle window, DcHandle dc)
{
    Rect drawn;
    {
        GdiLock hold(gdi().mutex);
        DcRecord* record = gdi().dc(dc);
        if (!record || record->window != window)
            return false;
        if (record->kind != DcKind::window && record->kind != DcKind::screen)
            return false;
        // The drawn area is copied out before the record is removed, and the display is told only
        // after the GDI lock is released.
        drawn = record->drawn;
        gdi().remove_dc(dc);
    }
    if (window != 0)
        tell_display_painted(window, drawn);
    return true;
}

DcHandle begin_paint_dc(WindowHandle window, PaintInfo* info)
{
    // begin_paint runs even for a missing window, so `info` is filled although the DC is none.
    const PaintInfo paint = begin_paint(window);
    if (info)
        *info = paint;
    return add_window_dc(DcKind::paint, window, &paint.paint);
}

void end_paint_dc(WindowHandle window, const PaintInfo& info, DcHandle dc)
{
    {
        GdiLock hold(gdi().mutex);
        DcRecord* record = gdi().dc(dc);
        // A DC of another kind or window is left alone, yet end_paint is still called for the
        // window.
        if (record && record->kind == DcKind::paint && record->window == window)
            gdi().remove_dc(dc);
    }
    end_paint(window, info);
}

DcHandle create_compatible_dc(DcHandle reference)
{
    GdiLock hold(gdi().mutex);
    // `reference` is only checked to exist; none is accepted as the screen.
    if (reference != DcHandle::none && !gdi().dc(reference))
        return DcHandle::none;
    DcRecord record;
    record.kind = DcKind::memory;
    // A 1x1 visible region, the size of the stock bitmap a new memory DC holds.
    record.visible = ClipRegion(Rect{0, 0, 1, 1});
    record.clip = record.visible;
    return gdi().add_dc(std::move(record));
}

bool delete_dc(DcHandle dc)
{
    GdiLock hold(gdi().mutex);
    DcRecord* record = gdi().dc(dc);
    // Window and screen DCs are refused here; they are given back through release_dc.
    if (!record || record->kind != DcKind::memory)
        return false;
    gdi().remove_dc(dc);
    return true;
}

GdiObject select_object(DcHandle dc, GdiObject object)
{
    GdiLock hold(gdi().mutex);
    DcRecord* record = gdi().dc(dc);
    // Looked up without a kind, so the switch below decides how the object is selected.
    ObjectRecord* selected = gdi().object(object);
    if (!record || !selected)
        return GdiObject::none;
    GdiObject previous = GdiObject::none;
    switch (selected->kind) {
    case ObjectKind::bitmap:
        return select_bitmap(dc, *record, object, *selected);
    case ObjectKind::pen:
        previous = record->pen;
        record->pen = object;
        break;
    case ObjectKind::brush:
        previous = record->brush;
        record->brush = object;
        break;
    }
    return previous;
}

GdiObject current_bitmap(DcHandle dc)
{
    return with_dc(dc, GdiObject::none, [](DcRecord& d) { return d.bitmap; });
}
GdiObject current_pen(DcHandle dc)
{
    return with_dc(dc, GdiObject::none, [](DcRecord& d) { return d.pen; });
}
GdiObject current_brush(DcHandle dc)
{
    return with_dc(dc, GdiObject::none, [](DcRecord& d) { return d.brush; });
}

FontHandle select_font(DcHandle dc, FontHandle font)
{
    // The font handle is stored without any check.
    return with_dc(dc, FontHandle::none, [&](DcRecord& d) { return std::exchange(d.font, font); });
}

ColorRef set_text_color(DcHandle dc, ColorRef color)
{
    return with_dc(dc, CLR_INVALID,
                   [&](DcRecord& d) { return std::exchange(d.text_color, color & 0xFFFFFFu); });
}

ColorRef set_bk_color(DcHandle dc, ColorRef color)
{
    return with_dc(dc, CLR_INVALID,
                   [&](DcRecord& d) { return std::exchange(d.bk_color, color & 0xFFFFFFu); });
}

int set_bk_mode(DcHandle dc, int mode)
{
    // The mode is checked before the DC, so a bad mode returns 0 even on a good DC.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return with_dc(dc, 0, [&](DcRecord& d) { return std::exchange(d.bk_mode, mode); });
}

ColorRef get_text_color(DcHandle dc)
{
    return with_dc(dc, CLR_INVALID, [](DcRecord& d) { return d.text_color; });
}

int get_bk_mode(DcHandle dc)
{
    return with_dc(dc, 0, [](DcRecord& d) { return d.bk_mode; });
}

int get_device_caps(DcHandle dc, int index)
{
    GdiLock hold(gdi().mutex);
    const detail::RasterTarget target = gdi().target(dc);
    if (!target.dc)
        return 0;
    switch (index) {
    case HORZRES:
        return target.surface ? target.surface->width() : 0;
    case VERTRES:
        return target.surface ? target.surface->height() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

// --- Clipping --------------------------------------------------------------------------------

int select_clip_rgn(DcHandle dc, const std::vector<Rect>* rects)
{
    GdiLock hold(gdi().mutex);
    DcRecord* record = gdi().dc(dc);
    if (!record)
        return REGION_ERROR;
    // Starting again from the visible region makes each call replace the previous clip; a non-null
    // empty vector unites nothing and gives an empty clip.
    record->clip = record->visible;
    if (rects) {
        ClipRegion wanted;
        for (const Rect& r : *rects)
            wanted.unite(offset_rect(r, record->origin.x, record->origin.y));
        record->clip.intersect(wanted);
    }
    return record->clip.kind();
}

int intersect_clip_rect(DcHandle dc, const Rect& rect)
{
    GdiLock hold(gdi().mutex);
    DcRecord* record = gdi().dc(dc);
    if (!record)
        return REGION_ERROR;
    // Only narrows; select_clip_rgn is the way to widen the clip again.
    record->clip.intersect(offset_rect(rect, record->origin.x, record->origin.y));
    return record->clip.kind();
}

int get_clip_box(DcHandle dc, Rect* box)
{
    GdiLock hold(gdi().mutex);
    DcRecord* record = gdi().dc(dc);
    if (!record)
        return REGION_ERROR;
    if (box) {
        const Rect bounds = record->clip.bounds();
        *box = bounds.empty() ? Rect{} : offset_rect(bounds, -record->origin.x, -record->origin.y);
    }
    return record->clip.kind();
}

// --- For other renderers ---------------------------------------------------------------------

bool draw_on_dc(DcHandle dc, const std::function<Rect(const DcTarget&)>& draw)
{
    GdiLock hold(gdi().mutex);
    const detail::RasterTarget target = gdi().target(dc);
    if (!target.dc || !draw)
        return false;
    DcRecord& record = *target.dc;
    DcTarget view;
    view.surface = target.surface;
    view.origin = record.origin;
    if (target.surface) {
        ClipRegion clip = record.clip;
        // Cut to the surface so the renderer never gets rectangles outside its pixels.
        clip.intersect(surface_bounds(*target.surface));
        view.clip = clip.rects();
    }
    view.text_color = record.text_color;
    view.bk_color = record.bk_color;
    view.bk_mode = record.bk_mode;
    view.font = record.font;
    // `draw` answers in DC coordinates; adding the origin puts the area in target coordinates like
    // the clip rectangles.
    const Rect changed = offset_rect(draw(view), record.origin.x, record.origin.y);
    for (const Rect& r : view.clip)
        detail::GdiState::note_drawn(record, intersect_rect(r, changed));
    return true;
}

} // namespace platform
