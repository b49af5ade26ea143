#pragma once

// Reading PNG files back into surfaces, for comparing what was written or shown.

#include "platform/gdi/surface.h"

#include <cstdint>
#include <string>
#include <vector>

// The picture in the file (any PNG colour type, as 8-bit BGRA); empty when it cannot be read.
platform::Surface read_png_file(const std::string& path);
platform::Surface read_png_bytes(const std::vector<std::uint8_t>& bytes);

// The PNG colour type written in the file's header, -1 when there is none.
int png_color_type(const std::vector<std::uint8_t>& bytes);
