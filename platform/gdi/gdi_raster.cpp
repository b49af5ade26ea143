/*
 * Software drawing onto the pixel surface behind a DC: block copies with optional stretching,
 * rectangle fills, polylines, and single-pixel writes and reads. Each public entry point takes the
 * global GDI recursive mutex and resolves the DC handle to a RasterTarget, which holds the
 * surface, the DC record and whether the surface carries alpha. It then adds the DC origin to turn
 * DC coordinates into surface coordinates. Pixels are written only where they fall inside both the
 * surface and one of the DC's clip rectangles, and every written area is reported through
 * GdiState::note_drawn.
 */
#include "platform/gdi/gdi.h"

#include "platform/gdi/detail/clip_region.h"
#include "platform/gdi/detail/gdi_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

using detail::DcRecord;
using detail::gdi;
using detail::ObjectKind;
using detail::RasterTarget;

namespace {

using GdiLock = std::lock_guard<std::recursive_mutex>;
// A 128-bit integer for Segment's rounding. Both factors of 2 * t * |delta| can reach about 2^32,
// so the product can exceed 64 bits.
__extension__ using Wide = __int128;

constexpr std::uint32_t alpha_mask = 0xFF000000u;

// Only these three raster operations are implemented; blit refuses any other before it takes the
// lock.
bool known_rop(std::uint32_t rop)
{
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND;
}

// Colour operations keep the destination's alpha; a plain copy into a surface that carries
// alpha takes the source pixel whole.
std::uint32_t combine(std::uint32_t dest, std::uint32_t source, std::uint32_t rop,
                      bool carries_alpha)
{
    // Example for SRCPAINT: dest 0x80102030 and source 0x11000F00 give 0x80102F30. The colour bits
    // are ORed, and the source's alpha 0x11 is dropped. SRCAND ORs the alpha mask into the source
    // so that the destination alpha survives the AND.
    switch (rop) {
    case SRCPAINT:
        return dest | (source & ~alpha_mask);
    case SRCAND:
        return dest & (source | alpha_mask);
    default:
        // SRCCOPY falls here. Only a target that carries alpha takes the source's alpha byte.
        return carries_alpha ? source : (dest & alpha_mask) | (source & ~alpha_mask);
    }
}

std::uint32_t paint_colour(std::uint32_t dest, ColorRef color)
{
    // The destination alpha byte is kept, and the rest comes from detail::pixel_rgb of the colour.
    return (dest & alpha_mask) | detail::pixel_rgb(color);
}

// The destination rectangle (x, y, width, height) of a DC in surface coordinates; the
// unclamped top-left corner stays in 64 bits for mapping back to the source.
struct Area {
    std::int64_t left = 0;
    std::int64_t top = 0;
    Rect rect;
};

// The origin is added in 64 bits so that a large x plus origin cannot overflow int. Example: x =
// -5, origin.x = 10, width = 20 gives left 5 and a rectangle from 5 to 25 before clamp_coordinate.
Area surface_area(const DcRecord& dc, int x, int y, int width, int height)
{
    Area area;
    area.left = std::int64_t(x) + dc.origin.x;
    area.top = std::int64_t(y) + dc.origin.y;
    area.rect = {clamp_coordinate(area.left), clamp_coordinate(area.top),
                 clamp_coordinate(area.left + width), clamp_coordinate(area.top + height)};
    return area;
}

// Calls `span(y, left, right)` for every row piece of `rect` inside the DC's clip and the
// surface, and notes what was touched.
template <typename Span>
void for_each_span(RasterTarget& target, const Rect& rect, Span span)
{
    // The rectangle is cut to the surface first, so no clip rectangle can produce rows or columns
    // outside the pixel buffer.
    const Rect bounds{0, 0, target.surface->width(), target.surface->height()};
    const Rect cut = intersect_rect(rect, bounds);
    if (cut.empty())
        return;
    for (const Rect& clip : target.dc->clip.rects()) {
        const Rect part = intersect_rect(clip, cut);
        if (part.empty())
            continue;
        for (int y = part.top; y < part.bottom; ++y)
            span(y, part.left, part.right);
        // The drawn report is made once per clip piece, after all of that piece's rows.
        detail::GdiState::note_drawn(*target.dc, part);
    }
}

bool inside(const RasterTarget& target, std::int64_t x, std::int64_t y)
{
    // The bounds test comes first, so the int casts for the clip test are always in range.
    if (x < 0 || y < 0 || x >= target.surface->width() || y >= target.surface->height())
        return false;
    return target.dc->clip.contains(int(x), int(y));
}

// Where the DC's point (x, y) lies on the target's surface; nothing when that is outside the
// surface or the clip.
std::optional<Point> surface_point(const RasterTarget& target, int x, int y)
{
    const std::int64_t sx = std::int64_t(x) + target.dc->origin.x;
    const std::int64_t sy = std::int64_t(y) + target.dc->origin.y;
    if (!inside(target, sx, sy))
        return std::nullopt;
    return Point{int(sx), int(sy)};
}

// The source's pixels; a copy when source and destination are the same surface, so that
// overlapping copies read what was there before.
const Surface& source_pixels(const RasterTarget& dest, const RasterTarget& source,
                             std::optional<Surface>& copy)
{
    // When the surface is shared, the snapshot lives in the caller's optional. The returned
    // reference is only valid while that optional is alive.
    if (dest.surface != source.surface)
        return *source.surface;
    copy.emplace(*source.surface);
    return *copy;
}

// Maps a destination coordinate to a source coordinate by integer scaling. Example: dest_start 10,
// source_start 0, dest_size 4, source_size 2 maps 10 and 11 to 0, and 12 and 13 to 1.
struct Mapping {
    std::int64_t dest_start = 0;
    std::int64_t source_start = 0; // in source surface coordinates
    std::int64_t dest_size = 1;
    std::int64_t source_size = 1;
    std::int64_t source_of(std::int64_t dest) const
    {
        return source_start + (dest - dest_start) * source_size / dest_size;
    }
};

// The source column of each destination column in [first, last), computed once for all rows
// of a copy; -1 where the mapping falls outside the source.
std::vector<int> source_columns(const Mapping& across, int first, int last, int source_width)
{
    // An inverted range gives an empty table rather than a negative size.
    std::vector<int> columns(static_cast<std::size_t>(std::max(last - first, 0)));
    for (int column = first; column < last; ++column) {
        const std::int64_t source = across.source_of(column);
        columns[static_cast<std::size_t>(column - first)] =
            source < 0 || source >= source_width ? -1 : int(source);
    }
    return columns;
}

// Shared by bit_blt and stretch_blt. The arguments are checked before the lock is taken. Because
// the source is snapshotted before any writes, a copy within one surface never reads pixels it has
// already changed.
bool blit(DcHandle dest_dc, int x, int y, int width, int height, DcHandle source_dc, int sx, int sy,
          int swidth, int sheight, std::uint32_t rop)
{
    if (!known_rop(rop) || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0)
        return false;
    GdiLock hold(gdi().mutex);
    RasterTarget dest = gdi().target(dest_dc);
    const RasterTarget source = gdi().target(source_dc);
    if (!dest.surface || !source.surface)
        return false;
    std::optional<Surface> copy;
    const Surface& pixels = source_pixels(dest, source, copy);
    const Area area = surface_area(*dest.dc, x, y, width, height);
    // The mappings start at the unclamped corner, so clamping the destination rectangle does not
    // shift which source pixels are sampled.
    const Mapping across{area.left, std::int64_t(sx) + source.dc->origin.x, width, swidth};
    const Mapping down{area.top, std::int64_t(sy) + source.dc->origin.y, height, sheight};
    // The column table covers the destination columns that lie on the surface. It is built once
    // because every row uses the same columns.
    const int first_column = std::max(area.rect.left, 0);
    const std::vector<int> columns = source_columns(
        across, first_column, std::min(area.rect.right, dest.surface->width()), pixels.width());
    for_each_span(dest, area.rect, [&](int row, int left, int right) {
        const std::int64_t source_row = down.source_of(row);
        // A destination row that maps outside the source is left untouched.
        if (source_row < 0 || source_row >= pixels.height())
            return;
        const std::uint32_t* from = pixels.row(int(source_row));
        std::uint32_t* to = dest.surface->row(row);
        // Offsetting the base lets the loop index the table by surface column. Spans never start
        // before first_column, because they are cut to the surface and to area.rect.
        const int* source_column = columns.data() - first_column;
        for (int column = left; column < right; ++column)
            if (source_column[column] >= 0)
                to[column] =
                    combine(to[column], from[source_column[column]], rop, dest.carries_alpha);
    });
    return true;
}

// One segment from `from` towards `to`, `to` itself left out: the major axis steps one pixel
// at a time, the minor one rounds to the nearest pixel.
class Segment {
public:
    // steps is the larger absolute delta. The pixel loop runs t from 0 to steps - 1, so `to` is
    // never drawn, and a segment from a point to itself has no pixels.
    Segment(Point from, Point to)
        : x0_(from.x), y0_(from.y), dx_(std::int64_t(to.x) - from.x),
          dy_(std::int64_t(to.y) - from.y), x_major_(std::llabs(dx_) >= std::llabs(dy_)),
          steps_(x_major_ ? std::llabs(dx_) : std::llabs(dy_))
    {}

