/*
 * Holds every drawing object and DC in maps keyed by handles counted up from 1, together with the
 * screen surface. The constructor registers the stock bitmap, pen and brush first; add_dc then
 * selects these into each new DC, so a fresh DC always has selections that resolve. target() turns
 * a DC into the pixels it draws on: the shared screen for every kind but memory, and the selected
 * bitmap's surface for memory DCs.
 */
#include "platform/gdi/detail/gdi_state.h"

#include <algorithm>

namespace platform::detail {
namespace {

ObjectRecord stock_record(ObjectKind kind, ColorRef color)
{
    ObjectRecord record;
    record.kind = kind;
    record.stock = true;
    record.color = color;
    // Only bitmaps get pixels; the stock bitmap is a single opaque black pixel.
    if (kind == ObjectKind::bitmap) {
        record.pixels = std::make_unique<Surface>(1, 1);
        record.pixels->fill(opaque_black);
    }
    return record;
}

Rect union_rect(const Rect& a, const Rect& b)
{
    // An empty side contributes nothing, so the first drawn area is taken as it is rather than
    // stretched to the empty rectangle's corner.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

// This relies on objects_ and next_object_ being declared before the stock handles, so that both
// are built when add_object runs here; the bitmap, pen and brush receive handles 1, 2 and 3.
GdiState::GdiState()
    : stock_bitmap_(add_object(stock_record(ObjectKind::bitmap, 0))),
      stock_pen_(add_object(stock_record(ObjectKind::pen, rgb(0, 0, 0)))),
      stock_brush_(add_object(stock_record(ObjectKind::brush, rgb(255, 255, 255))))
{}

GdiState& gdi()
{
    // Never destroyed: display threads and exit handlers may still draw while statics go away.
    static GdiState* state = new GdiState;
    return *state;
}

ObjectRecord* GdiState::object(GdiObject handle)
{
    auto it = objects_.find(std::uint32_t(handle));
    return it == objects_.end() ? nullptr : &it->second;
}

ObjectRecord* GdiState::object(GdiObject handle, ObjectKind kind)
{
    ObjectRecord* record = object(handle);
    return record && record->kind == kind ? record : nullptr;
}

DcRecord* GdiState::dc(DcHandle handle)
{
    auto it = dcs_.find(std::uint32_t(handle));
    return it == dcs_.end() ? nullptr : &it->second;
}

GdiObject GdiState::add_object(ObjectRecord record)
{
    // Handles only count up; removing an object never returns its handle to use.
    const std::uint32_t handle = next_object_++;
    objects_.emplace(handle, std::move(record));
    return GdiObject(handle);
}

DcHandle GdiState::add_dc(DcRecord record)
{
    // Any pen or brush in the passed record is replaced by the stock ones; only memory DCs get a
    // bitmap, since the other kinds draw on the screen.
    record.pen = stock_pen_;
    record.brush = stock_brush_;
    if (record.kind == DcKind::memory)
        record.bitmap = stock_bitmap_;
    const std::uint32_t handle = next_dc_++;
    dcs_.emplace(handle, std::move(record));
    return DcHandle(handle);
}

void GdiState::remove_dc(DcHandle handle)
{
    DcRecord* record = dc(handle);
    if (!record)
        return;
    // The bitmap's back-reference is cleared only when it names this DC.
    if (ObjectRecord* bitmap = object(record->bitmap, ObjectKind::bitmap))
        if (bitmap->selected_in == handle)
            bitmap->selected_in = DcHandle::none;
    dcs_.erase(std::uint32_t(handle));
}

bool GdiState::in_use(GdiObject handle) const
{
    return std::any_of(dcs_.begin(), dcs_.end(), [&](const auto& entry) {
        const DcRecord& d = entry.second;
        // Only bitmap, pen and brush selections are checked; fonts are not.
        return d.bitmap == handle || d.pen == handle || d.brush == handle;
    });
}

Surface& GdiState::screen()
{
    const Point size = get_screen_size();
    // A size change replaces the surface and clears it to opaque black, so the earlier screen
    // contents are lost.
    if (screen_.width() != size.x || screen_.height() != size.y) {
        screen_ = Surface(size.x, size.y);
        screen_.fill(opaque_black);
    }
    return screen_;
}

RasterTarget GdiState::target(DcHandle handle)
{
    RasterTarget t;
    t.dc = dc(handle);
    if (!t.dc)
        return t;
    if (t.dc->kind != DcKind::memory) {
        t.surface = &screen();
        return t;
    }
    // A memory DC whose bitmap record is gone or is not a bitmap yields no surface.
    if (ObjectRecord* bitmap = object(t.dc->bitmap, ObjectKind::bitmap)) {
        t.surface = bitmap->pixels.get();
        t.carries_alpha = bitmap->dib_section;
    }
    return t;
}

void GdiState::note_drawn(DcRecord& dc, const Rect& surface_rect)
{
    if (surface_rect.empty())
        return;
    // Subtracting the origin turns surface coordinates into DC coordinates: origin (10, 20) and
    // the surface rect {15,25,30,40} give {5,5,20,20}.
    dc.drawn = union_rect(dc.drawn, offset_rect(surface_rect, -dc.origin.x, -dc.origin.y));
}

} // namespace platform::detail
