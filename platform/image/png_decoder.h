#pragma once

// PNG reader (libpng): any colour type and bit depth, interlaced or not, decoded into 8-bit
// pixels with their alpha (opaque where the file has none; a tRNS chunk gives alpha). The
// image is streamed from its source.
//
// Refused, with libpng's error text or our own: a bad signature or damaged chunks, sides beyond
// the picture caps (image_source.h), and data that ends before the image does. Text, profiles
// and the other chunks that do not change the pixels are skipped unread whatever their size;
// libpng holds no chunk beyond 1 MB.

#include <cstdint>
#include <span>

#include "platform/image/image_source.h"

namespace platform {

DecodedImage decode_png(ImageSource& source);
DecodedImage decode_png(std::span<const std::uint8_t> bytes);

} // namespace platform
