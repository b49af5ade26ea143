#pragma once

// A program's command line as the device hands it over: one text. The shell starts programs
// with that text as their one argument, so it comes back unchanged; arguments typed by hand on
// a terminal are joined by single blanks.

#include <string>

namespace platform {

std::u16string command_line_text(int argc, const char* const* argv);

} // namespace platform
