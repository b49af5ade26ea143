/*
 * Draws a picture region as nine parts into a target DC. draw first fits each axis's two borders
 * into the destination, then lays down the corners, the edges and the centre in that order. A part
 * is either copied from the source DC, tiled or stretched through draw_part, or, when its source
 * is one design pixel across, drawn as lines or a fill in the colour of one source pixel. Copies
 * and single-colour rules consult the mask read through mask_pixel. A single-colour centre may
 * instead be written straight into a DibSurface with an alpha byte.
 */
#include "ui/draw/nine_slice.h"

#include "base/os/log.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/selected_object.h"
#include "ui/draw/dib_surface.h"

#include <algorithm>

namespace vestro {

namespace {

using platform::ColorRef;
using platform::DcHandle;
using platform::GdiObject;

constexpr ColorRef white = 0xFFFFFFu;

bool has_area(const Rect& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

} // namespace

// Worked: first 10, second 7, length 12 give excess 5, so first = 10 - 2 = 8 and second = 7 - 3 =
// 4. First 2, second 20, length 10 give -4 and 14 after the excess, and moving the deficit over
// gives 0 and 10.
NineSlice::Borders NineSlice::fit_borders(int first, int second, int length)
{
    const int excess = first + second - length;
    if (excess > 0) {
        first -= excess / 2;
        second -= (excess + 1) / 2;
    }
    if (first < 0) {
        second += first;
        first = 0;
    }
    if (second < 0) {
        first += second;
        second = 0;
    }
    return {first, second};
}

NineSlice::NineSlice(const Region& region, const Source& source, DcHandle target)
    : region_(region), source_(source), target_(target)
{}

void NineSlice::draw(Point start, Point end) const
{
    const Borders h =
        fit_borders(region_.p2.x - region_.p1.x, region_.p4.x - region_.p3.x, end.x - start.x);
    const Borders v =
        fit_borders(region_.p2.y - region_.p1.y, region_.p4.y - region_.p3.y, end.y - start.y);
    draw_corners(start, end, h, v);
    draw_edges(start, end, h, v);
    // When the borders had to shrink, they fill the whole length and the centre is 0 wide or high,
    // so nothing is drawn there.
    const Size middle{end.x - start.x - h.first - h.second, end.y - start.y - v.first - v.second};
    draw_centre(start, h, v, middle);
}

void NineSlice::draw_corners(Point start, Point end, Borders h, Borders v) const
{
    const int left = h.first, right = h.second, top = v.first, bottom = v.second;
    const Point p1 = region_.p1, p4 = region_.p4;
    // Each corner is copied 1:1, as wide and high as its fitted border. The right and bottom
    // corners take their source counted back from p4, so a shrunk border keeps the outermost
    // pixels.
    if (left > 0 && top > 0)
        copy({start.x, start.y, start.x + left, start.y + top}, p1);
    if (right > 0 && top > 0)
        copy({end.x - right, start.y, end.x, start.y + top}, {p4.x - right, p1.y});
    if (left > 0 && bottom > 0)
        copy({start.x, end.y - bottom, start.x + left, end.y}, {p1.x, p4.y - bottom});
    if (right > 0 && bottom > 0)
        copy({end.x - right, end.y - bottom, end.x, end.y}, {p4.x - right, p4.y - bottom});
}

void NineSlice::draw_edges(Point start, Point end, Borders h, Borders v) const
{
    const int left = h.first, right = h.second, top = v.first, bottom = v.second;
    const int s = source_.scale;
    const Point p1 = region_.p1, p4 = region_.p4;
    const int width = end.x - start.x - left - right;
    const int height = end.y - start.y - top - bottom;
    const int sw = region_.p3.x - region_.p2.x;
    const int sh = region_.p3.y - region_.p2.y;
    // A left border one design pixel wide whose source middle is one design pixel high becomes s
    // vertical lines. Each line takes the colour of the single source pixel at the edge's start,
    // instead of a tiled copy.
    if (left == s && sh == s) {
        for (int i = 0; i < s; ++i)
            draw_lines(start.x + i, start.y + top, height, {p1.x, p1.y + top});
    } else {
        draw_part({start.x, start.y + top, start.x + left, start.y + top + height},
                  {p1.x, p1.y + top, p1.x + left, p1.y + top + sh});
    }
    if (right == s && sh == s) {
        for (int i = 0; i < s; ++i)
            draw_lines(end.x - right + i, start.y + top, height, {p4.x - right, p1.y + top});
    } else {
        draw_part({end.x - right, start.y + top, end.x, start.y + top + height},
                  {p4.x - right, p1.y + top, p4.x, p1.y + top + sh});
    }
    // The same shortcut for the top edge: a one-design-pixel block becomes one fill of height s in
    // that pixel's colour.
    if (sw == s && top == s) {
        fill_rows({start.x + left, start.y, start.x + left + width, start.y + s},
                  {p1.x + left, p1.y});
    } else {
        draw_part({start.x + left, start.y, start.x + left + width, start.y + top},
                  {p1.x + left, p1.y, p1.x + left + sw, p1.y + top});
    }
    if (sw == s && bottom == s) {
        fill_rows({start.x + left, end.y - bottom, start.x + left + width, end.y - bottom + s},
                  {p1.x + left, p4.y - bottom});
    } else {
        draw_part({start.x + left, end.y - bottom, start.x + left + width, end.y},
                  {p1.x + left, p4.y - bottom, p1.x + left + sw, p4.y});
    }
}

void NineSlice::draw_centre(Point start, Borders h, Borders v, Size middle) const
{
    const int s = source_.scale;
    const Point p2 = region_.p2;
    const int sw = region_.p3.x - p2.x;
    const int sh = region_.p3.y - p2.y;
    const Rect target{start.x + h.first, start.y + v.first, start.x + h.first + middle.x,
                      start.y + v.first + middle.y};
    if (sw == s && sh == s)
        fill_centre(target, p2);
    else
        draw_part(target, {p2.x, p2.y, p2.x + sw, p2.y + sh});
}

void NineSlice::draw_part(Rect target, Rect source) const
{
    // A zero-sized source would make tile step by 0 and never finish, so an empty source or target
    // returns first.
    if (!has_area(target) || !has_area(source))
        return;
    if (region_.stretch)
        stretch_copy(target, source);
    else
        tile(target, source);
}

void NineSlice::copy(Rect target, Point source) const
{
    const int width = target.width(), height = target.height();
    // The mask's OR comes first: it whitens the destination where the mask is white, so the
    // following AND leaves exactly the image there.
    if (source_.mask != DcHandle::none) {
        platform::bit_blt(target_, target.left, target.top, width, height, source_.mask, source.x,
                          source.y, platform::SRCPAINT);
        platform::bit_blt(target_, target.left, target.top, width, height, source_.image, source.x,
                          source.y, platform::SRCAND);
        return;
    }
    platform::bit_blt(target_, target.left, target.top, width, height, source_.image, source.x,
                      source.y, source_.operation);
}

void NineSlice::stretch_copy(Rect target, Rect source) const
{
    const int width = target.width(), height = target.height();
    const int source_width = source.width(), source_height = source.height();
    if (source_.mask != DcHandle::none) {
        platform::stretch_blt(target_, target.left, target.top, width, height, source_.mask,
                              source.left, source.top, source_width, source_height,
                              platform::SRCPAINT);
        platform::stretch_blt(target_, target.left, target.top, width, height, source_.image,
                              source.left, source.top, source_width, source_height,
                              platform::SRCAND);
        return;
    }
    platform::stretch_blt(target_, target.left, target.top, width, height, source_.image,
                          source.left, source.top, source_width, source_height, source_.operation);
}

// Pieces of the source's size from the target's top-left corner; the last column and row cut.
void NineSlice::tile(Rect target, Rect source) const
{
    // Worked: a 10-wide target and a 4-wide source give columns at 0, 4 and 8, the last one 2
    // wide. Every piece starts at the source's top-left, so a cut piece shows the source's left or
    // top part.
    for (int y = target.top; y < target.bottom; y += source.height()) {
        const int height = std::min(source.height(), target.bottom - y);
        for (int x = target.left; x < target.right; x += source.width()) {
            const int width = std::min(source.width(), target.right - x);
            copy({x, y, x + width, y + height}, source.position());
        }
    }
}

void NineSlice::draw_lines(int x, int top, int length, Point source) const
{
    if (length <= 0)
        return;
    // CLR_INVALID comes back when the point cannot be read from the source bitmap, and then no
    // line is drawn.
    const ColorRef color = platform::get_pixel(source_.image, source.x, source.y);
    if (color == platform::CLR_INVALID)
        return;
    // With a mask, only a white mask pixel lets the line through; grey or black suppresses it.
    if (source_.mask != DcHandle::none && mask_pixel(source) != white)
        return;
    const platform::GdiOwner pen(platform::create_pen(color));
    const platform::SelectedObject drawing_with(target_, pen.get());
    const platform::Point points[] = {{x, top}, {x, top + length}};
    platform::polyline(target_, points, 2);
}

void NineSlice::fill_rows(Rect target, Point source) const
{
    const std::uint32_t mask = mask_pixel(source);
    os::log() << u"ffill: mask_pix=" << mask << u"\n";
    // The mask value only matters when a copy mask is set; then a black pixel, 0, skips the fill.
    if (source_.mask != DcHandle::none && mask == 0)
        return;
    const ColorRef color = platform::get_pixel(source_.image, source.x, source.y);
    if (color == platform::CLR_INVALID || !has_area(target))
        return;
    const platform::GdiOwner brush(platform::create_solid_brush(color));
    platform::fill_rect(target_, to_platform(target), brush.get());
}

void NineSlice::fill_centre(Rect target, Point source) const
{
    // Without both an alpha mask and a surface, the centre is an ordinary GDI fill under the mask
    // rule.
    if (source_.alpha_mask == DcHandle::none || source_.surface == nullptr) {
        fill_rows(target, source);
        return;
    }
    const std::uint32_t mask = mask_pixel(source);
    os::log() << u"ffill: mask_pix=" << mask << u"\n";
    const ColorRef color = platform::get_pixel(source_.image, source.x, source.y);
    if (color == platform::CLR_INVALID)
        return;
    // mask_pixel reads the copy mask if one is set, else alpha_mask. Its blue byte is the grey
    // level; with no readable mask pixel the centre is opaque, 0xFF.
    const std::uint8_t alpha = mask == platform::CLR_INVALID ? 0xFF : platform::colorref_blue(mask);
    write_centre_pixels(target, color, alpha);
}

std::uint32_t NineSlice::mask_pixel(Point source) const
{
    const DcHandle mask = source_.mask != DcHandle::none ? source_.mask : source_.alpha_mask;
    if (mask == DcHandle::none)
        return platform::CLR_INVALID;
    return platform::get_pixel(mask, source.x, source.y);
}

void NineSlice::write_centre_pixels(Rect target, ColorRef color, std::uint8_t alpha) const
{
    DibSurface& surface = *source_.surface;
    // Clipping to the surface keeps the row pointers and column range inside the pixel buffer,
    // whatever the target's coordinates.
    const Rect area = intersect_rects(target, {0, 0, surface.size().x, surface.size().y});
    // A COLORREF keeps red in its low byte, while a surface pixel is blue, green, red, alpha in
    // memory, so the channels are taken apart and rebuilt.
    const std::uint32_t pixel =
        platform::bgra(platform::colorref_red(color), platform::colorref_green(color),
                       platform::colorref_blue(color), alpha);
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(surface.row(y) + area.left, surface.row(y) + area.right, pixel);
}

} // namespace vestro
