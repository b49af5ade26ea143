/*
 * Converts between a calendar, a 100-ns count from 1601-01-01 and the two-word file time, and
 * builds comparisons, arithmetic, binary and text forms on that count. Every change goes through
 * set_system_time (calendar in) or set_ticks (count in), and each assigns the count and the file
 * time together. Additions work on the count and rebuild the calendar through set_ticks.
 * Differences and comparisons read only the count; text and locale forms read only the calendar.
 */
#include "base/time/date_time.h"

#include "base/fundo/stream_integer.h"
#include "base/fundo/text.h"
#include "platform/device/local_time.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t ticks_per_millisecond = 10'000;
constexpr std::int64_t ticks_per_day = 86'400 * DateTime::ticks_per_second;
// From here on a count is negative as int64, so ticks_to_calendar refuses it.
constexpr std::uint64_t first_invalid_ticks = std::uint64_t{1} << 63;
constexpr int last_year = 30827;
constexpr int last_millisecond = 999;
// The civil-date arithmetic counts days from 0000-03-01, so that a leap day ends its year.
constexpr std::int64_t days_to_1601_01_01 = 584694;

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days from 1601-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day)
{
    // January and February count with the previous year. Example: 2007-02-12 gives y 2006, era 5,
    // year of era 6, shifted month 11 and day of year 348, so 733024 days from 0000-03-01 and
    // 148330 from 1601-01-01.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int year_of_era = y - era * 400;
    const int shifted_month = month > 2 ? month - 3 : month + 9;
    // (153 * m + 2) / 5 is the days before shifted month m in a year that starts in March: 0 for
    // March, 31 for April, 337 for February.
    const int day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days_since_0000_03_01 = std::int64_t{era} * 146097 + day_of_era;
    return days_since_0000_03_01 - days_to_1601_01_01;
}

void civil_from_days(std::int64_t days, DateTime::Calendar& calendar)
{
    // z is never negative here, since the only caller passes a non-negative count divided by
    // ticks_per_day, so plain division gives the era. Example: 148330 gives era 5, day of era
    // 2539, year of era 6, day of year 348 and shifted month 11, which is 2007-02-12.
    const std::int64_t z = days + days_to_1601_01_01;
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    calendar.year = static_cast<std::uint16_t>(year);
    calendar.month = static_cast<std::uint16_t>(month);
    calendar.day = static_cast<std::uint16_t>(day);
    // Day 0 maps to 1, Monday; 148330 also gives 1, a Monday.
    calendar.day_of_week = static_cast<std::uint16_t>((days + 1) % 7); // 1601-01-01: Monday
}

// The device's test of a calendar: every field in its range, the day within its month, the
// year within what a file time can hold.
bool is_possible(const DateTime::Calendar& c)
{
    return c.year >= 1601 && c.year <= last_year && c.month >= 1 && c.month <= 12 && c.day >= 1 &&
           c.day <= days_in_month(c.year, c.month) && c.hour < 24 && c.minute < 60 &&
           c.second < 60 && c.milliseconds < 1000;
}

bool calendar_to_ticks(const DateTime::Calendar& c, std::uint64_t& ticks)
{
    if (!is_possible(c))
        return false;
    const std::int64_t seconds_of_day = (c.hour * 60 + c.minute) * 60 + c.second;
    ticks = static_cast<std::uint64_t>(days_from_civil(c.year, c.month, c.day) * ticks_per_day +
                                       seconds_of_day * DateTime::ticks_per_second +
                                       c.milliseconds * ticks_per_millisecond);
    return true;
}

bool ticks_to_calendar(std::uint64_t ticks, DateTime::Calendar& c)
{
    if (ticks >= first_invalid_ticks)
        return false;
    const auto count = static_cast<std::int64_t>(ticks);
    // The count is not negative, so / and % split it into whole days and the time within the day.
    civil_from_days(count / ticks_per_day, c);
    std::int64_t rest = count % ticks_per_day;
    c.hour = static_cast<std::uint16_t>(rest / (3600 * DateTime::ticks_per_second));
    rest %= 3600 * DateTime::ticks_per_second;
    c.minute = static_cast<std::uint16_t>(rest / (60 * DateTime::ticks_per_second));
    rest %= 60 * DateTime::ticks_per_second;
    c.second = static_cast<std::uint16_t>(rest / DateTime::ticks_per_second);
    rest %= DateTime::ticks_per_second;
    c.milliseconds = static_cast<std::uint16_t>(rest / ticks_per_millisecond);
    return true;
}

DateTime::FileTime file_time_of(std::uint64_t ticks)
{
    // Example: ticks 0x100000005 give low word 5 and high word 1.
    return DateTime::FileTime{static_cast<std::uint32_t>(ticks),
                              static_cast<std::uint32_t>(ticks >> 32)};
}

std::uint64_t ticks_of(const DateTime::FileTime& file_time)
{
    return (std::uint64_t{file_time.high} << 32) | file_time.low;
}

std::int64_t signed_difference(std::uint64_t a, std::uint64_t b)
{
    // The unsigned subtraction wraps modulo 2^64 and the cast reads the result as signed: a = 5
    // and b = 7 give -2.
    return static_cast<std::int64_t>(a - b);
}