    std::int64_t steps() const { return steps_; }
    std::int64_t major_start() const { return x_major_ ? x0_ : y0_; }
    int major_sign() const { return (x_major_ ? dx_ : dy_) < 0 ? -1 : 1; }
    bool x_major() const { return x_major_; }

    // The pixel `t` steps from the start.
    void pixel(std::int64_t t, std::int64_t& x, std::int64_t& y) const
    {
        // Example from (0,0) to (5,2): x-major with 5 steps. The y values are round(t*2/5), giving
        // the pixels (0,0), (1,0), (2,1), (3,1) and (4,2).
        const std::int64_t minor_delta = x_major_ ? dy_ : dx_;
        const std::int64_t minor = rounded_share(t, minor_delta);
        x = x_major_ ? x0_ + t * major_sign() : x0_ + minor;
        y = x_major_ ? y0_ + minor : y0_ + t * major_sign();
    }

private:
    // t * delta / steps rounded to nearest, halves away from the start.
    std::int64_t rounded_share(std::int64_t t, std::int64_t delta) const
    {
        // Rounds by adding half a divisor: (2*t*|delta| + steps) / (2*steps). Example: t = 1,
        // |delta| = 1, steps = 2 gives 4/4 = 1, so an exact half moves away from the start.
        // Callers only reach this when steps_ is nonzero.
        const Wide magnitude =
            (Wide(2) * t * (delta < 0 ? -delta : delta) + steps_) / (Wide(2) * steps_);
        return delta < 0 ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    }

