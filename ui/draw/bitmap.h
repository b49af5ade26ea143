#pragma once

// One image of a skin, loaded once per archive, name and scale and shared by every picture
// that shows it (through vestro::BitmapCache): the image bitmap at the device scale, and its
// mask when the skin has one.
//
// Masks: a file named after the image with "_1" (black transparent, white opaque) or "_8"
// (grey levels: 0 transparent, 255 opaque) beside it; "_1" wins when both exist. At scale 2
// an image "<name>_x2" is used as it is when present; otherwise "<name>" is enlarged by
// stretching. Where images are searched, and in which order, is vestro::ImageLoader's part.
//
// A name that would leave the skin's folder or archive (empty, ".", "..", a separator, a
// leading path macro, a NUL) is refused: the bitmap stays not loaded, with a log line.

#include "base/fundo/nocopy.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_owner.h"

#include <string>

namespace vestro {

struct BitmapKey;
class ImageLoader;

class Bitmap : fundo::Nocopy {
public:
    Bitmap() = default;

    // Loads the images of the key through `images`, the loader of the key's archive; when that
    // fails the bitmap stays not loaded.
    void load(const BitmapKey& key, ImageLoader& images);

    // The image is present.
    bool is_loaded() const { return bool(image_); }

    // The size of the image as loaded, before any enlargement.
    int width() const { return width_; }
    int height() const { return height_; }
    // The image and mask at the device scale; none when absent.
    platform::GdiObject image() const { return image_.get(); }
    platform::GdiObject mask() const { return mask_.get(); }
    // The mask holds grey levels of opacity (it came from an "_8" file).
    bool has_alpha() const { return has_alpha_; }
    // The scale of the key: the size of one design pixel in device pixels.
    int scale() const { return scale_; }

    // True when a picture name stays inside its skin's folder and archive; a refused name is
    // logged.
    static bool is_safe_name(const std::u16string& name);

private:
    bool load_image_files(ImageLoader& images, const std::u16string& name);
    void rescale(int scale);
    void clear();

    int width_ = 0;
    int height_ = 0;
    platform::GdiOwner image_;
    platform::GdiOwner mask_;
    bool has_alpha_ = false;
    int scale_ = 1;
};

} // namespace vestro
