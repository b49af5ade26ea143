#pragma once

// Numbers and colours as KML writes them, always in the C locale.

#include <cstdint>
#include <string>

// "FF" followed by the blue, green and red bytes as two upper-case hexadecimal digits each:
// KML's alpha-blue-green-red order, fully opaque. (0, 0, 255) gives "FFFF0000".
std::u16string kml_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The "%f" text of the number (six decimals, "." whatever the user's locale).
std::u16string kml_number(double value);
