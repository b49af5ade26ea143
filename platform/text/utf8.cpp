/*
 * Converts between UTF-8 and UTF-16 one whole code point at a time: each direction decodes a code
 * point, then re-encodes it with append_utf8 or append_utf16. Malformed input never stops a
 * conversion. A lone surrogate or an invalid UTF-8 byte becomes U+FFFD, and only the UTF-8 reader
 * reports that this happened.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Takes a code point no greater than 0x10FFFF; callers pass only a single UTF-16 unit, a joined
// surrogate pair or a validated decode. For example, U+00E9 gives the bytes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // Example: U+1F600 less 0x10000 is 0xF600. Its top ten bits, 0x3D, and its low ten bits,
    // 0x200, give the pair D83D DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (code >> 10));
    out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
}

bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes the sequence at text[i]; returns its length, 0 when it is invalid.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so nothing is read past the end.
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates; for example, C0 80
    // decodes to 0, which is below the 0x80 minimum for two bytes.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // Joins a valid pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            unit = replacement;
        }
        append_utf8(out, unit);
    }
    return out;
}

bool utf8_to_utf16(std::string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    bool valid = true;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = decode_utf8(text, i, code);
        if (length == 0) {
            append_utf16(out, replacement);
            valid = false;
            // Skips only the failing byte, so the next byte is tried as a fresh start; C3 41 gives
            // U+FFFD and then 'A'.
            ++i;
            continue;
        }
        append_utf16(out, code);
        i += length;
    }
    return valid;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string out;
    utf8_to_utf16(text, out);
    return out;
}

} // namespace platform
