#pragma once

// UTF-8 at the POSIX boundary (file contents, paths, the terminal) and UTF-16 inside.

#include <string>
#include <string_view>

namespace platform {

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte of an invalid or overlong sequence becomes U+FFFD; false is then
// returned (the text is converted anyway).
bool utf8_to_utf16(std::string_view text, std::u16string& out);
std::u16string utf8_to_utf16(std::string_view text);

// The two halves of a UTF-16 surrogate pair.
inline bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace platform
