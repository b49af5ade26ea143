#pragma once

// Reading a whole text from a resource and deciding its encoding: an even number of at least two
// bytes that starts with FF FE is UTF-16 little-endian (without the mark); anything else is
// 8-bit text. A UTF-16 text without the mark is therefore read as 8-bit text, and a text of odd
// length is always 8-bit. Neither function records errors; a short read leaves the output empty.

#include <cstdint>
#include <string>

#include "base/fundo/resource_reader.h"

namespace fundo {

// Reads the rest of reader (from its position, at most maximum bytes). Returns true when the text
// was UTF-16 (stored in wide); false when it was 8-bit (stored in narrow) or nothing could be
// read. The output not chosen is left as it was.
bool read_text(ResourceReader& reader, std::string& narrow, std::u16string& wide,
               std::int32_t maximum);

// The text as a wide string: UTF-16 as read, or 8-bit text converted through the ANSI code page
// (empty when that conversion fails).
std::u16string read_text_wide(ResourceReader& reader, std::int32_t maximum);

} // namespace fundo
