/*
 * Detects the encoding of XML bytes from their first four bytes or, failing that, from an encoding
 * declaration. UTF-16, UTF-32 and Latin-1 input is re-encoded as UTF-8, while UTF-8 input is left
 * alone and reported as false. guess_encoding looks at byte-order marks and at the zero bytes
 * around a leading '<', then at declared_encoding. The decoders read fixed-size units through
 * unit_at and emit each code point through append_utf8. The ASCII name-character tests here serve
 * the declaration parser and the XML writer's name checks.
 */
#include "base/fundo/xml_encoding.h"

#include <cstddef>
#include <cstdint>

namespace fundo {
namespace {

enum class Encoding { utf8, utf16_le, utf16_be, utf32_le, utf32_be, latin1 };

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // OR-ing 0x20 lowers an ASCII letter, so 'L' (0x4C) becomes 'l' (0x6C); an exact match is
        // accepted as well.
        if ((text[i] | ' ') != lower[i] && text[i] != lower[i])
            return false;
    }
    return true;
}

// The value of the encoding field of a declaration "<?xml ...?>" at the start of the bytes; ""
// when there is none. The first "en" before any '?' must begin it.
std::string_view declared_encoding(std::string_view b)
{
    // The declaration must open the bytes and be followed by white space, so "<?xml-stylesheet" is
    // not one.
    if (b.size() < 6 || !b.starts_with("<?xml") || !is_space(static_cast<unsigned char>(b[5])))
        return {};
    std::size_t at = b.find("en", 6);
    const std::size_t question = b.find('?', 6);
    if (at == std::string_view::npos || (question != std::string_view::npos && question < at))
        return {};
    // take consumes one expected character and advances at; skip advances past a run of characters
    // of one class.
    const auto take = [&](char c) { return at < b.size() && b[at] == c ? (++at, true) : false; };
    const auto skip = [&](bool (*is)(unsigned char)) {
        while (at < b.size() && is(static_cast<unsigned char>(b[at])))
            ++at;
    };
    for (char c : std::string_view("encoding")) {
        if (!take(c))
            return {};
    }
    skip(is_space);
    if (!take('='))
        return {};
    skip(is_space);
    // Anything but '"' is tried as the single quote, so an unquoted value fails at take.
    const char quote = at < b.size() && b[at] == '"' ? '"' : '\'';
    if (!take(quote))
        return {};
    const std::size_t begin = at;
    // The value is read as name characters, so encoding="ISO-8859-1" yields ISO-8859-1, which must
    // be followed by the same quote.
    skip(is_xml_name_char);
    const std::size_t end = at;
    return take(quote) ? b.substr(begin, end - begin) : std::string_view{};
}

Encoding guess_encoding(std::string_view b)
{
    // Fewer than four bytes are taken as UTF-8, which also keeps the four-byte reads below in
    // range.
    if (b.size() < 4)
        return Encoding::utf8;
    const auto d = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    // Matches the first four bytes against a pattern in which -1 stands for any byte.
    const auto bytes = [&](int b0, int b1, int b2, int b3) {
        return (b0 < 0 || d(0) == b0) && (b1 < 0 || d(1) == b1) && (b2 < 0 || d(2) == b2) &&
               (b3 < 0 || d(3) == b3);
    };
    // UTF-32 is tested first because FF FE 00 00 also begins like the UTF-16 mark FF FE, and '<'
    // 00 00 00 like '<' 00.
    if (bytes(0, 0, 0xFE, 0xFF) || bytes(0, 0, 0, '<'))
        return Encoding::utf32_be;
    if (bytes(0xFF, 0xFE, 0, 0) || bytes('<', 0, 0, 0))
        return Encoding::utf32_le;
    if (bytes(0xFE, 0xFF, -1, -1) || bytes(0, '<', -1, -1))
        return Encoding::utf16_be;
    if (bytes(0xFF, 0xFE, -1, -1) || bytes('<', 0, -1, -1))
        return Encoding::utf16_le;
    const std::string_view declared = declared_encoding(b);
    if (equals_ignoring_case(declared, "iso-8859-1") || equals_ignoring_case(declared, "latin1"))
        return Encoding::latin1;
    return Encoding::utf8;
}

void append_utf8(std::string& out, std::uint32_t c)
{
    const auto put = [&](std::uint32_t byte) { out.push_back(static_cast<char>(byte & 0xFF)); };
    // Each code point becomes one to four bytes by its range; U+00E9 gives C3 A9 (0xC0|0x03,
    // 0x80|0x29).
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

std::uint32_t unit_at(std::string_view b, std::size_t at, std::size_t size, bool big_endian)
{
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The byte order picks the index: for size 2 little-endian, b[at+1] is shifted in first,
        // so bytes 3C 00 give 0x003C.
        const auto byte = static_cast<unsigned char>(b[at + (big_endian ? i : size - 1 - i)]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

bool is_lead_surrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool is_trail_surrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

void decode_utf16(std::string_view b, bool big_endian, std::string& out)
{
    // An odd trailing byte is ignored.
    const std::size_t units = b.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unit_at(b, 2 * i, 2, big_endian);
        if (unit < 0xD800 || unit >= 0xE000) {
            append_utf8(out, unit);
        } else if (is_lead_surrogate(unit) && i + 1 < units) {
            const std::uint32_t next = unit_at(b, 2 * (i + 1), 2, big_endian);
            if (is_trail_surrogate(next)) {
                // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                append_utf8(out, 0x10000 + ((unit & 0x3FF) << 10) + (next & 0x3FF));
                ++i;
            }
        }
    }
}

void decode_utf32(std::string_view b, bool big_endian, std::string& out)
{
    // Trailing bytes short of a full four-byte unit are ignored.
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4)
        append_utf8(out, unit_at(b, at, 4, big_endian));
}

void decode_latin1(std::string_view b, std::string& out)
{
    // Each Latin-1 byte is the code point of the same value, so 0xE9 becomes C3 A9.
    for (char c : b)
        append_utf8(out, static_cast<unsigned char>(c));
}

} // namespace

bool xml_decode_to_utf8(std::string_view bytes, std::string& utf8)
{
    const Encoding encoding = guess_encoding(bytes);
    // False leaves utf8 untouched, so that the bytes can be used as they are.
    if (encoding == Encoding::utf8)
        return false;
    utf8.clear();
    // The reservation is a first guess; Latin-1 can grow up to twice its size as UTF-8.
    utf8.reserve(bytes.size());
    switch (encoding) {
    case Encoding::utf16_le:
    case Encoding::utf16_be:
        decode_utf16(bytes, encoding == Encoding::utf16_be, utf8);
        break;
    case Encoding::utf32_le:
    case Encoding::utf32_be:
        decode_utf32(bytes, encoding == Encoding::utf32_be, utf8);
        break;
    // Only latin1 reaches the default, since utf8 returned above.
    default:
        decode_latin1(bytes, utf8);
        break;
    }
    return true;
}

bool is_xml_name_start(unsigned char c)
{
    // Bytes from 0x80 up are accepted as they come, so names in multi-byte UTF-8 pass without
    // decoding.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool is_xml_name_char(unsigned char c)
{
    return is_xml_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace fundo
