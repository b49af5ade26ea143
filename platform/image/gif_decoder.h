#pragma once

// GIF reader (giflib): the first image of the file, placed on the logical screen (grown to
// hold the image when the screen is given smaller). Pixels of the transparency index of the
// image's graphic control extension keep their colour with alpha 0; pixels outside the image
// are transparent black; the others are opaque. Interlaced images are put in row order. The
// file is streamed and the images after the first are not read.
//
// Refused, with an error text: a bad signature, an image side of 0, a screen or placed image
// beyond the picture caps (image_source.h), an image without any colour table, and data that
// ends within the image. Extensions other than the graphic control are passed over unkept.

#include <cstdint>
#include <span>

#include "platform/image/image_source.h"

namespace platform {

DecodedImage decode_gif(ImageSource& source);
DecodedImage decode_gif(std::span<const std::uint8_t> bytes);

} // namespace platform
