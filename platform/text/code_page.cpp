/*
 * Converts between single Windows-1252 bytes and UTF-16 code units, lowercases UTF-16 code units,
 * and tests them for spaces and digits. Bytes below 0x80 and from 0xA0 up map to the code unit of
 * the same value. Only 0x80 to 0x9F go through the 32-entry row, where a 0 entry makes the
 * conversion fail. The buffer converters check every unit before writing any. `lower_case` maps
 * one unit at a time without context, using fixed offsets and pair rules over ranges, and returns
 * anything outside them unchanged.
 */
#include "platform/text/code_page.h"

#include <array>

namespace platform {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> high_control_row = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool in(char16_t c, char16_t first, char16_t last)
{
    return c >= first && c <= last;
}

// Ranges where capitals and small letters alternate, the capital on the even code.
bool is_even_capital_pair(char16_t c)
{
    return in(c, 0x0100, 0x012F) || in(c, 0x0132, 0x0137) || in(c, 0x014A, 0x0177) ||
           in(c, 0x0460, 0x0481) || in(c, 0x048A, 0x04BF) || in(c, 0x04D0, 0x052F) ||
           in(c, 0x03D8, 0x03EF);
}

// Ranges where the capital is on the odd code.
bool is_odd_capital_pair(char16_t c)
{
    return in(c, 0x0139, 0x0148) || in(c, 0x0179, 0x017E) || in(c, 0x04C1, 0x04CE);
}

char16_t lower_case_greek(char16_t c)
{
    if (c == 0x0386)
        return 0x03AC;
    if (in(c, 0x0388, 0x038A))
        return static_cast<char16_t>(c + 0x25);
    if (c == 0x038C)
        return 0x03CC;
    if (in(c, 0x038E, 0x038F))
        return static_cast<char16_t>(c + 0x3F);
    if (in(c, 0x0391, 0x03A1) || in(c, 0x03A3, 0x03AB))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

char16_t lower_case_cyrillic(char16_t c)
{
    if (in(c, 0x0400, 0x040F))
        return static_cast<char16_t>(c + 0x50);
    if (in(c, 0x0410, 0x042F))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x04C0)
        return 0x04CF;
    return c;
}

} // namespace

bool ansi_byte_to_wide(unsigned char byte, char16_t& wide)
{
    if (byte < 0x80 || byte >= 0xA0) {
        wide = byte;
        return true;
    }
    // Subtracting 0x80 indexes the row from 0 to 31, so byte 0x82 reads entry 2.
    char16_t mapped = high_control_row[byte - 0x80];
    if (mapped == 0)
        return false;
    wide = mapped;
    return true;
}

bool wide_to_ansi_byte(char16_t wide, unsigned char& byte)
{
    if (wide < 0x80 || in(wide, 0xA0, 0xFF)) {
        byte = static_cast<unsigned char>(wide);
        return true;
    }
    // This is a linear search of the 32 entries, and the index found is added back to 0x80.
    for (std::size_t i = 0; i < high_control_row.size(); ++i) {
        if (high_control_row[i] != 0 && high_control_row[i] == wide) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool ansi_to_wide(const char* bytes, std::int32_t count, char16_t* wide)
{
    // A first pass checks every byte so that a failing call leaves `wide` untouched; a count of
    // zero or below succeeds without writing anything.
    for (std::int32_t i = 0; i < count; ++i) {
        char16_t unit;
        if (!ansi_byte_to_wide(static_cast<unsigned char>(bytes[i]), unit))
            return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        ansi_byte_to_wide(static_cast<unsigned char>(bytes[i]), wide[i]);
    }
    return true;
}

bool wide_to_ansi(const char16_t* wide, std::int32_t count, char* bytes)
{
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char byte;
        if (!wide_to_ansi_byte(wide[i], byte))
            return false;
    }
    // This second pass runs only once every unit is known to map, so `bytes` is never partly
    // written on failure.
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char byte = 0;
        wide_to_ansi_byte(wide[i], byte);
        bytes[i] = static_cast<char>(byte);
    }
    return true;
}

char16_t lower_case(char16_t c)
{
    if (in(c, u'A', u'Z'))
        return static_cast<char16_t>(c + 0x20);
    // Below 0xC0, only A to Z change.
    if (c < 0xC0)
        return c;
    // 0xD7 lies inside this range but is returned unchanged.
    if (in(c, 0xC0, 0xDE) && c != 0xD7)
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x0130)
        return u'i';
    if (c == 0x0178)
        return 0x00FF;
    // Setting the low bit lowercases a capital and leaves a small letter as it is: 0x0100 gives
    // 0x0101, and 0x0101 stays 0x0101.
    if (is_even_capital_pair(c))
        return static_cast<char16_t>(c | 1);
    // Only odd codes move up by one: 0x0139 gives 0x013A, while 0x013A comes back unchanged.
    if (is_odd_capital_pair(c))
        return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (in(c, 0x0370, 0x03FF))
        return lower_case_greek(c);
    if (in(c, 0x0400, 0x04FF))
        return lower_case_cyrillic(c);
    // This range is shifted by 0x20 like A to Z, so 0xFF21 gives 0xFF41.
    if (in(c, 0xFF21, 0xFF3A))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

void lower_case_buffer(char16_t* text, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        text[i] = lower_case(text[i]);
}

bool is_wide_space(char16_t c)
{
    return in(c, 0x09, 0x0D) || c == 0x20 || c == 0x1680 || in(c, 0x2000, 0x2006) ||
           in(c, 0x2008, 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool is_wide_digit(char16_t c)
{
    return in(c, u'0', u'9');
}

bool is_narrow_space(char byte)
{
    // Only 0x09 to 0x0D and space count here, while `is_wide_space` also accepts the listed code
    // points above 0xFF.
    return (byte >= 0x09 && byte <= 0x0D) || byte == ' ';
}

bool is_narrow_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

} // namespace platform
