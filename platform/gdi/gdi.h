#pragma once

// The drawing layer: bitmaps, device contexts (DCs) and the operations the program draws with,
// all over 32-bit BGRA surfaces (surface.h).
//
// Handles are small integers, 0 meaning none; an unknown or deleted handle makes a call do
// nothing and report failure. Every operation clips to its target surface and to the DC's clip
// before it touches a pixel, and computes in 64 bits, so huge or negative sizes and
// coordinates are safe. The calls may be made from any thread (one lock guards the objects and
// the screen for the length of each call); the program draws from its UI thread.
//
// Colours of the drawing calls are ColorRef numbers 0x00BBGGRR. Colour operations (fills,
// pens, pixels, SRCPAINT, SRCAND) change red, green and blue and keep the destination's alpha
// byte. A plain copy (SRCCOPY) also keeps it, except into a DIB section (`create_dib_section`,
// `create_bitmap_from_surface`), which receives the source pixels' four bytes as they are, so
// that alpha can be carried between 32-bit surfaces.
//
// Coordinates of a DC are its own: a memory DC's are those of its bitmap, a window DC's those
// of the window's client area, the screen DC's those of the screen. A DC's clip is a set of
// rectangles: the visible part of its target (the bitmap, or for a window the part of its
// client area on the screen that no visible window above it, no visible child and no parent's
// edge hides, worked out when the DC is made) intersected with what `intersect_clip_rect`
// narrowed it to.

#include "platform/gdi/surface.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

enum class DcHandle : std::uint32_t { none = 0 };
// A bitmap, pen or brush.
enum class GdiObject : std::uint32_t { none = 0 };
// A font selected into a DC. The fonts layer gives these numbers their meaning; a DC only
// carries the one selected (none when no font was selected).
enum class FontHandle : std::uint32_t { none = 0 };

// 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef CLR_INVALID = 0xFFFFFFFFu;

constexpr ColorRef rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColorRef(red) | ColorRef(green) << 8 | ColorRef(blue) << 16;
}
constexpr std::uint8_t colorref_red(ColorRef c)
{
    return std::uint8_t(c);
}
constexpr std::uint8_t colorref_green(ColorRef c)
{
    return std::uint8_t(c >> 8);
}
constexpr std::uint8_t colorref_blue(ColorRef c)
{
    return std::uint8_t(c >> 16);
}

// Raster operations of bit_blt and stretch_blt.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020u;  // destination = source
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086u; // destination |= source
inline constexpr std::uint32_t SRCAND = 0x008800C6u;   // destination &= source

// Background modes of text drawing.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Results of the clip calls.
inline constexpr int REGION_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Questions of get_device_caps.
inline constexpr int HORZRES = 8;     // width in pixels
inline constexpr int VERTRES = 10;    // height in pixels
inline constexpr int BITSPIXEL = 12;  // 32
inline constexpr int PLANES = 14;     // 1
inline constexpr int LOGPIXELSX = 88; // 96
inline constexpr int LOGPIXELSY = 90; // 96

// --- The screen ------------------------------------------------------------------------------

// The screen's pixels, of the window system's screen size (`get_screen_size`; set it from the
// device profile). When that size changed since the last call the surface is made anew, opaque
// black. Display backends read it to present; hold a `ScreenLock` while touching it, since
// drawing through window DCs writes it from the UI thread.
Surface& screen_surface();

// Holds the drawing lock: no drawing call runs while it lives. Never make drawing calls
// (this header) while holding it.
class ScreenLock {
public:
    ScreenLock();
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
};

// A copy of a part of the screen (the whole screen when `area` is null), cut to the screen.
Surface copy_screen(const Rect* area = nullptr);

// --- Bitmaps -------------------------------------------------------------------------------

// A 32-bit top-down DIB section, every byte 0. `bits` (when given) receives its first row;
// the pixels stay where they are until the bitmap is deleted. None when a side is 0 or less
// or above max_surface_side.
GdiObject create_dib_section(int width, int height, std::uint32_t** bits = nullptr);
// A bitmap for drawing with `dc` (32-bit here too), opaque black. None on bad sizes or a bad
// DC.
GdiObject create_compatible_bitmap(DcHandle dc, int width, int height);
// A DIB section that takes over a decoded picture's pixels. None for an empty surface.
GdiObject create_bitmap_from_surface(Surface&& pixels);

// The pixels of a bitmap for direct reads and writes (none for other handles). Valid until the
// bitmap is deleted. Do not write a bitmap's pixels while a drawing call may use it from
// another thread.
Surface* bitmap_surface(GdiObject bitmap);

struct BitmapInfo {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 32;
    int planes = 1;
    bool dib_section = false;
};
// False for handles that are not bitmaps.
bool get_bitmap_info(GdiObject bitmap, BitmapInfo* info);

// The bitmap every new memory DC holds (1x1, opaque black); it may be selected into any
// number of DCs and cannot be deleted.
GdiObject stock_bitmap();

// --- Pens and brushes ------------------------------------------------------------------------

// A solid pen one pixel wide.
GdiObject create_pen(ColorRef color);
GdiObject create_solid_brush(ColorRef color);

// Deletes a bitmap, pen or brush. Fails (false, nothing deleted) for an object selected into a
// DC, a stock object or an unknown handle.
bool delete_object(GdiObject object);

