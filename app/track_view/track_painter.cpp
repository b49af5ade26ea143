#include "app/track_view/track_painter.h"

#include <agg_basics.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"

namespace {

constexpr std::uint8_t opaque = 255;
constexpr std::uint8_t faint = 63;

// Beyond this many subpixels from the surface a corner only needs to stay on its side; the
// clipper's differences of two corners then still fit in an int.
constexpr double subpixel_limit = double(1 << 29);

// Subpixel units of the rasteriser (1/256 pixel), taken to the next lower integer.
int subpixel(double coordinate)
{
    return static_cast<int>(std::clamp(std::floor(coordinate * double(agg::poly_subpixel_scale)),
                                       -subpixel_limit, subpixel_limit));
}

// The rasteriser works only this near the surface. Every corner lies within the widest width of
// a point on the square around the control's centre, so corners are clipped only for a control
// about twice its surface's size or more (the cells far outside would cost time and memory).
constexpr double clip_margin = TrackPainter::clamp_half_side + 2.0 * TrackPainter::max_width;

struct Corner {
    double x;
    double y;
};

} // namespace

// One segment polygon at a time into the surface's rows: the anti-aliased outline rasteriser
// (non-zero rule, the library's default gamma), an 8-bit coverage scanline and the solid-colour
// renderer over the RGBA blender with the surface's byte order blue, green, red, alpha.
class TrackPainter::Rasteriser {
public:
    explicit Rasteriser(agg::rendering_buffer& rows)
        : pixels_(rows), base_(pixels_), renderer_(base_), width_(rows.width()),
          height_(rows.height())
    {
        rasteriser_.filling_rule(agg::fill_non_zero);
        rasteriser_.clip_box(-clip_margin, -clip_margin, rows.width() + clip_margin,
                             rows.height() + clip_margin);
    }

    // Some corner lies within a pixel of the surface on each axis: a polygon beyond that covers
    // none of its pixels, and a long track drawn whole leaves most of its segments off the map.
    bool touches_surface(const std::array<Corner, 6>& corners) const
    {
        const auto [left, right] =
            std::minmax_element(corners.begin(), corners.end(),
                                [](const Corner& a, const Corner& b) { return a.x < b.x; });
        const auto [top, bottom] =
            std::minmax_element(corners.begin(), corners.end(),
                                [](const Corner& a, const Corner& b) { return a.y < b.y; });
        return right->x > -1.0 && left->x < width_ + 1.0 && bottom->y > -1.0 &&
               top->y < height_ + 1.0;
    }

    void fill(const std::array<Corner, 6>& corners, const vestro::Color& colour, std::uint8_t alpha)
    {
        rasteriser_.move_to(subpixel(corners[0].x), subpixel(corners[0].y));
        for (std::size_t i = 1; i < corners.size(); ++i)
            rasteriser_.line_to(subpixel(corners[i].x), subpixel(corners[i].y));
        rasteriser_.close_polygon();
        renderer_.color(agg::rgba8(colour.red, colour.green, colour.blue, alpha));
        agg::render_scanlines(rasteriser_, scanline_, renderer_);
        rasteriser_.reset();
    }

private:
    agg::pixfmt_bgra32 pixels_;
    agg::renderer_base<agg::pixfmt_bgra32> base_;
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32>> renderer_;
    agg::rasterizer_scanline_aa<> rasteriser_;
    agg::scanline_u8 scanline_;
    double width_;
    double height_;
};

TrackPainter::TrackPainter(vestro::Size size) : surface_(std::make_unique<vestro::DibSurface>(size))
{}

void TrackPainter::resize(vestro::Size size)
{
    surface_ = std::make_unique<vestro::DibSurface>(size);
}

void TrackPainter::paint(const ScreenPointList& points, const std::vector<vestro::Color>& colours,
                         const TrackLook& look, vestro::Size control, Stopwatch& stopwatch)
{
    points_ = &points;
    colours_ = &colours;
    look_ = &look;
    control_ = control;
    if (surface_->is_valid()) {
        surface_->fill(look.background);
        vestro::Canvas canvas(surface_->create_canvas());
        Rasteriser rasteriser(surface_->rows());
        draw_segments(rasteriser, false);
        os::log_lap(u"ControlTrack::paint1 ", stopwatch);
        draw_segments(rasteriser, true);
        os::log_lap(u"ControlTrack::paint2 ", stopwatch);
        if (points.size() == 1)
            draw_segment(rasteriser, 0);
        for (const ScreenPoint& point : points)
            if (!point.style.pointer)
                draw_marks(canvas, point);
        for (const ScreenPoint& point : points)
            if (point.style.pointer)
                draw_marks(canvas, point);
        os::log_lap(u"ControlTrack::paint3 ", stopwatch);
    }
    points_ = nullptr;
    colours_ = nullptr;
    look_ = nullptr;
}

