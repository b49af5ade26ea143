#pragma once

// The nine-slice drawing of a picture's region into a destination rectangle: corners copied
// 1:1, edges and centre tiled or stretched, strips one design pixel thick filled with their
// one colour.
//
// Copies follow the mask rule: with a mask, the mask is OR-ed into the destination and the
// image AND-ed over it (black mask pixels leave the destination as it was); without one, the
// image is copied with the drawing's operation. A single-colour line is drawn only where the
// mask pixel at its source is white (or there is no mask); a single-colour fill is skipped
// where it is black.

#include "platform/gdi/gdi.h"
#include "ui/draw/geometry.h"

#include <cstdint>

namespace vestro {

class DibSurface;

class NineSlice {
public:
    // The region: outer top-left, inner top-left, inner bottom-right, outer bottom-right.
    struct Region {
        Point p1, p2, p3, p4;
        bool stretch = false;
    };

    // Where the pixels come from and how they are laid down.
    struct Source {
        platform::DcHandle image = platform::DcHandle::none;
        // Applied to copies and to the single-colour rules; none for no mask.
        platform::DcHandle mask = platform::DcHandle::none;
        // The operation of copies without mask.
        std::uint32_t operation = platform::SRCCOPY;
        // The design pixel in device pixels.
        int scale = 1;
        // When both are given, a single-colour centre is written straight into the surface with
        // the grey level of this mask as alpha (the "_8" blend's foreground).
        platform::DcHandle alpha_mask = platform::DcHandle::none;
        DibSurface* surface = nullptr;
    };

    // The two borders of one axis after fitting them into `length`: an excess e = first +
    // second - length takes e / 2 from the first and (e + 1) / 2 from the second, and a border
    // that became negative gives its deficit to the other.
    struct Borders {
        int first = 0;
        int second = 0;
    };
    static Borders fit_borders(int first, int second, int length);

    NineSlice(const Region& region, const Source& source, platform::DcHandle target);

    // Draws into (start, end) of the target DC.
    void draw(Point start, Point end) const;

private:
    void draw_corners(Point start, Point end, Borders h, Borders v) const;
    void draw_edges(Point start, Point end, Borders h, Borders v) const;
    void draw_centre(Point start, Borders h, Borders v, Size middle) const;

    void draw_part(Rect target, Rect source) const;
    void copy(Rect target, Point source) const;
    void stretch_copy(Rect target, Rect source) const;
    void tile(Rect target, Rect source) const;

    void draw_lines(int x, int top, int length, Point source) const;
    void fill_rows(Rect target, Point source) const;
    void fill_centre(Rect target, Point source) const;
    std::uint32_t mask_pixel(Point source) const;
    void write_centre_pixels(Rect target, platform::ColorRef color, std::uint8_t alpha) const;

    Region region_;
    Source source_;
    platform::DcHandle target_;
};

} // namespace vestro
