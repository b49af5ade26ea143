#pragma once

// Texts as the program's files hold them (its log, language files, skin property files):
// UTF-16 little-endian, two bytes a unit.

#include <string>

namespace test_support {

// The bytes of the text, without a byte-order mark.
inline std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace test_support
