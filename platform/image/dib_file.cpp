/*
 * Reads the whole BMP file into memory, decodes it, and wraps the pixels in a bitmap object. It
 * gives an empty owner when the file cannot be opened or does not decode.
 */
#include "platform/image/dib_file.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/image/bmp_decoder.h"
#include "platform/text/utf8.h"

namespace platform {

GdiOwner load_dib_file(const std::u16string& path)
{
    std::ifstream in(utf16_to_utf8(path), std::ios::binary);
    if (!in) {
        return GdiOwner();
    }
    // The file is read to its end into one vector, which decode_bmp takes as a block in memory.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    DecodedImage image = decode_bmp(bytes);
    if (!image.ok()) {
        return GdiOwner();
    }
    return GdiOwner(create_bitmap_from_surface(std::move(image.surface)));
}

} // namespace platform
