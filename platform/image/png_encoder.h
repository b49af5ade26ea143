#pragma once

// Surfaces written as PNG pictures (libpng): screenshots of the display and pictures that
// tests compare. Eight bits per sample, no interlace.

#include "platform/gdi/surface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PngChannels {
    rgba, // the alpha byte of each pixel kept
    rgb,  // alpha dropped: every pixel opaque (the screen's alpha byte means nothing)
};

// The PNG bytes of the surface; empty when the surface is empty or libpng failed.
std::vector<std::uint8_t> encode_png(const Surface& surface, PngChannels channels);

// Writes the surface as a PNG file at `path` (UTF-8). The picture goes to a temporary file
// beside it that replaces `path` only once complete, so a failed write leaves an older file
// whole. False, with the reason in `error` when given, on failure.
bool write_png(const Surface& surface, const std::string& path, PngChannels channels,
               std::string* error = nullptr);

} // namespace platform
