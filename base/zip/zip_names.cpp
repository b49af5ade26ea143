/*
 * Turns the stored bytes of entry names into UTF-16 and cuts an entry name down to its last
 * component for extraction.
 */
#include "base/zip/zip_names.h"

#include <cstring>
#include <string_view>

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

std::u16string zip_name_to_wide(const char* bytes, std::size_t count, bool utf8)
{
    // Example: the bytes "a\0b" with count 3 become count 1, giving the name "a".
    const void* nul = count > 0 ? std::memchr(bytes, 0, count) : nullptr;
    if (nul != nullptr)
        count = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
    if (utf8)
        return platform::utf8_to_utf16(std::string_view(bytes, count));
    std::u16string wide(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (!platform::ansi_byte_to_wide(byte, wide[i]))
            wide[i] = byte;
    }
    return wide;
}

std::u16string zip_extract_name(const std::u16string& entry_name)
{
    std::size_t separator = entry_name.find_last_of(u"/\\");
    std::u16string name =
        separator == std::u16string::npos ? entry_name : entry_name.substr(separator + 1);
    // Example: "today/track.0" gives "track.0"; "docs/" gives an empty name.
    if (name.empty() || name == u"." || name == u"..")
        return {};
    return name;
}
