#pragma once

// Lays a parsed skin out in the binary skin format (ui/skin_format.h): header, the 64 KiB pool
// of property names and string values, section names, the names list of pictures and fonts,
// then the section trees with their sorted property arrays.

#include <cstdint>
#include <vector>

#include "tools/skin-compiler/skin_source.h"

namespace skin_compiler {

// The file bytes; faults that only the layout reveals (names beyond the first 64 KiB, too many
// pictures) go to the diagnostics, and the result is then not to be written.
std::vector<std::uint8_t> write_skin(const SkinSource& source, Diagnostics& diagnostics);

} // namespace skin_compiler
