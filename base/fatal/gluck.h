#pragma once

#include <string>

// The fatal reporter: programming errors and skins that lack a part the program needs end here.
// It logs "Gluck: <message> @ <where>", flushes the log, shows the message in a box captioned
// with the place, and ends the process at once with a non-zero status.
[[noreturn]] void Gluck(const std::u16string& where, const std::u16string& message);
