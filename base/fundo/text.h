#pragma once

// The small toolkit every part of the program uses on its text: wide strings (UTF-16) and 8-bit
// strings in the ANSI code page (Windows-1252), conversions between them, case, character
// classes, number and bool formatting and parsing, and a string builder.
//
// Numbers are always written and read in the C locale ("1.500000", never "1,500000"), whatever
// the user's locale, so that files written here read back everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fundo {

// ---- Character ranges ---------------------------------------------------------------------

// A run of characters given by its first unit and its count.
template <typename Char>
struct TextRange {
    const Char* first = nullptr;
    std::int32_t count = 0;

    const Char* begin() const { return first; }
    const Char* end() const { return first + count; }
};

using NarrowRange = TextRange<char>;
using WideRange = TextRange<char16_t>;

// The range of a NUL-terminated text (a null pointer gives an empty range).
NarrowRange make_range_narrow(const char* text);
WideRange make_range_wide(const char16_t* text);

// ---- Conversions through the ANSI code page -------------------------------------------------

// Converts count bytes into count wide characters. True on success (the wide string becomes
// them); false when a byte is undefined in the code page (the string is left unchanged).
// A count of 0 gives an empty string.
bool narrow_to_wide(const char* bytes, std::int32_t count, std::u16string& wide);

// Converts count wide characters into count bytes. False, string unchanged, when a character has
// no byte in the code page.
bool wide_to_narrow(const char16_t* characters, std::int32_t count, std::string& narrow);

// Converts the 8-bit range into the wide string: the end position, or null on failure.
const char* assign_narrow_range(std::u16string& wide, const char* begin, const char* end);

// Converts the wide range into the 8-bit string: the end position, or null on failure.
const char16_t* assign_wide_range_narrow(std::string& narrow, const char16_t* begin,
                                         const char16_t* end);

// Copy a range of the same width into a string; return the end position.
const char16_t* assign_wide_range(std::u16string& wide, const char16_t* begin, const char16_t* end);
const char* assign_narrow_range_narrow(std::string& narrow, const char* begin, const char* end);

// Whole-string conversion 8-bit to wide; true on success (wide unchanged on failure).
bool to_wide(const std::string& narrow, std::u16string& wide);

// The whole 8-bit string converted to wide text (empty when the conversion fails).
std::u16string wide_string(const std::string& narrow);

// The whole wide string converted to 8-bit text (empty when the conversion fails).
std::string narrow_string(const std::u16string& wide);

// A lower-case copy, by the platform's case rules, over the whole length.
std::u16string to_lower(std::u16string text);

// ---- Character classes and small readers ----------------------------------------------------

bool is_space(char16_t character);
bool is_digit(char16_t character);
bool is_space(char character);
bool is_digit(char character);

// The first position in [begin, end) that is not white space, or end.
const char16_t* skip_spaces(const char16_t* begin, const char16_t* end);
const char* skip_spaces(const char* begin, const char* end);

// Clears word, appends the characters up to the first white space, and returns the position of
// that white space (or end).
const char16_t* read_word(std::u16string& word, const char16_t* begin, const char16_t* end);

// ---- Values to text ------------------------------------------------------------------------

// The text of one formatted number, held in a buffer large enough for any "%f" of a double.
class NumberText {
public:
    static constexpr std::size_t capacity = 400;

    NumberText() = default;
    NumberText(const char* text, std::size_t length);

    const char* begin() const { return buffer_; }
    const char* end() const { return buffer_ + length_; }
    std::int32_t length() const { return static_cast<std::int32_t>(length_); }
    std::string_view view() const { return {buffer_, length_}; }
    std::string narrow() const { return std::string(view()); }
    std::u16string wide() const;

private:
    char buffer_[capacity] = {};
    std::size_t length_ = 0;
};

NumberText format_int(int value);                               // "%d"
NumberText format_unsigned(unsigned value);                     // "%u"
NumberText format_long(long value);                             // "%ld"
NumberText format_unsigned_long(unsigned long value);           // "%lu"
NumberText format_long_long(long long value);                   // "%lld"
NumberText format_unsigned_long_long(unsigned long long value); // "%llu"
NumberText format_double(double value);                         // "%f": six decimals, no exponent

// One row of the bool-name table. A row's wide name, where present, is used instead of its
// narrow name; no row of this program has one.
struct BoolName {
    int value;
    const char* narrow_name;
    const char16_t* wide_name;
};

// "true", "false", "True", "False", "TRUE", "FALSE", "1", "0" in this order, with the values
// 1 and 0, ended by a row whose narrow name is null.
extern const BoolName bool_names[];

// The first row whose value equals value: 1 gives "true", 0 gives "false"; null for any other.
const BoolName* format_bool(int value);

// The text of a bool-name row.
std::u16string bool_name_text(const BoolName& row);

// text becomes the "%d" text.
void to_text(int value, std::u16string& text);

// text becomes "true" or "false"; false when no row matched (text unchanged).
bool to_text(bool value, std::u16string& text);

// ---- Text to values ------------------------------------------------------------------------

// The integer at the start of the text (leading white space and a sign allowed, trailing
// characters allowed). True on success; false for a number that does not fit an int.
bool parse_int(std::u16string text, int& value);

// The double at the start of the text, as parse_double_wide reads it.
bool parse_double(std::u16string text, double& value);

// One of the exact bool names (case matters, no white space). No match: false, value unchanged.
bool parse_bool(std::u16string text, bool& value);

// Integer parser: skips white space, one optional "-" or "+", then decimal digits. Returns the
// position after the last digit, or null when there was none (value is then 0); an empty or
// all-blank range, a sign at its end, or a number beyond the range of int fails without
// storing.
const char16_t* parse_int_wide(int& value, const char16_t* begin, const char16_t* end);
const char* parse_int_narrow(int& value, const char* begin, const char* end);

// Double parser: white space, sign, integer digits, "." (consumed; a fraction only when input
// follows), fraction digits, then an optional "e"/"E" exponent read by the integer parser (a
// failed exponent, one beyond the range of int included, fails the whole parse). Returns the
// position after the last character used, or null (value unchanged) when no digit was read or
// the number lies beyond the largest double; one below the smallest reads as 0.
const char16_t* parse_double_wide(double& value, const char16_t* begin, const char16_t* end);
const char* parse_double_narrow(double& value, const char* begin, const char* end);

// ---- String builder -------------------------------------------------------------------------
// Each appends to target and returns it, so that calls chain. A null text appends nothing.

std::u16string& append_string(std::u16string& target, std::u16string other);
std::u16string& append_text(std::u16string& target, const char16_t* text);
// The text widened through the ANSI code page (nothing when the conversion fails).
std::u16string& append_narrow(std::u16string& target, const char* text);
std::u16string& append_int(std::u16string& target, int value);
// A copy of text with the character appended.
std::u16string append_char(const std::u16string& text, char16_t character);

std::string& append_int_narrow(std::string& target, int value);
// The wide text converted through the ANSI code page (nothing when the conversion fails).
std::string& append_text_narrow(std::string& target, const char16_t* text);

} // namespace fundo
