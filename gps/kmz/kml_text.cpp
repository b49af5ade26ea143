/*
 * Formats KML colour and number text; colours come out as alpha, blue, green, red hex digits.
 */
#include "gps/kmz/kml_text.h"

#include "base/fundo/text.h"

namespace {

void append_hex_byte(std::u16string& text, std::uint8_t byte)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // The high nibble comes first, so 0x0A becomes "0A".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
}

} // namespace

std::u16string kml_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // "FF" is the fixed full-opacity alpha byte.
    std::u16string text = u"FF";
    append_hex_byte(text, blue);
    append_hex_byte(text, green);
    append_hex_byte(text, red);
    return text;
}

std::u16string kml_number(double value)
{
    return fundo::format_double(value).wide();
}
