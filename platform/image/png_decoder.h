#pragma once

// PNG reader (libpng): any colour type and bit depth, interlaced or not, decoded into 8-bit
// pixels with their alpha (opaque where the file has none; a tRNS chunk gives alpha). The
// image is streamed from its source.
//
// Refused, with libpng's error text or our own: a bad signature or damaged chunks, a width or
// height beyond max_surface_side, and data that ends before the image does.

#include <cstdint>
#include <span>

#include "platform/image/image_source.h"

namespace platform {

DecodedImage decode_png(ImageSource& source);
DecodedImage decode_png(std::span<const std::uint8_t> bytes);

} // namespace platform
