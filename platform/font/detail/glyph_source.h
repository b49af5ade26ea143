#pragma once

// One font at one size as the text renderer sees it: its line measures and its glyphs, each
// rendered once into 8-bit coverage and kept for the source's life.

#include <cstdint>
#include <vector>

#include "platform/font/font_engine.h"

namespace platform {

struct Glyph {
    int advance = 0; // whole pixels
    int left = 0;    // coverage column 0, relative to the pen position
    int top = 0;     // coverage row 0, relative to the line top
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, rows top to bottom, 255 fully inked
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;

    virtual FontMetrics metrics() const = 0;

    // The glyph of a Unicode code point; a character the face lacks gets the face's own
    // replacement glyph.
    virtual const Glyph& glyph(char32_t code_point) = 0;
};

} // namespace platform