// Whole minutes from b to a, each step truncated toward zero: 68 years of seconds already pass
// the range of an int, so the whole computation stays in 64 bits.
std::int64_t whole_minutes_between(std::uint64_t a, std::uint64_t b)
{
    // Example: -90 seconds is -900,000,000 units, then -90 seconds, then -1 minute.
    return signed_difference(a, b) / DateTime::ticks_per_second / 60;
}

int saturated(std::int64_t value)
{
    // A span of more than about 4,000 years in minutes comes out as the int limit.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::u16string widened(const char* text)
{
    std::u16string wide;
    // Each byte becomes one code unit, which suits the ASCII digits, spaces, dots and T that these
    // formats produce.
    while (*text)
        wide += static_cast<char16_t>(*text++);
    return wide;
}

// One field of the compact text: the integer reader over exactly these characters.
bool read_field(const std::u16string& text, std::size_t begin, std::size_t count, int& value)
{
    const char16_t* first = text.data() + begin;
    return fundo::parse_int_wide(value, first, first + count) != nullptr;
}

DateTime from_civil_time(const platform::CivilTime& t)
{
    // Every field but the day of week is copied; set_system_time recomputes it.
    DateTime::Calendar calendar;
    calendar.year = static_cast<std::uint16_t>(t.year);
    calendar.month = static_cast<std::uint16_t>(t.month);
    calendar.day = static_cast<std::uint16_t>(t.day);
    calendar.hour = static_cast<std::uint16_t>(t.hour);
    calendar.minute = static_cast<std::uint16_t>(t.minute);
    calendar.second = static_cast<std::uint16_t>(t.second);
    calendar.milliseconds = static_cast<std::uint16_t>(t.milliseconds);
    return DateTime::from_calendar(calendar);
}

} // namespace

DateTime DateTime::now()
{
    return from_civil_time(platform::local_now());
}

DateTime DateTime::utc_now()
{
    return from_civil_time(platform::utc_now());
}

DateTime DateTime::from_calendar(const Calendar& calendar)
{
    // The value starts at count 0. A refused calendar leaves its fields in the result, with the
    // count and file time of 1601-01-01.
    DateTime value;
    value.set_system_time(calendar);
    return value;
}

DateTime DateTime::from_ticks(std::uint64_t ticks)
{
    // A count at or above 2^63 is refused, and the result stays at count 0.
    DateTime value;
    value.set_ticks(ticks);
    return value;
}

double DateTime::seconds() const
{
    return calendar_.second + calendar_.milliseconds * 0.001;
}

bool DateTime::set_date(int year, int month, int day)
{
    Calendar calendar = calendar_;
    calendar.year = static_cast<std::uint16_t>(year);
    calendar.month = static_cast<std::uint16_t>(month);
    calendar.day = static_cast<std::uint16_t>(day);
    set_system_time(calendar);
    return true;
}

bool DateTime::set_time(int hour, int minute, double seconds)
{
    Calendar calendar = calendar_;
    // The cast truncates toward zero. Example: 5.9999999995 gives second 5 and 1000.0000005
    // milliseconds before the cut to 999.
    const int second = static_cast<int>(seconds);
    // The fraction of a parsed "05.123" is 0.12299999...; a micro-millisecond of slack keeps
    // such a value from losing a millisecond to the truncation. The slack must not make a
    // fraction just short of a whole second into 1000 milliseconds.
    const int milliseconds =
        std::min(static_cast<int>((seconds - second) * 1000.0 + 1e-6), last_millisecond);
    calendar.hour = static_cast<std::uint16_t>(hour);
    calendar.minute = static_cast<std::uint16_t>(minute);
    calendar.second = static_cast<std::uint16_t>(second);
    calendar.milliseconds = static_cast<std::uint16_t>(milliseconds);
    set_system_time(calendar);
    return true;
}

bool DateTime::set_system_time(const Calendar& calendar)
{
    calendar_ = calendar;
    std::uint64_t ticks = 0;
    if (!calendar_to_ticks(calendar, ticks))
        return false;
    // Only an accepted calendar reaches this point, and it updates both forms of the count
    // together.
    ticks_ = ticks;
    file_time_ = file_time_of(ticks);
    ticks_to_calendar(ticks, calendar_); // the day of week follows the date
    return true;
}

bool DateTime::set_file_time(const FileTime& file_time)
{
    return set_ticks(ticks_of(file_time));
}

bool DateTime::set_ticks(std::uint64_t ticks)
{
    // The conversion writes into a local calendar first, so a refused count changes nothing.
    Calendar calendar;
    if (!ticks_to_calendar(ticks, calendar))
        return false;
    calendar_ = calendar;
    ticks_ = ticks;
    file_time_ = file_time_of(ticks);
    return true;
}

void DateTime::add_hours(int hours)
{
    // The value is widened before multiplying, because 600,000 hours in seconds already pass the
    // int range.
    add_seconds(std::int64_t{hours} * 3600);
}

void DateTime::add_minutes(int minutes)
{
    add_seconds(std::int64_t{minutes} * 60);
}