    std::int64_t x0_, y0_, dx_, dy_;
    bool x_major_;
    std::int64_t steps_;
};

// The steps of a segment whose major coordinate lies within [low, high).
void step_range(const Segment& segment, std::int64_t low, std::int64_t high, std::int64_t& first,
                std::int64_t& last)
{
    // Solves start + sign*t in [low, high) for t, then clamps t to [0, steps - 1]. Example: start
    // -10 going up, low 0, high 100, steps 50 gives first 10 and last 49. When first > last, the
    // caller draws nothing.
    const std::int64_t start = segment.major_start();
    std::int64_t a, b;
    if (segment.major_sign() > 0) {
        a = low - start;
        b = high - 1 - start;
    } else {
        a = start - (high - 1);
        b = start - low;
    }
    first = std::max<std::int64_t>(a, 0);
    last = std::min<std::int64_t>(b, segment.steps() - 1);
}

void draw_segment(RasterTarget& target, Point from, Point to, ColorRef color)
{
    const Segment segment(from, to);
    if (segment.steps() == 0)
        return;
    // This box only limits the steps along the major axis. The minor axis and gaps between clip
    // rectangles are still tested per pixel below.
    const Rect box = intersect_rect(target.dc->clip.bounds(),
                                    Rect{0, 0, target.surface->width(), target.surface->height()});
    if (box.empty())
        return;
    const std::int64_t origin_major = segment.x_major() ? target.dc->origin.x : target.dc->origin.y;
    // The box is in surface coordinates, while the segment is in DC coordinates, so the origin is
    // subtracted.
    const std::int64_t low = (segment.x_major() ? box.left : box.top) - origin_major;
    const std::int64_t high = (segment.x_major() ? box.right : box.bottom) - origin_major;
    std::int64_t first, last;
    step_range(segment, low, high, first, last);
    for (std::int64_t t = first; t <= last; ++t) {
        std::int64_t x, y;
        segment.pixel(t, x, y);
        x += target.dc->origin.x;
        y += target.dc->origin.y;
        // Catches pixels whose minor coordinate is off the surface or whose point falls outside
        // every clip rectangle.
        if (!inside(target, x, y))
            continue;
        std::uint32_t& pixel = target.surface->row(int(y))[x];
        pixel = paint_colour(pixel, color);
        detail::GdiState::note_drawn(*target.dc, Rect{int(x), int(y), int(x) + 1, int(y) + 1});
    }
}

} // namespace

