/*
 * Implements the text toolkit: conversions go through platform code-page calls at one character
 * per byte, formatting fills fixed-size NumberText values with std::to_chars, and parsing runs
 * through two templates shared by narrow and wide input. The integer parser also reads the
 * exponent for the double parser, and DecimalDigits gathers a double's significant digits so that
 * std::from_chars rounds them only once. The bool-name table serves both formatting, which takes
 * the first matching row, and parsing, which accepts the exact text of any row.
 */
#include "base/fundo/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/fundo/scoped_array.h"
#include "platform/text/code_page.h"

namespace fundo {
namespace {

std::int32_t count_between(const void* begin, const void* end, std::size_t unit)
{
    // The byte distance divided by the unit size; callers pass 1 for char and sizeof(char16_t) for
    // wide ranges, so 6 bytes of char16_t count as 3.
    auto bytes = static_cast<const char*>(end) - static_cast<const char*>(begin);
    return static_cast<std::int32_t>(bytes / static_cast<std::ptrdiff_t>(unit));
}

template <typename Integer>
NumberText format_integer(Integer value)
{
    // 32 bytes hold the decimal text of any 64-bit integer, at most 20 digits and a sign, so
    // to_chars cannot run out of room.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return NumberText(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

} // namespace

// ---- Character ranges ---------------------------------------------------------------------

NarrowRange make_range_narrow(const char* text)
{
    // A null pointer gives the default range, with null first and count 0.
    if (text == nullptr)
        return {};
    return {text, static_cast<std::int32_t>(std::strlen(text))};
}

WideRange make_range_wide(const char16_t* text)
{
    if (text == nullptr)
        return {};
    return {text, static_cast<std::int32_t>(std::char_traits<char16_t>::length(text))};
}

// ---- Conversions ----------------------------------------------------------------------------

bool narrow_to_wide(const char* bytes, std::int32_t count, std::u16string& wide)
{
    // Zero clears the string and succeeds; a negative count also clears it but returns false.
    if (count <= 0) {
        wide.clear();
        return count == 0;
    }
    // One wide character per byte, so the buffer needs exactly count units.
    ScopedArray<char16_t> buffer(static_cast<std::size_t>(count));
    if (!platform::ansi_to_wide(bytes, count, buffer.get()))
        return false;
    wide.assign(buffer.get(), static_cast<std::size_t>(count));
    return true;
}

bool wide_to_narrow(const char16_t* characters, std::int32_t count, std::string& narrow)
{
    if (count <= 0) {
        narrow.clear();
        return count == 0;
    }
    // One byte per character in the code page, so count bytes suffice.
    ScopedArray<char> buffer(static_cast<std::size_t>(count));
    if (!platform::wide_to_ansi(characters, count, buffer.get()))
        return false;
    narrow.assign(buffer.get(), static_cast<std::size_t>(count));
    return true;
}

const char* assign_narrow_range(std::u16string& wide, const char* begin, const char* end)
{
    // The count comes from the pointer distance; a failed conversion returns null in place of the
    // end.
    if (!narrow_to_wide(begin, count_between(begin, end, 1), wide))
        return nullptr;
    return end;
}

const char16_t* assign_wide_range_narrow(std::string& narrow, const char16_t* begin,
                                         const char16_t* end)
{
    if (!wide_to_narrow(begin, count_between(begin, end, sizeof(char16_t)), narrow))
        return nullptr;
    return end;
}

// No conversion takes place here, so the end is always returned.
const char16_t* assign_wide_range(std::u16string& wide, const char16_t* begin, const char16_t* end)
{
    wide.assign(begin, end);
    return end;
}

const char* assign_narrow_range_narrow(std::string& narrow, const char* begin, const char* end)
{
    narrow.assign(begin, end);
    return end;
}

bool to_wide(const std::string& narrow, std::u16string& wide)
{
    return narrow_to_wide(narrow.data(), static_cast<std::int32_t>(narrow.size()), wide);
}

std::u16string wide_string(const std::string& narrow)
{
    std::u16string wide;
    // The conversion result is dropped; on failure wide is still the new empty string.
    to_wide(narrow, wide);
    return wide;
}

std::string narrow_string(const std::u16string& wide)
{
    std::string narrow;
    // The result is dropped as well, so a failed conversion returns the empty string.
    wide_to_narrow(wide.data(), static_cast<std::int32_t>(wide.size()), narrow);
    return narrow;
}

std::u16string to_lower(std::u16string text)
{
    // The copy taken by value is changed in place and returned.
    platform::lower_case_buffer(text.data(), static_cast<std::int32_t>(text.size()));
    return text;
}

// ---- Character classes and small readers ----------------------------------------------------

bool is_space(char16_t character)
{
    // Delegates to the platform's classification, so which characters count as white space or
    // digits is the platform's choice.
    return platform::is_wide_space(character);
}
bool is_digit(char16_t character)
{
    return platform::is_wide_digit(character);
}
bool is_space(char character)
{
    return platform::is_narrow_space(character);
}
bool is_digit(char character)
{
    return platform::is_narrow_digit(character);
}

const char16_t* skip_spaces(const char16_t* begin, const char16_t* end)
{
    while (begin != end && is_space(*begin))
        ++begin;
    return begin;
}

const char* skip_spaces(const char* begin, const char* end)
{
    while (begin != end && is_space(*begin))
        ++begin;
    return begin;
}

const char16_t* read_word(std::u16string& word, const char16_t* begin, const char16_t* end)
{
    word.clear();
    const char16_t* stop = begin;
    // Stops at the first white space, so a range that starts with white space gives an empty word
    // and returns begin.
    while (stop != end && !is_space(*stop))
        ++stop;
    word.assign(begin, stop);
    return stop;
}

// ---- Values to text ------------------------------------------------------------------------

NumberText::NumberText(const char* text, std::size_t length)
    : length_(length < capacity ? length : capacity)
{
    // A length beyond capacity is cut down to capacity, so the copy never runs past the buffer.
    std::memcpy(buffer_, text, length_);
}

std::u16string NumberText::wide() const
{
    std::u16string text;
    // A failed conversion leaves text empty, since the null result is not checked.
    assign_narrow_range(text, begin(), end());
    return text;
}

NumberText format_int(int value)
{
    return format_integer(value);
}
NumberText format_unsigned(unsigned value)
{
    return format_integer(value);
}
NumberText format_long(long value)
{
    return format_integer(value);
}
NumberText format_unsigned_long(unsigned long value)
{
    return format_integer(value);
}
NumberText format_long_long(long long value)
{
    return format_integer(value);
}
NumberText format_unsigned_long_long(unsigned long long value)
{
    return format_integer(value);
}

NumberText format_double(double value)
{
    char buffer[NumberText::capacity];
    // Fixed notation with six decimals matches "%f": 1.5 gives "1.500000"; the largest double has
    // 309 integer digits, which with sign, point and decimals fits in the 400 units.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // Any error from to_chars yields an empty NumberText.
    if (result.ec != std::errc())
        return {};
    return NumberText(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// For each value the lower-case row comes first, which is the one format_bool picks; the last row,
// with a null narrow name, ends the table for both loops.
const BoolName bool_names[] = {{1, "true", nullptr},  {0, "false", nullptr}, {1, "True", nullptr},
                               {0, "False", nullptr}, {1, "TRUE", nullptr},  {0, "FALSE", nullptr},
                               {1, "1", nullptr},     {0, "0", nullptr},     {0, nullptr, nullptr}};

const BoolName* format_bool(int value)
{
    // Stops at the sentinel row; values other than 1 and 0 match no row and give null.
    for (const BoolName* row = bool_names; row->narrow_name != nullptr; ++row) {
        if (row->value == value)
            return row;
    }
    return nullptr;
}

std::u16string bool_name_text(const BoolName& row)
{
    // Otherwise the narrow name is widened through the code page.
    if (row.wide_name != nullptr)
        return row.wide_name;
    std::u16string text;
    append_narrow(text, row.narrow_name);
    return text;
}

void to_text(int value, std::u16string& text)
{
    text = format_int(value).wide();
}

bool to_text(bool value, std::u16string& text)
{
    // Both 1 and 0 have rows, so this always returns "true" or "false".
    const BoolName* row = format_bool(value ? 1 : 0);
    if (row == nullptr)
        return false;
    text = bool_name_text(*row);
    return true;
}

// ---- Text to values ------------------------------------------------------------------------

namespace {

template <typename Char>
bool is_unit_digit(Char c)
{
    // Only ASCII 0 to 9, unlike is_digit, which asks the platform.
    return c >= Char('0') && c <= Char('9');
}

// Steps shared by both parsers: skips white space and one sign. Null when the range is empty,
// blank, or ends after the sign.
template <typename Char>
const Char* read_sign(const Char* begin, const Char* end, bool& negative)
{
    // An empty range fails before anything is dereferenced.
    if (begin == end)
        return nullptr;
    const Char* p = skip_spaces(begin, end);
    if (p == end)
        return nullptr;
    // Only "-" sets negative, and at most one sign is consumed, so "--5" leaves p on the second
    // "-", where the parsers find no digit.
    negative = *p == Char('-');
    if (*p == Char('-') || *p == Char('+')) {
        ++p;
        if (p == end)
            return nullptr;
    }
    return p;
}

// A number beyond the range of int is refused (value unchanged): read modulo 2^32 it would pass
// for some other number.
template <typename Char>
const Char* parse_integer(int& value, const Char* begin, const Char* end)
{
    bool negative = false;
    const Char* p = read_sign(begin, end, negative);
    if (p == nullptr)
        return nullptr;
    // The magnitude may reach 2147483647, or 2147483648 after "-", so "-2147483648" parses while
    // "2147483648" fails.
    const std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    const Char* digits = p;
    for (; p != end && is_unit_digit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - Char('0'));
        // Checked after each digit, so the 64-bit magnitude never exceeds the limit times 10 plus
        // 9 and cannot overflow.
        if (magnitude > limit)
            return nullptr;
    }
    // The negation runs in 64 bits, so -2147483648 is formed before the cast to int.
    value = static_cast<int>(negative ? -magnitude : magnitude);
    // "5x" returns the position of "x"; "+x" returns null because no digit was read.
    return p == digits ? nullptr : p;
}

// The decimal digits and exponent that a double parse consumed, turned into the nearest double.
// Digits are accumulated as text and converted once, so that "0.3" is the double nearest 0.3
// rather than the sum of rounded powers of ten.
class DecimalDigits {
public:
    void add_digit(char digit)
    {
        // Leading zeros are not stored, but in the fraction they still lower the exponent, so
        // "0.030" becomes digits "30" with exponent -3.
        if (digits_.empty() && digit == '0') {
            if (in_fraction_)
                --exponent_;
            return;
        }
        // Past the cap an integer digit raises the exponent to keep the magnitude, while a
        // fraction digit is dropped with the exponent unchanged.
        if (digits_.size() < max_digits) {
            digits_.push_back(digit);
            if (in_fraction_)
                --exponent_;
        } else if (!in_fraction_) {
            ++exponent_;
        }
    }
    void start_fraction() { in_fraction_ = true; }
    void add_exponent(int exponent) { exponent_ += exponent; }

    double value() const
    {
        if (digits_.empty())
            return 0.0;
        // For "0.030" the text is "30e-3", which from_chars reads as 0.03.
        std::string text = digits_ + "e" + std::to_string(exponent_);
        double result = 0.0;
        auto parsed = std::from_chars(text.data(), text.data() + text.size(), result);
        // from_chars reports out of range for both overflow and underflow; "1e400" gives 1 + 400 >
        // 0 and infinity, while "1e-400" gives -399 and zero.
        if (parsed.ec == std::errc::result_out_of_range) {
            // Past the range of double: infinity above it, zero below.
            bool large = exponent_ + static_cast<long long>(digits_.size()) > 0;
            return large ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return result;
    }

private:
    // More significant digits than a double can tell apart change nothing but the rounding of
    // halfway cases; the cap keeps hostile inputs from building huge texts.
    static constexpr std::size_t max_digits = 800;

    std::string digits_;
    // Holds the parsed int exponent plus one step for every fraction digit and every dropped
    // integer digit, so it is wider than int.
    long long exponent_ = 0;
    bool in_fraction_ = false;
};

template <typename Char>
const Char* parse_floating(double& value, const Char* begin, const Char* end)
{
    bool negative = false;
    const Char* p = read_sign(begin, end, negative);
    if (p == nullptr)
        return nullptr;
    DecimalDigits number;
    // Set by a digit on either side of the point, so "5." and ".5" parse, while "." alone does
    // not.
    bool any_digit = false;
    for (; p != end && is_unit_digit(*p); ++p) {
        number.add_digit(static_cast<char>(*p));
        any_digit = true;
    }
    if (p != end && *p == Char('.')) {
        ++p;
        number.start_fraction();
        for (; p != end && is_unit_digit(*p); ++p) {
            number.add_digit(static_cast<char>(*p));
            any_digit = true;
        }
    }
    // The exponent goes through parse_integer, which also takes a sign, so "1e+3" reads as 1000
    // and "1e-3" as 0.001.
    if (p != end && (*p == Char('e') || *p == Char('E'))) {
        int exponent = 0;
        p = parse_integer(exponent, p + 1, end);
        // "1e" or "1ex" fails the whole number rather than stopping before the "e".
        if (p == nullptr)
            return nullptr;
        number.add_exponent(exponent);
    }
    // Checked only after the exponent, so "e5" consumes its exponent and still fails for lack of a
    // digit.
    if (!any_digit)
        return nullptr;
    // Past the largest double the value would be infinity, which no text of a number means.
    double magnitude = number.value();
    if (!std::isfinite(magnitude))
        return nullptr;
    // The sign is applied last, so "-0" gives negative zero.
    value = negative ? -magnitude : magnitude;
    return p;
}

} // namespace

// Each wrapper instantiates the shared template for char16_t or char.
const char16_t* parse_int_wide(int& value, const char16_t* begin, const char16_t* end)
{
    return parse_integer(value, begin, end);
}

const char* parse_int_narrow(int& value, const char* begin, const char* end)
{
    return parse_integer(value, begin, end);
}

const char16_t* parse_double_wide(double& value, const char16_t* begin, const char16_t* end)
{
    return parse_floating(value, begin, end);
}

const char* parse_double_narrow(double& value, const char* begin, const char* end)
{
    return parse_floating(value, begin, end);
}

bool parse_int(std::u16string text, int& value)
{
    // The whole string is the range, and any characters after the number are ignored.
    return parse_int_wide(value, text.data(), text.data() + text.size()) != nullptr;
}

bool parse_double(std::u16string text, double& value)
{
    return parse_double_wide(value, text.data(), text.data() + text.size()) != nullptr;
}

bool parse_bool(std::u16string text, bool& value)
{
    // Compares each row's widened name with the whole text, so "TRUE" and "1" succeed while "
    // true" and "yes" fail.
    for (const BoolName* row = bool_names; row->narrow_name != nullptr; ++row) {
        if (bool_name_text(*row) == text) {
            value = row->value != 0;
            return true;
        }
    }
    return false;
}

// ---- String builder -------------------------------------------------------------------------

std::u16string& append_string(std::u16string& target, std::u16string other)
{
    // other is taken by value, so the caller's string is left untouched.
    return target.append(other);
}

std::u16string& append_text(std::u16string& target, const char16_t* text)
{
    // A null text appends nothing.
    if (text != nullptr)
        target.append(text);
    return target;
}

std::u16string& append_narrow(std::u16string& target, const char* text)
{
    // A null text gives an empty range, which converts to an empty string.
    NarrowRange range = make_range_narrow(text);
    std::u16string wide;
    // A failed conversion leaves target unchanged rather than partly appended.
    if (narrow_to_wide(range.first, range.count, wide))
        target.append(wide);
    return target;
}

std::u16string& append_int(std::u16string& target, int value)
{
    return target.append(format_int(value).wide());
}

// Unlike the other builders, this returns a new string and leaves text unchanged.
std::u16string append_char(const std::u16string& text, char16_t character)
{
    std::u16string copy = text;
    copy.push_back(character);
    return copy;
}

std::string& append_int_narrow(std::string& target, int value)
{
    // The digits are appended as they are, with no code-page conversion.
    return target.append(format_int(value).view());
}

std::string& append_text_narrow(std::string& target, const char16_t* text)
{
    WideRange range = make_range_wide(text);
    std::string narrow;
    // A failed conversion appends nothing.
    if (wide_to_narrow(range.first, range.count, narrow))
        target.append(narrow);
    return target;
}

} // namespace fundo
