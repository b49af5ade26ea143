#pragma once

// Reads a skin source (FORMAT.md) into a SkinSource, reporting every fault found to the
// diagnostics with its line.

#include <string_view>

#include "tools/skin-compiler/skin_source.h"

namespace skin_compiler {

SkinSource parse_skin_source(std::string_view text, Diagnostics& diagnostics);

} // namespace skin_compiler
