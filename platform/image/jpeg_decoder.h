#pragma once

// JPEG reader (libjpeg-turbo): baseline and progressive, grey, colour and CMYK (Adobe's
// inverted CMYK included), decoded into opaque pixels. The data is streamed in pieces of 4096
// bytes; data after the last row is not needed.
//
// Refused, with libjpeg's error text or our own: a bad signature or damaged data, sides beyond
// the picture caps (image_source.h), and data that ends before the last row, whether the file
// ends or its entropy-coded data does (libjpeg would fill the rest with grey). Comments,
// profiles and other application markers are skipped unkept.

#include <cstdint>
#include <span>

#include "platform/image/image_source.h"

namespace platform {

DecodedImage decode_jpeg(ImageSource& source);
DecodedImage decode_jpeg(std::span<const std::uint8_t> bytes);

} // namespace platform