void DateTime::add_seconds(std::int64_t seconds)
{
    // A negative step wraps in the cast, so the addition subtracts modulo 2^64. Example:
    // add_hours(-1) on the default value gives 2^64 - 36,000,000,000, which is at or above 2^63,
    // so set_ticks refuses it and the value stays.
    set_ticks(ticks_ + static_cast<std::uint64_t>(seconds * ticks_per_second));
}

double DateTime::diff_seconds(const DateTime& other) const
{
    // Example: 15,000,000 units times 1e-7 give 1.5 seconds.
    return static_cast<double>(signed_difference(ticks_, other.ticks_)) * 1e-7;
}

int DateTime::diff_minutes(const DateTime& other) const
{
    return saturated(whole_minutes_between(ticks_, other.ticks_));
}

int DateTime::diff_hours(const DateTime& other) const
{
    // The hours come from the truncated minutes: -119 minutes gives -1 hour.
    return saturated(whole_minutes_between(ticks_, other.ticks_) / 60);
}

bool DateTime::is_later_than(const DateTime& other) const
{
    // Rebuilds the count from the file-time words; set_system_time and set_ticks assign both forms
    // together, so this matches comparing ticks_.
    return ticks_of(file_time_) > ticks_of(other.file_time_);
}

bool DateTime::equals(const DateTime& other) const
{
    // The result is zero only for equal counts, since a non-zero 64-bit difference converts to a
    // non-zero double.
    return diff_seconds(other) == 0.0;
}

bool DateTime::write(fundo::StreamWriter& writer) const
{
    // The high word goes first, and read takes the words back in the same order.
    Stream::write_integer(writer, static_cast<std::int32_t>(file_time_.high), 4);
    Stream::write_integer(writer, static_cast<std::int32_t>(file_time_.low), 4);
    return !writer.failed();
}

bool DateTime::read(fundo::StreamReader& reader)
{
    FileTime file_time;
    // Both words are read before the failure test. A failed read, or a high word of 0x80000000 or
    // more, leaves the value unchanged.
    file_time.high = static_cast<std::uint32_t>(Stream::read_integer(reader, 4));
    file_time.low = static_cast<std::uint32_t>(Stream::read_integer(reader, 4));
    if (reader.failed())
        return false;
    return set_file_time(file_time);
}

std::u16string DateTime::to_date_text() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", calendar_.year, calendar_.month, calendar_.day);
    return widened(text);
}

std::u16string DateTime::to_minute_text() const
{
    char text[16];
    std::snprintf(text, sizeof text, "T%02d%02d", calendar_.hour, calendar_.minute);
    return to_date_text() + widened(text);
}

std::u16string DateTime::to_compact_text() const
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", calendar_.second);
    return to_minute_text() + widened(text);
}

DateTime DateTime::from_text(const std::u16string& text)
{
    // Splits at the first T: "20070212T093005" gives date "20070212" and time "093005". With no T,
    // the whole text must be the eight-digit date.
    const std::size_t t = text.find(u'T');
    const std::u16string date = text.substr(0, t);
    const std::u16string time = t == std::u16string::npos ? std::u16string() : text.substr(t + 1);
    int year = 0, month = 0, day = 0;
    if (date.size() != 8 || !read_field(date, 0, 4, year) || !read_field(date, 4, 2, month) ||
        !read_field(date, 6, 2, day))
        return DateTime();

    DateTime value;
    // A well-formed but impossible date such as 20071302 is passed on. It is refused, so the count
    // stays 0 while the calendar holds the parsed fields, and set_time below starts from that
    // calendar.
    value.set_date(year, month, day);
    if (time.empty())
        return value;
    if (time.size() != 4 && time.size() != 6)
        return DateTime();
    int hour = 0, minute = 0, second = 0;
    if (!read_field(time, 0, 2, hour) || !read_field(time, 2, 2, minute) ||
        (time.size() == 6 && !read_field(time, 4, 2, second)))
        return DateTime();
    // The whole second arrives with no fraction, so the milliseconds come out 0.
    value.set_time(hour, minute, second);
    return value;
}

bool DateTime::to_spaced_text(std::string& out) const
{
    char text[64];
    std::snprintf(text, sizeof text, "%d %02d %02d %02d %02d %02d", calendar_.year, calendar_.month,
                  calendar_.day, calendar_.hour, calendar_.minute, calendar_.second);
    out += text;
    // Example: milliseconds 5 append ".005".
    if (calendar_.milliseconds != 0) {
        std::snprintf(text, sizeof text, ".%03d", calendar_.milliseconds);
        out += text;
    }
    return true;
}

std::u16string DateTime::to_short_date_text() const
{
    // The last argument picks the short (false) or long (true) form, and the calendar's day of
    // week goes along.
    return platform::format_local_date(calendar_.year, calendar_.month, calendar_.day,
                                       calendar_.day_of_week, false);
}

std::u16string DateTime::to_long_date_text() const
{
    return platform::format_local_date(calendar_.year, calendar_.month, calendar_.day,
                                       calendar_.day_of_week, true);
}