// --- Device contexts -----------------------------------------------------------------------

// `window` 0: the screen DC (the whole screen). Otherwise a DC over the window's client area
// (see the top of this file); none when the window does not exist. Give it back with
// `release_dc`, which tells the display backend what was drawn through it.
DcHandle get_dc(WindowHandle window);
// For a DC from get_dc; false for other DCs.
bool release_dc(WindowHandle window, DcHandle dc);

// `platform::begin_paint` and a DC over the window's client area, clipped further to the
// paint area. `info` (when given) receives the paint info. The DC is none when the window does
// not exist; the paint info is still taken.
DcHandle begin_paint_dc(WindowHandle window, PaintInfo* info);
// Deletes the paint DC and calls `platform::end_paint` (which tells the display backend).
void end_paint_dc(WindowHandle window, const PaintInfo& info, DcHandle dc);

// A memory DC holding `stock_bitmap()`. `reference` may be none (the screen) or any DC.
DcHandle create_compatible_dc(DcHandle reference);
// For DCs of create_compatible_dc; the bitmap selected into it is free again.
bool delete_dc(DcHandle dc);

// Selects a bitmap (memory DCs only), pen or brush and returns the one of the same kind
// selected before; none on failure, when the bitmap is selected into another DC (a bitmap is
// in one DC at a time) or when the DC cannot take it. Selecting the bitmap a DC already holds
// returns it and changes nothing. A new bitmap's clip is the whole bitmap.
GdiObject select_object(DcHandle dc, GdiObject object);
// The bitmap, pen or brush selected now (none on a bad DC).
GdiObject current_bitmap(DcHandle dc);
GdiObject current_pen(DcHandle dc);
GdiObject current_brush(DcHandle dc);

// The font slot; returns the previous one (none on a bad DC).
FontHandle select_font(DcHandle dc, FontHandle font);
// Return the previous value; CLR_INVALID / 0 on a bad DC.
ColorRef set_text_color(DcHandle dc, ColorRef color);
ColorRef set_bk_color(DcHandle dc, ColorRef color);
int set_bk_mode(DcHandle dc, int mode); // TRANSPARENT or OPAQUE; other values fail
ColorRef get_text_color(DcHandle dc);
int get_bk_mode(DcHandle dc);

// HORZRES and VERTRES of the DC's target, the rest as noted above; 0 for a bad DC or question.
int get_device_caps(DcHandle dc, int index);

// --- Clipping --------------------------------------------------------------------------------

// Resets the clip to the DC's whole visible target (`rects` null), or to the given rectangles
// (DC coordinates) within it. Returns the kind of the new clip, REGION_ERROR on a bad DC.
int select_clip_rgn(DcHandle dc, const std::vector<Rect>* rects);
// Narrows the clip to its intersection with `rect` (DC coordinates).
int intersect_clip_rect(DcHandle dc, const Rect& rect);
// The bounding box of the clip in DC coordinates; returns the clip's kind.
int get_clip_box(DcHandle dc, Rect* box);

// --- Drawing -----------------------------------------------------------------------------------

// Copies (width, height) from `source` at (sx, sy) to `dest` at (x, y). Pixels whose source lies
// outside the source's target are left as they are. False (nothing drawn) on bad DCs, an
// unknown operation, a DC without a target or a size of 0 or less.
bool bit_blt(DcHandle dest, int x, int y, int width, int height, DcHandle source, int sx, int sy,
             std::uint32_t rop);
// Nearest neighbour: destination pixel (x + i, y + j) takes source pixel
// (sx + i * swidth / width, sy + j * sheight / height), integer division. Failures as
// bit_blt's.
bool stretch_blt(DcHandle dest, int x, int y, int width, int height, DcHandle source, int sx,
                 int sy, int swidth, int sheight, std::uint32_t rop);

// Fills the rectangle, right and bottom edges excluded, with the brush's colour.
bool fill_rect(DcHandle dc, const Rect& rect, GdiObject brush);

// Lines from each point to the next with the selected pen; the last point is not drawn.
bool polyline(DcHandle dc, const Point* points, int count);

// Returns the colour set, CLR_INVALID when the pixel is outside the clip or the target.
ColorRef set_pixel(DcHandle dc, int x, int y, ColorRef color);
// CLR_INVALID when the pixel is outside the clip or the target.
ColorRef get_pixel(DcHandle dc, int x, int y);

// --- For other renderers (text) ------------------------------------------------------------

// What a renderer needs to draw into a DC by itself.
struct DcTarget {
    Surface* surface = nullptr; // the pixels; null when the DC has no target
    Point origin;               // where the DC's (0, 0) lies on `surface`
    std::vector<Rect> clip;     // surface coordinates, cut to the surface, disjoint
    ColorRef text_color = 0;
    ColorRef bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    FontHandle font = FontHandle::none;
};
// Runs `draw` under the drawing lock with the DC's target (it must not make drawing calls).
// `draw` returns the area it changed in DC coordinates (empty for none), which a window DC
// reports to the display backend when it is released. False on a bad DC.
bool draw_on_dc(DcHandle dc, const std::function<Rect(const DcTarget&)>& draw);

} // namespace platform
