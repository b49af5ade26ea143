#pragma once

// A region of a skin image as a cheap value: a reference to the shared vestro::Bitmap and four
// points that cut the region into nine parts, so that it draws at any size with its corners
// intact and its edges and centre tiled or stretched.
//
//   Picture frame(u"%app_path%/skins/default/default.skin", u"frame", false, scale);
//   frame.set_points({0, 0}, {4, 4}, {12, 12}, {16, 16});
//   frame.draw(canvas, {10, 10}, {100, 40});
//
// Points are in pixels of the bitmap's image (at the device scale): outer top-left (x1, y1),
// inner top-left (x2, y2), inner bottom-right (x3, y3), outer bottom-right (x4, y4). The
// borders are L = x2 - x1, R = x4 - x3, T = y2 - y1, B = y4 - y3; a destination narrower
// than L + R (or lower than T + B) shrinks its two borders evenly, the first one by the
// smaller half.
//
// Transparency comes from the bitmap's mask alone: with an "_1" mask black pixels are not
// drawn; with an "_8" mask the grey level is the opacity, blended per pixel over what the
// canvas holds. Strips one design pixel thick (and a centre of one design pixel) are filled
// with their one colour instead of being tiled.
//
// Copying shares the bitmap (one more reference); the first picture of the process creates
// the bitmap cache and the destruction of the last one empties it. UI thread only.

#include "ui/draw/bitmap.h"
#include "ui/draw/bitmap_cache.h"
#include "ui/draw/canvas.h"
#include "ui/draw/geometry.h"
#include "ui/draw/nine_slice.h"

#include <string>

namespace vestro {

class DibSurface;

class Picture {
public:
    // The empty picture: no bitmap, all points (0, 0), tiled; it draws nothing and is
    // transparent everywhere.
    Picture();
    // The whole image `name` of the skin `archive` at `scale` (1 or 2): both top-left points
    // (0, 0), both bottom-right points the image's size at that scale.
    Picture(const std::u16string& archive, const std::u16string& name, bool stretch, int scale);
    // The same from the skin archive that `images` holds open (its path is the archive's).
    Picture(ImageLoader& images, const std::u16string& name, bool stretch, int scale);
    // The same at scale 1.
    static Picture from_file(const std::u16string& archive, const std::u16string& name,
                             bool stretch);

    Picture(const Picture& other);
    Picture(Picture&& other) noexcept;
    Picture& operator=(const Picture& other);
    Picture& operator=(Picture&& other) noexcept;
    ~Picture();

    // The shared bitmap; null for the empty picture.
    const Bitmap* get_bitmap() const { return entry_ == nullptr ? nullptr : &entry_->bitmap; }
    // The skin file, name and scale of the shared bitmap; null for the empty picture.
    const BitmapKey* get_key() const { return entry_ == nullptr ? nullptr : &entry_->key; }

    // (x4 - x1, y4 - y1).
    Size get_size() const;
    // (L + R, T + B).
    Size get_border_size() const;

    void set_points(Point outer_top_left, Point inner_top_left, Point inner_bottom_right,
                    Point outer_bottom_right);
    Point outer_top_left() const { return outer_top_left_; }
    Point inner_top_left() const { return inner_top_left_; }
    Point inner_bottom_right() const { return inner_bottom_right_; }
    Point outer_bottom_right() const { return outer_bottom_right_; }

    // Non-zero stretches edges and centre; zero tiles them.
    void set_stretch(bool stretch) { stretch_ = stretch; }
    bool stretch() const { return stretch_; }

    // Draws the region into (position, size). Nothing for the empty picture, a bitmap that
    // did not load, or a size of 0 or less in either direction.
    void draw(Canvas& canvas, Point position, Size size) const;

    // Draws the region into the whole surface with the mask's opacity in every pixel's alpha
    // byte (what the "_8" blend lays over the canvas): the grey level of an "_8" mask, 0 or 255
    // from an "_1" mask, 255 everywhere without a mask. Nothing for a bitmap that did not load.
    void draw_with_alpha(DibSurface& surface) const;

    // True when `point` is transparent in the picture drawn at (position, size): outside the
    // destination, or where the mask pixel that point shows is black. The empty picture is
    // transparent everywhere; a picture without mask is opaque inside its destination. The
    // borders are not shrunk here.
    bool is_transparent_at(Point point, Point position, Size size) const;

    // The source coordinate shown at `coordinate` of a destination [start, end) along one axis
    // of the points (p1, p2, p3, p4); -1 outside the destination.
    static int map_point_to_source(int coordinate, int p1, int p2, int p3, int p4, int start,
                                   int end, bool stretch);

private:
    void take_whole_image(const BitmapKey& key, ImageLoader* images);
    void release();
    void draw_blended(Canvas& canvas, Point position, Size size) const;
    NineSlice::Region region() const;

    BitmapCache::Entry* entry_ = nullptr;
    Point outer_top_left_;
    Point inner_top_left_;
    Point inner_bottom_right_;
    Point outer_bottom_right_;
    bool stretch_ = false;
};

} // namespace vestro
