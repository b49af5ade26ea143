#include "gps/nmea/nmea_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/fundo/text.h"

namespace gps {
namespace {

// The bounds of one field.
struct Field {
    const char* begin = nullptr;
    const char* end = nullptr;

    bool empty() const { return begin == end; }
    std::ptrdiff_t length() const { return end - begin; }
};

// The field after the one that ended at `previous`; false when there is none.
bool next_field(const char* previous, const char* end, Field& field)
{
    if (previous == nullptr || previous >= end)
        return false;
    field.begin = previous + 1;
    field.end = field.begin;
    while (field.end < end && *field.end != ',')
        ++field.end;
    return true;
}

// White space as the C locale has it.
bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// An integer at the start of [begin, end), in the grammar and with the overflow rule of the base
// library's integer reader (white space, one optional sign, decimal digits, anything after them
// ignored, a number beyond 32 bits refused). Read here, inline, because a sentence has a dozen
// such fields: calling through the base library's reader shows in bench/nmea_bench.
bool parse_int_in(const char* begin, const char* end, int& value)
{
    const char* p = begin;
    while (p < end && is_blank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    const char* digits = p;
    std::int64_t parsed = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        parsed = parsed * 10 + (*p - '0');
        if (parsed > limit)
            return false;
    }
    if (p == digits)
        return false;
    value = static_cast<int>(negative ? -parsed : parsed);
    return true;
}

// Plain decimals ("278.020", "-31.442"), the numbers a receiver sends, read exactly: the digits
// as one integer below 2^53, divided once by a power of ten below 10^23, is the double nearest
// to the decimal. True with `value` set, or false when the text needs the general reader
// (an exponent, more digits, no digit at all).
bool parse_plain_decimal(const char* begin, const char* end, double& value)
{
    static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
    const char* p = begin;
    while (p < end && is_blank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (mantissa >= exact_limit)
            return false;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            if (mantissa >= exact_limit || decimals == 22)
                return false;
        }
    }
    if (digits == 0 || (p < end && (*p == 'e' || *p == 'E')))
        return false;
    const double magnitude = static_cast<double>(mantissa) / powers_of_ten[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// A number at the start of [begin, end), as the base library's double reader reads it (one
// beyond the largest double refused).
bool parse_double_in(const char* begin, const char* end, double& value)
{
    return parse_plain_decimal(begin, end, value) ||
           fundo::parse_double_narrow(value, begin, end) != nullptr;
}

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// A field read by `read` into `value`, emptied when the field is: the receiver does not know it.
template <typename Number>
const char* read_if_given(const char* previous, const char* end, std::optional<Number>& value,
                          const char* (*read)(const char*, const char*,
                                              std::type_identity_t<Number>&))
{
    Number given{};
    const char* field_end = read(previous, end, given);
    if (field_end == nullptr)
        return nullptr;
    // The field begins after the "," at `previous`: an empty one ends there.
    if (field_end == previous + 1)
        value.reset();
    else
        value = given;
    return field_end;
}

} // namespace

const char* nmea_check_id(const char* sentence, const char* end, const char* wanted)
{
    Field field{sentence, sentence};
    while (field.end < end && *field.end != ',')
        ++field.end;
    if (field.length() != 6 || std::memcmp(field.begin + 3, wanted, 3) != 0)
        return nullptr;
    return field.end;
}

const char* nmea_read_char(const char* previous, const char* end, char& value)
{
    Field field;
    if (!next_field(previous, end, field) || field.length() > 1)
        return nullptr;
    if (!field.empty())
        value = *field.begin;
    return field.end;
}

const char* nmea_read_int(const char* previous, const char* end, int& value)
{
    Field field;
    if (!next_field(previous, end, field))
        return nullptr;
    if (field.empty())
        return field.end;
    return parse_int_in(field.begin, field.end, value) ? field.end : nullptr;
}

const char* nmea_read_int(const char* previous, const char* end, std::optional<int>& value)
{
    return read_if_given(previous, end, value, nmea_read_int);
}

const char* nmea_read_double(const char* previous, const char* end, double& value)
{
    Field field;
    if (!next_field(previous, end, field))
        return nullptr;
    if (field.empty())
        return field.end;
    return parse_double_in(field.begin, field.end, value) ? field.end : nullptr;
}

const char* nmea_read_double(const char* previous, const char* end, std::optional<double>& value)
{
    return read_if_given(previous, end, value, nmea_read_double);
}

const char* nmea_read_time(const char* previous, const char* end, int& hours, int& minutes,
                           double& seconds)
{
    Field field;
    if (!next_field(previous, end, field) || field.length() < 6)
        return nullptr;
    int h = 0;
    int m = 0;
    double s = 0.0;
    if (!parse_int_in(field.begin, field.begin + 2, h) || h < 0 || h > 23)
        return nullptr;
    if (!parse_int_in(field.begin + 2, field.begin + 4, m) || m < 0 || m > 59)
        return nullptr;
    if (!parse_double_in(field.begin + 4, field.end, s) || s < 0.0 || s >= 60.0)
        return nullptr;
    hours = h;
    minutes = m;
    seconds = s;
    return field.end;
}

DateTime nmea_date_time(int year, int month, int day, int hours, int minutes, double seconds)
{
    // Far below a millisecond, far above the error of a parsed fraction.
    constexpr double rounding_guard = 1e-6;
    constexpr int last_millisecond = 59999;
    const int milliseconds =
        std::min(static_cast<int>(std::floor(seconds * 1000.0 + rounding_guard)), last_millisecond);
    DateTime::Calendar calendar;
    calendar.year = static_cast<std::uint16_t>(year);
    calendar.month = static_cast<std::uint16_t>(month);
    calendar.day = static_cast<std::uint16_t>(day);
    calendar.hour = static_cast<std::uint16_t>(hours);
    calendar.minute = static_cast<std::uint16_t>(minutes);
    calendar.second = static_cast<std::uint16_t>(milliseconds / 1000);
    calendar.milliseconds = static_cast<std::uint16_t>(milliseconds % 1000);
    return DateTime::from_calendar(calendar);
}

const char* nmea_read_date(const char* previous, const char* end, int& year, int& month, int& day)
{
    Field field;
    if (!next_field(previous, end, field) || field.length() != 6)
        return nullptr;
    int d = 0;
    int m = 0;
    int y = 0;
    if (!parse_int_in(field.begin, field.begin + 2, d))
        return nullptr;
    if (!parse_int_in(field.begin + 2, field.begin + 4, m) || m < 1 || m > 12)
        return nullptr;
    if (!parse_int_in(field.begin + 4, field.end, y) || y < 0)
        return nullptr;
    y += y < nmea_first_year % 100 ? 2000 : 1900;
    if (d < 1 || d > days_in_month(y, m))
        return nullptr;
    year = y;
    month = m;
    day = d;
    return field.end;
}

const char* nmea_read_coordinate(const char* previous, const char* end, double& degrees)
{
    Field field;
    if (!next_field(previous, end, field))
        return nullptr;
    if (field.empty())
        return field.end;
    if (field.length() < 8 || field.length() > max_coordinate_length)
        return nullptr;
    const void* dot = std::memchr(field.begin, '.', static_cast<std::size_t>(field.length()));
    if (dot == nullptr)
        return nullptr;
    const char* minutes_begin = static_cast<const char*>(dot) - 2;
    if (minutes_begin < field.begin)
        return nullptr;
    int whole = 0;
    double minutes = 0.0;
    if (!parse_int_in(field.begin, minutes_begin, whole) || static_cast<unsigned>(whole) > 180u) {
        return nullptr;
    }
    if (!parse_double_in(minutes_begin, field.end, minutes) || minutes < 0.0 || minutes > 60.0) {
        return nullptr;
    }
    degrees = whole + minutes / 60.0;
    return field.end;
}

const char* nmea_read_position(const char* previous, const char* end, double& latitude,
                               double& longitude)
{
    double lat = 0.0;
    double lon = 0.0;
    char letter = 0;
    const char* p = nmea_read_coordinate(previous, end, lat);
    p = nmea_read_char(p, end, letter);
    if (p == nullptr)
        return nullptr;
    if (letter != 'N')
        lat = -lat;
    p = nmea_read_coordinate(p, end, lon);
    p = nmea_read_char(p, end, letter);
    if (p == nullptr)
        return nullptr;
    if (letter != 'E')
        lon = -lon;
    latitude = lat;
    longitude = lon;
    return p;
}

} // namespace gps
