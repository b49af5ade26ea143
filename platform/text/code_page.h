#pragma once

#include <cstdint>

// The device's 8-bit "ANSI" code page (Windows-1252, one byte to one character), its case rules
// for UTF-16 and its character classes. None of this depends on the user's locale.
namespace platform {

// The UTF-16 unit of one Windows-1252 byte; false for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool ansi_byte_to_wide(unsigned char byte, char16_t& wide);

// The Windows-1252 byte of one UTF-16 unit; false when the code page has no byte for it.
bool wide_to_ansi_byte(char16_t wide, unsigned char& byte);

// Converts count bytes into count UTF-16 units. False, with the output left as it was, when any
// byte is undefined in the code page.
bool ansi_to_wide(const char* bytes, std::int32_t count, char16_t* wide);

// Converts count UTF-16 units into count bytes. False, with the output left as it was, when any
// unit has no byte in the code page (no default character is substituted).
bool wide_to_ansi(const char16_t* wide, std::int32_t count, char* bytes);

// The lower-case form of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
// full-width Latin letters; every other unit (surrogates included) is returned unchanged.
char16_t lower_case(char16_t wide);

// Lower-cases count units in place.
void lower_case_buffer(char16_t* text, std::int32_t count);

// The white-space class of UTF-16 (tab to carriage return, blank, and the Unicode spaces other
// than the no-break ones).
bool is_wide_space(char16_t wide);

// The digit class: '0' to '9' only.
bool is_wide_digit(char16_t wide);

// The same two classes for 8-bit text, as the C locale has them (blank and tab to carriage return;
// '0' to '9').
bool is_narrow_space(char byte);
bool is_narrow_digit(char byte);

} // namespace platform
