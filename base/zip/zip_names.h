#pragma once

// Entry names of zip archives, shared by the archive readers and by whatever extracts members.

#include <cstddef>
#include <string>

// The flag bit of a zip header that marks its name as UTF-8.
constexpr unsigned zip_utf8_name_flag = 0x0800;

// The wide text of an entry name as stored: count bytes, cut at the first NUL byte; UTF-8 when
// utf8 is set, else the ANSI code page (a byte the code page leaves undefined keeps its value).
std::u16string zip_name_to_wide(const char* bytes, std::size_t count, bool utf8);

// The name under which an entry may be extracted into a folder: the part after its last "/" or
// "\". Empty, meaning "do not extract", when that part is empty, "." or "..", so no entry name
// can reach outside the destination folder.
std::u16string zip_extract_name(const std::u16string& entry_name);
