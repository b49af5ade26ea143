#pragma once

// Reader of uncompressed BMP files: 1, 4 and 8 bits per pixel through a colour table, 16 and
// 32 bits as BI_RGB or BI_BITFIELDS, 24 bits; rows bottom-up (positive height) or top-down
// (negative height), each padded to 4 bytes. Information headers of 12 (core), 40 and more
// bytes (the masks of the larger headers are honoured, an alpha mask included). Colour indices
// beyond the table give black. Pixels without an alpha mask are opaque.
//
// Refused, with an error text: a signature other than "BM", headers cut short, a width or
// height of 0, sides beyond the picture caps (image_source.h), a bit count or compression not
// listed above, a colour table larger than the bit count allows, a pixel offset inside the
// headers, and pixel data that the known length of the data cannot hold or that ends early.

#include <cstdint>
#include <span>

#include "platform/image/image_source.h"

namespace platform {

DecodedImage decode_bmp(ImageSource& source);
DecodedImage decode_bmp(std::span<const std::uint8_t> bytes);

} // namespace platform
