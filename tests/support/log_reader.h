#pragma once

// The program's log read back: "<program folder>/<program file name>.txt", UTF-16
// little-endian behind a byte-order mark. Callers flush the log stream first.

#include <cstddef>
#include <filesystem>
#include <string>

namespace test_support {

// Where the log of the program goes, for the program folder in force now.
std::filesystem::path log_path();

// The text of a UTF-16 little-endian file less its byte-order mark; "" when it is missing. A
// last odd byte is left out.
std::u16string read_utf16(const std::filesystem::path& path);

// The program's log so far, as written and as UTF-8.
std::u16string log_text();
std::string log_text_utf8();

// How often the text holds the label: how many times a step of the program shows in its log.
std::size_t occurrences(const std::string& text, const std::string& label);

} // namespace test_support
