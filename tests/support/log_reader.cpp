/*
 * Reads the program's log back: its bytes are paired into UTF-16 units low byte first, and the
 * text is given as written, as UTF-8, or searched for labels.
 */
#include "tests/support/log_reader.h"

#include "platform/files/special_folders.h"
#include "platform/text/utf8.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

std::filesystem::path log_path()
{
    return platform::utf16_to_utf8(platform::app_full_name()) + ".txt";
}

std::u16string read_utf16(const std::filesystem::path& path)
{
    const std::string bytes = ScratchFolder::read_file(path);
    std::size_t at = bytes.starts_with("\xFF\xFE") ? 2 : 0;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Pairs stop before a last odd byte: after the mark, five bytes give two units.
    for (; at + 1 < bytes.size(); at += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
    return text;
}

std::u16string log_text()
{
    return read_utf16(log_path());
}

std::string log_text_utf8()
{
    return platform::utf16_to_utf8(log_text());
}

std::size_t occurrences(const std::string& text, const std::string& label)
{
    std::size_t count = 0;
    // Each search restarts one byte past the last find, so overlaps count: "aaa" holds "aa" twice.
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        ++count;
    return count;
}

} // namespace test_support
