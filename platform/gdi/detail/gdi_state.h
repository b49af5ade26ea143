#pragma once

// Internal state of the drawing layer: the objects, the DCs and the screen, under one lock.

#include "platform/gdi/detail/clip_region.h"
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace platform::detail {

enum class ObjectKind { bitmap, pen, brush };

struct ObjectRecord {
    ObjectKind kind = ObjectKind::bitmap;
    std::unique_ptr<Surface> pixels; // bitmaps
    bool dib_section = false;        // copies carry the source's alpha into it
    bool stock = false;              // never deleted, selectable into any number of DCs
    ColorRef color = 0;              // pens and brushes
    DcHandle selected_in = DcHandle::none;
};

enum class DcKind { screen, window, paint, memory };

struct DcRecord {
    DcKind kind = DcKind::memory;
    WindowHandle window = 0;
    Point origin;       // where the DC's (0, 0) lies on its surface
    ClipRegion visible; // surface coordinates: what the DC may ever touch
    ClipRegion clip;    // surface coordinates: `visible` as narrowed by the clip calls
    GdiObject bitmap = GdiObject::none;
    GdiObject pen = GdiObject::none;
    GdiObject brush = GdiObject::none;
    FontHandle font = FontHandle::none;
    ColorRef text_color = 0;
    ColorRef bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    Rect drawn; // DC coordinates: the union of what was drawn
};

// A DC's pixels as a drawing operation sees them.
struct RasterTarget {
    Surface* surface = nullptr;
    bool carries_alpha = false;
    DcRecord* dc = nullptr;
};

class GdiState {
public:
    GdiState();

    std::recursive_mutex mutex;

    // --- Everything below requires `mutex` held. ---
    ObjectRecord* object(GdiObject handle);
    ObjectRecord* object(GdiObject handle, ObjectKind kind);
    DcRecord* dc(DcHandle handle);
    GdiObject add_object(ObjectRecord record);
    DcHandle add_dc(DcRecord record);
    void remove_object(GdiObject handle) { objects_.erase(std::uint32_t(handle)); }
    void remove_dc(DcHandle handle);
    // True when a DC holds the object selected.
    bool in_use(GdiObject handle) const;

    // The screen, made anew when the window system's screen size changed.
    Surface& screen();
    // The pixels a DC draws on; no surface for bad handles.
    RasterTarget target(DcHandle handle);
    // Adds a drawn area (surface coordinates) to a DC's record.
    static void note_drawn(DcRecord& dc, const Rect& surface_rect);

    GdiObject stock_bitmap() const { return stock_bitmap_; }
    GdiObject stock_pen() const { return stock_pen_; }
    GdiObject stock_brush() const { return stock_brush_; }

private:
    std::map<std::uint32_t, ObjectRecord> objects_;
    std::map<std::uint32_t, DcRecord> dcs_;
    std::uint32_t next_object_ = 1;
    std::uint32_t next_dc_ = 1;
    Surface screen_;
    GdiObject stock_bitmap_;
    GdiObject stock_pen_;
    GdiObject stock_brush_;
};

GdiState& gdi();

// 0x00RRGGBB colour bits of a pixel from a ColorRef, and back.
constexpr std::uint32_t pixel_rgb(ColorRef c)
{
    return std::uint32_t(colorref_red(c)) << 16 | std::uint32_t(colorref_green(c)) << 8 |
           colorref_blue(c);
}
constexpr ColorRef colorref_of(std::uint32_t pixel)
{
    return rgb(red_of(pixel), green_of(pixel), blue_of(pixel));
}

inline constexpr std::uint32_t opaque_black = 0xFF000000u;

} // namespace platform::detail
