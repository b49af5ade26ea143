#pragma once

// The picture decoder of the platform: finds the format of the data from its first bytes (or,
// when they match none, from the format the caller expects, usually by the file's extension)
// and hands it to the decoder of that format, then gives the pixels the requested bit depth.
//
//   ImageSource source(read_member, member_size);
//   DecodedImage image = decode_image(source, image_format_of_extension(u"gif"), 0);
//
// Bit depths: 0 asks for the screen's depth (32: pixels with their alpha as decoded); 32 the
// same; 24 drops the alpha, every pixel opaque with its colour unchanged, so a grey picture
// keeps its exact grey levels. Other depths are refused.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/image/image_source.h"

namespace platform {

enum class ImageFormat { unknown, bmp, gif, jpeg, png };

// The depth of the screen's pixels, which a requested depth of 0 stands for.
inline constexpr int screen_bit_depth = 32;

// The format whose signature begins the bytes; unknown when none does.
ImageFormat sniff_image_format(std::span<const std::uint8_t> head);

// The format an extension names ("bmp", "gif", "jpg", "jpeg", "png", any case, without the
// dot); unknown for any other.
ImageFormat image_format_of_extension(std::u16string_view extension);

DecodedImage decode_image(ImageSource& source, ImageFormat expected, int bit_depth);

} // namespace platform