void TrackPainter::draw_segments(Rasteriser& rasteriser, bool on_top)
{
    const ScreenPointList& points = *points_;
    if (points.size() < 2)
        return;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i].joined && points[i].style.on_top == on_top)
            draw_segment(rasteriser, i);
}

void TrackPainter::draw_segment(Rasteriser& rasteriser, std::size_t i)
{
    const ScreenPointList& points = *points_;
    if (i >= points.size() || !points[i].joined)
        return;
    const ScreenPoint& start = points[i];
    const ScreenPoint& end = points[std::min(i + 1, points.size() - 1)];
    const double w = std::clamp(start.style.width == 0 ? look_->width_small : look_->width_big,
                                -max_width, max_width);
    const double cx = control_.x / 2.0;
    const double cy = control_.y / 2.0;

    double x0 = start.x;
    double y0 = -start.y;
    double x1 = end.x;
    double y1 = -end.y;
    clamp_to_square(x0, y0, clamp_half_side);
    clamp_to_square(x1, y1, clamp_half_side);
    // Not a number has no place on the screen (and would be undefined as a subpixel integer).
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    x0 += cx;
    y0 += cy;
    x1 += cx;
    y1 += cy;

    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double a = length != 0.0 ? dy * w / length : w;
    const double d = length != 0.0 ? dx * w / length : 0.0;
    const std::array<Corner, 6> corners{{{x0 - a, y0 + d},
                                         {x1 - a, y1 + d},
                                         {x1 + d, y1 + a},
                                         {x1 + a, y1 - d},
                                         {x0 + a, y0 - d},
                                         {x0 - d, y0 - a}}};
    if (!rasteriser.touches_surface(corners))
        return;
    rasteriser.fill(corners, segment_colour(start), end.style.translucent ? faint : opaque);
}

vestro::Color TrackPainter::segment_colour(const ScreenPoint& start) const
{
    const std::vector<vestro::Color>& colours = *colours_;
    if (colours.empty())
        return vestro::Color{};
    const auto count = static_cast<std::int64_t>(colours.size());
    const std::int64_t index = ((start.style.colour % count) + count) % count;
    return colours[static_cast<std::size_t>(index)];
}

void TrackPainter::draw_marks(vestro::Canvas& canvas, const ScreenPoint& point)
{
    const std::int32_t mark = point.style.mark;
    if (mark > 0 && mark < TrackLook::mark_pictures)
        draw_picture(canvas, look_->marks[static_cast<std::size_t>(mark)], point);
    if (point.style.pointer)
        draw_picture(canvas, look_->pointer, point);
}

// A picture whose corner falls a whole pixel or more left of or above the control is left out;
// one that runs over the right or bottom edge is drawn and clipped.
void TrackPainter::draw_picture(vestro::Canvas& canvas, const vestro::Picture& picture,
                                const ScreenPoint& point)
{
    const vestro::Size size = picture.get_size();
    const double left = std::trunc(point.x + control_.x / 2.0 + 0.5 - size.x / 2.0);
    const double top = std::trunc(control_.y / 2.0 + 0.5 - point.y - size.y / 2.0);
    if (!(left >= 0.0 && left <= control_.x && top >= 0.0 && top <= control_.y))
        return;
    picture.draw(canvas, {static_cast<int>(left), static_cast<int>(top)}, size);
}

void clamp_to_square(double& x, double& y, double half_side)
{
    if (-half_side < x && x < half_side && -half_side < y && y < half_side)
        return;
    if (std::fabs(x) > std::fabs(y)) {
        y = y * half_side / std::fabs(x);
        x = x > 0.0 ? half_side : -half_side;
    } else {
        x = x * half_side / std::fabs(y);
        y = y > 0.0 ? half_side : -half_side;
    }
}
