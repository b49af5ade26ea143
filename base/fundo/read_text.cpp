/*
 * Reads the rest of a reader and sorts it by its first two bytes into UTF-16 or 8-bit text;
 * read_text_wide turns either into a wide string.
 */
#include "base/fundo/read_text.h"

#include <vector>

#include "base/fundo/text.h"

namespace fundo {
namespace {

// Reads exactly count bytes; false when fewer arrive.
bool read_exactly(ResourceReader& reader, std::vector<char>& bytes, std::int32_t count)
{
    bytes.resize(static_cast<std::size_t>(count));
    // A count of zero succeeds without touching the reader.
    return count == 0 || reader.read(bytes.data(), count) == count;
}

} // namespace

bool read_text(ResourceReader& reader, std::string& narrow, std::u16string& wide,
               std::int32_t maximum)
{
    std::int32_t available = reader.size() - reader.position();
    // Takes the smaller of maximum and what lies between the position and the end, never below
    // zero.
    std::int32_t wanted = maximum < available ? maximum : available;
    if (wanted < 0)
        wanted = 0;
    std::vector<char> bytes;
    // Input that is odd or under two bytes cannot hold the mark plus whole units, so it is 8-bit:
    // 5 bytes go straight to narrow.
    if (wanted % 2 != 0 || wanted < 2) {
        if (read_exactly(reader, bytes, wanted))
            narrow.assign(bytes.begin(), bytes.end());
        return false;
    }
    char mark[2];
    if (reader.read(mark, 2) != 2)
        return false;
    if (!read_exactly(reader, bytes, wanted - 2))
        return false;
    if (static_cast<unsigned char>(mark[0]) == 0xFF &&
        static_cast<unsigned char>(mark[1]) == 0xFE) {
        wide.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < wide.size(); ++i) {
            auto low = static_cast<unsigned char>(bytes[2 * i]);
            auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
            // Each unit is built low byte first, as little-endian requires: bytes 41 00 give
            // 0x0041.
            wide[i] = static_cast<char16_t>(low | (high << 8));
        }
        return true;
    }
    // Without the mark, the two bytes already read belong to the 8-bit text and are put back in
    // front.
    narrow.assign(mark, 2);
    narrow.append(bytes.begin(), bytes.end());
    return false;
}

std::u16string read_text_wide(ResourceReader& reader, std::int32_t maximum)
{
    std::string narrow;
    std::u16string wide;
    if (read_text(reader, narrow, wide, maximum))
        return wide;
    std::u16string converted;
    to_wide(narrow, converted);
    return converted;
}

} // namespace fundo
