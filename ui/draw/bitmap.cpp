/*
 * Loads a skin image and its optional mask through an ImageLoader, enlarging both by stretching
 * when no file made for the scale exists. load drives the steps: clear, check the name, try
 * "<name>_x<scale>", fall back to "<name>", then rescale. A failure at any step leaves image_
 * empty, which is what is_loaded reports.
 */
#include "ui/draw/bitmap.h"

#include "base/fundo/text.h"
#include "base/os/hdc_selector.h"
#include "base/os/log.h"
#include "platform/gdi/window_dc.h"
#include "ui/draw/bitmap_cache.h"
#include "ui/draw/image_loader.h"

#include <string>
#include <utility>

namespace vestro {

namespace {

using platform::GdiObject;
using platform::GdiOwner;

platform::BitmapInfo info_of(GdiObject bitmap)
{
    platform::BitmapInfo info;
    platform::get_bitmap_info(bitmap, &info);
    return info;
}

// A new bitmap of `size` times `scale` for the screen; none when it cannot be made.
GdiOwner create_enlarged(platform::DcHandle screen, const platform::BitmapInfo& info, int scale)
{
    // Example: a 20 x 10 image at scale 2 gives a 40 x 20 bitmap.
    const double factor = scale;
    return GdiOwner(platform::create_compatible_bitmap(screen, int(info.width * factor),
                                                       int(info.height * factor)));
}

// Stretches (0, 0, width, height) of `from` over (0, 0, width x scale, height x scale) of `to`.
void stretch_copy(platform::DcHandle screen, GdiObject from, GdiObject to, int width, int height,
                  int scale)
{
    const os::HDCSelector source(screen, from);
    const os::HDCSelector target(screen, to);
    const double factor = scale;
    platform::stretch_blt(target.memory_dc(), 0, 0, int(width * factor), int(height * factor),
                          source.memory_dc(), 0, 0, width, height, platform::SRCCOPY);
}

} // namespace

bool Bitmap::is_safe_name(const std::u16string& name)
{
    // The search set is built with an explicit length of 3 so that it holds the NUL, which a
    // terminated literal alone would stop before. Example: "a/b", ".." and "%x" are refused, while
    // "arrow" is accepted.
    const bool safe = !name.empty() && name != u"." && name != u".." && name.front() != u'%' &&
                      name.find_first_of(std::u16string(u"/\\\0", 3)) == std::u16string::npos;
    if (!safe)
        os::log() << u"Bitmap::is_safe_name refused picture name {" << name << u"}\n";
    return safe;
}

void Bitmap::load(const BitmapKey& key, ImageLoader& images)
{
    // Clearing first makes every early return below leave an unloaded bitmap; scale_ is kept even
    // for a refused name.
    clear();
    scale_ = key.scale;
    if (!is_safe_name(key.name))
        return;
    // Example: "arrow" at scale 2 tries "arrow_x2" first, and a file found there is used as it is,
    // without stretching.
    const std::u16string variant = key.name + u"_x" + fundo::format_int(scale_).wide();
    if (scale_ != 1 && load_image_files(images, variant))
        return;
    if (!load_image_files(images, key.name))
        return;
    if (scale_ != 1)
        rescale(scale_);
}

bool Bitmap::load_image_files(ImageLoader& images, const std::u16string& name)
{
    image_ = images.load_image(name, 0);
    if (!image_)
        return false;
    // A "_1" mask wins; the "_8" file is tried only when it is missing, and only that case sets
    // has_alpha_.
    mask_ = images.load_image(name + u"_1", 0);
    if (!mask_) {
        mask_ = images.load_image(name + u"_8", 24);
        has_alpha_ = bool(mask_);
    }
    // The size comes from the file as loaded, so an enlarged bitmap still reports its design size.
    const platform::BitmapInfo info = info_of(image_.get());
    width_ = info.width;
    height_ = info.height;
    return true;
}

void Bitmap::rescale(int scale)
{
    const platform::BitmapInfo image_info = info_of(image_.get());
    os::log() << u"bmp: Width=" << image_info.width << u" Height=" << image_info.height
              << u" bmBitsPixel=" << image_info.bits_per_pixel << u" bmPlanes=" << image_info.planes
              << u"\n";
    const platform::WindowDc screen(0);
    GdiOwner image = create_enlarged(screen.get(), image_info, scale);
    GdiOwner mask;
    if (mask_) {
        const platform::BitmapInfo mask_info = info_of(mask_.get());
        os::log() << u"bitmap_info_a: bmBitsPixel=" << mask_info.bits_per_pixel << u" bmPlanes="
                  << mask_info.planes << u"\n";
        mask = create_enlarged(screen.get(), mask_info, scale);
    }
    // The result counts only when the image and, if there was a mask, the mask were both created;
    // otherwise both are dropped and the bitmap ends up not loaded.
    const bool complete = image && (!mask_ || mask);
    if (complete && mask)
        stretch_copy(screen.get(), mask_.get(), mask.get(), width_, height_, scale);
    if (complete)
        stretch_copy(screen.get(), image_.get(), image.get(), width_, height_, scale);
    if (!complete) {
        image.reset();
        mask.reset();
        has_alpha_ = false;
    }
    image_ = std::move(image);
    mask_ = std::move(mask);
}

void Bitmap::clear()
{
    image_.reset();
    mask_.reset();
    has_alpha_ = false;
    width_ = 0;
    height_ = 0;
}

} // namespace vestro
