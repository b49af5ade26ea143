#pragma once

// The drawing behind the track control: a list of ScreenPoints rasterised into the control's
// off-screen 32-bit surface as wide anti-aliased segments, each with its own colour, width and
// opacity, with the mark and pointer pictures on top.
//
//   TrackPainter painter({240, 200});             // the surface keeps this size until `resize`
//   painter.paint(points, colours, look, {240, 200}, stopwatch);
//   painter.surface().blit(canvas, position);
//
// A segment runs from a `joined` point to the next one as a band of half-width W (the point's
// width) with pointed ends reaching W past both ends; a lone joined point is a diamond. Points
// far outside are pulled onto a square of half-side 4096 around the centre, and widths are kept
// within 64 pixels either way, so the rasteriser's numbers stay small and its work bounded
// whatever the skin says; the rasteriser clips to the surface's neighbourhood. Segments flagged
// `on_top` are drawn after all the others; a segment whose end point is `translucent` is blended at
// alpha 63. Each segment is rasterised and blended on its own, so overlapping segments blend over
// each other in drawing order.

#include <array>
#include <memory>
#include <vector>

#include "app/track_view/screen_point.h"
#include "base/time/stopwatch.h"
#include "ui/draw/color.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/geometry.h"
#include "ui/draw/picture.h"

// What the skin gives a track drawing besides its colours.
struct TrackLook {
    // Mark kinds that may carry a picture are 2 to 6.
    static constexpr int mark_pictures = 7;

    vestro::Color background;
    vestro::Picture pointer;
    // By mark kind; 0 and 1 stay empty.
    std::array<vestro::Picture, mark_pictures> marks;
    int width_small = 1;
    int width_big = 1;
};

class TrackPainter {
public:
    // Half the side of the square that points are pulled onto.
    static constexpr double clamp_half_side = 4096.0;
    // The widest band a skin gets: far above any track line a skin draws (a few pixels), far
    // below what would cover the screen with every segment.
    static constexpr int max_width = 64;

    // Makes the surface, every pixel 0.
    explicit TrackPainter(vestro::Size size);

    vestro::DibSurface& surface() { return *surface_; }
    // A new surface of `size`, every pixel 0, in place of the one before.
    void resize(vestro::Size size);

    // Rebuilds the picture: background, segments in two passes, then the marks of the points
    // without pointer and those of the points with pointer. Centred on `control`, the control's
    // size now (a surface of another size clips). Each step's lap of the stopwatch goes to the
    // log.
    void paint(const ScreenPointList& points, const std::vector<vestro::Color>& colours,
               const TrackLook& look, vestro::Size control, Stopwatch& stopwatch);

private:
    class Rasteriser;

    void draw_segments(Rasteriser& rasteriser, bool on_top);
    void draw_segment(Rasteriser& rasteriser, std::size_t i);
    vestro::Color segment_colour(const ScreenPoint& start) const;
    void draw_marks(vestro::Canvas& canvas, const ScreenPoint& point);
    void draw_picture(vestro::Canvas& canvas, const vestro::Picture& picture,
                      const ScreenPoint& point);

    std::unique_ptr<vestro::DibSurface> surface_;
    // Of the paint running.
    const ScreenPointList* points_ = nullptr;
    const std::vector<vestro::Color>* colours_ = nullptr;
    const TrackLook* look_ = nullptr;
    vestro::Size control_;
};

// Leaves (x, y) alone inside the open square of half-side `half_side` around the origin;
// otherwise pulls it along its ray from the origin onto the square's edge.
void clamp_to_square(double& x, double& y, double half_side);
