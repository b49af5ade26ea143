#pragma once

// What a skin says about one font: its size in points, the skin scale, the three style flags and
// the face name. A description is the key of the font cache (ui/font_cache.h): two equal
// descriptions share one platform font.
//
// In a skin a description is a short text of five fields separated by white space: the height,
// the bold, italic and underline flags as integers (non-zero is on) and the face, which is the
// rest of the text and may hold blanks: "14 1 0 0 Tahoma", "9 1 1 1 Courier New".

#include <cstdint>
#include <string>
#include <string_view>

namespace vestro {

struct FontDescription {
    int height = 12;            // character height in points at scale 1
    int scale = 1;              // the skin scale, 1 or 2
    std::uint8_t bold = 0;      // 0 or 1
    std::uint8_t italic = 0;    // 0 or 1
    std::uint8_t underline = 0; // 0 or 1
    std::u16string face = u"Tahoma";

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The cache order: scale, height, bold, italic, underline, then the face by UTF-16 code units
// (a prefix first).
bool operator<(const FontDescription& a, const FontDescription& b);

// Height 12, the given scale, no flags, face "Tahoma".
FontDescription default_font_description(int scale);

// Reads the description text into `description`, which should already hold the defaults (the
// skin reader passes default_font_description(scale)). True when all five fields were read.
// On false, whatever was read before the failing field stands and the rest keeps its value:
// "14" alone sets the height only. The face is everything after the white space that follows
// the underline field, even nothing: "14 1 0 0" gives an empty face.
bool parse_font_description(FontDescription& description, std::u16string_view text);

} // namespace vestro