// Equal source and destination sizes make each Mapping a plain offset.
bool bit_blt(DcHandle dest, int x, int y, int width, int height, DcHandle source, int sx, int sy,
             std::uint32_t rop)
{
    return blit(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

bool stretch_blt(DcHandle dest, int x, int y, int width, int height, DcHandle source, int sx,
                 int sy, int swidth, int sheight, std::uint32_t rop)
{
    return blit(dest, x, y, width, height, source, sx, sy, swidth, sheight, rop);
}

bool fill_rect(DcHandle dc, const Rect& rect, GdiObject brush)
{
    GdiLock hold(gdi().mutex);
    RasterTarget target = gdi().target(dc);
    // The handle must name a brush. Any other kind of object makes the call fail.
    const detail::ObjectRecord* record = gdi().object(brush, ObjectKind::brush);
    if (!target.surface || !record)
        return false;
    const ColorRef color = record->color;
    // The rectangle is given in DC coordinates. for_each_span cuts it to the surface and the clip,
    // so an area fully outside draws nothing yet still returns true.
    const Rect area = offset_rect(rect, target.dc->origin.x, target.dc->origin.y);
    for_each_span(target, area, [&](int row, int left, int right) {
        std::uint32_t* pixels = target.surface->row(row);
        for (int column = left; column < right; ++column)
            pixels[column] = paint_colour(pixels[column], color);
    });
    return true;
}

// Draws with the DC's selected pen. Since each segment leaves out its end point, shared vertices
// are drawn once and the last point is never drawn.
bool polyline(DcHandle dc, const Point* points, int count)
{
    if (!points || count < 2)
        return false;
    GdiLock hold(gdi().mutex);
    RasterTarget target = gdi().target(dc);
    // The DC record is tested before its pen handle is read.
    const detail::ObjectRecord* pen =
        target.dc ? gdi().object(target.dc->pen, ObjectKind::pen) : nullptr;
    if (!target.surface || !pen)
        return false;
    for (int i = 0; i + 1 < count; ++i)
        draw_segment(target, points[i], points[i + 1], pen->color);
    return true;
}

// Returns the requested colour cut to its low 24 bits, not a value read back from the surface.
// CLR_INVALID means there is no surface, or the point is off the surface or outside the clip.
ColorRef set_pixel(DcHandle dc, int x, int y, ColorRef color)
{
    GdiLock hold(gdi().mutex);
    RasterTarget target = gdi().target(dc);
    if (!target.surface)
        return CLR_INVALID;
    const std::optional<Point> at = surface_point(target, x, y);
    if (!at)
        return CLR_INVALID;
    std::uint32_t& pixel = target.surface->row(at->y)[at->x];
    pixel = paint_colour(pixel, color);
    detail::GdiState::note_drawn(*target.dc, Rect{at->x, at->y, at->x + 1, at->y + 1});
    return color & 0xFFFFFFu;
}

// Uses the same surface and clip test as set_pixel, and converts the stored pixel with
// detail::colorref_of.
ColorRef get_pixel(DcHandle dc, int x, int y)
{
    GdiLock hold(gdi().mutex);
    RasterTarget target = gdi().target(dc);
    if (!target.surface)
        return CLR_INVALID;
    const std::optional<Point> at = surface_point(target, x, y);
    if (!at)
        return CLR_INVALID;
    return detail::colorref_of(target.surface->row(at->y)[at->x]);
}

} // namespace platform
