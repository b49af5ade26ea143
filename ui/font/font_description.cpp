/*
 * Orders font descriptions for the cache map and reads a skin's description text field by field,
 * stopping at the first field that does not read.
 */
#include "ui/font/font_description.h"

#include <tuple>

#include "base/fundo/text.h"

namespace vestro {

namespace {

// Reads one flag field; the flag is set only when the field reads.
const char16_t* read_flag(std::uint8_t& flag, const char16_t* at, const char16_t* end)
{
    int value = 0;
    const char16_t* after = fundo::parse_int_wide(value, at, end);
    // A failed read leaves the flag as it was; any non-zero value stores 1.
    if (after)
        flag = value != 0 ? 1 : 0;
    return after;
}

} // namespace

bool operator<(const FontDescription& a, const FontDescription& b)
{
    // Compares the tuples in order, scale first, so every scale-1 description sorts before every
    // scale-2 one.
    return std::tie(a.scale, a.height, a.bold, a.italic, a.underline, a.face) <
           std::tie(b.scale, b.height, b.bold, b.italic, b.underline, b.face);
}

FontDescription default_font_description(int scale)
{
    FontDescription description;
    description.scale = scale;
    return description;
}

bool parse_font_description(FontDescription& description, std::u16string_view text)
{
    const char16_t* at = text.data();
    const char16_t* end = text.data() + text.size();
    at = fundo::parse_int_wide(description.height, at, end);
    if (!at)
        return false;
    // The flags are read as bold, italic, then underline; on a failure the function returns with
    // the earlier flags already stored.
    for (std::uint8_t* flag : {&description.bold, &description.italic, &description.underline}) {
        at = read_flag(*flag, at, end);
        if (!at)
            return false;
    }
    at = fundo::skip_spaces(at, end);
    // The face takes every remaining unit, inner blanks included.
    description.face.assign(at, end);
    return true;
}

} // namespace vestro
