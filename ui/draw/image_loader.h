#pragma once

// Finds and decodes one image of a skin by name. The skin's zip archive is searched first,
// then the skin's folder:
//   1. archive member <name>.gif
//   2. archive member <name>.bmp
//   3. file <name>.png in the folder
//   4. files <name>.bmp, <name>.gif, <name>.jpg in the folder, in this order.
// A missing member or file moves on to the next one. A member that exists but does not decode,
// or a PNG file that cannot be read whole, ends the search without an image; a damaged loose
// PNG, BMP, GIF or JPEG file moves on. Decoder errors are logged.
//
// Archive members decode at the requested bit depth (0: the screen's), loose files at the
// screen's; both are streamed through the decoder, never read whole.
//
// The archive is opened once per loader and its members indexed on the first look-up, so one
// loader kept for a whole skin finds every image, mask and scale variant without walking the
// archive again.

#include "base/fundo/nocopy.h"
#include "base/zip/zip_file.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/image/image_decoder.h"

#include <string>

namespace vestro {

class ImageLoader : fundo::Nocopy {
public:
    // `archive` is the skin file's path: a zip archive of stored members, or a plain skin file
    // (which has no members). Loose files are looked for in its folder.
    explicit ImageLoader(const std::u16string& archive);

    // The skin file's path as given.
    const std::u16string& archive_path() const { return archive_path_; }
    // The skin archive itself, for reading its other members.
    fundo::ZipFile& archive() { return archive_; }

    // The image as a new bitmap; none when no step finds it.
    platform::GdiOwner load_image(const std::u16string& name, int bit_depth);

private:
    enum class Outcome { found, missing, failed };

    Outcome load_member(const std::u16string& member, platform::ImageFormat format, int bit_depth,
                        platform::GdiOwner& bitmap);
    Outcome load_png_file(const std::u16string& path, platform::GdiOwner& bitmap);
    Outcome load_loose_file(const std::u16string& path, platform::ImageFormat format,
                            platform::GdiOwner& bitmap);

    std::u16string archive_path_;
    fundo::ZipFile archive_;
    std::u16string folder_;
};

} // namespace vestro
