#pragma once

#include <cstdint>
#include <string>

namespace fundo {
class StreamReader;
class StreamWriter;
} // namespace fundo

// A date and time of day without a zone. GPS fixes carry UTC in it, the clock and file times
// local time; the owner of a value knows which it holds.
//
// A value keeps three forms of one instant: the broken-down calendar, the file time (100-ns
// units since 1601-01-01 00:00:00 in two 32-bit words) and the same count as one 64-bit number.
// The calendar is checked the way the device checks it: an impossible calendar (month 13,
// February 30, hour 24, a year before 1601 ...) is refused, and a count at or above 2^63 has no
// calendar.
class DateTime {
public:
    // The broken-down form. The day of week (0 = Sunday) is ignored on the way in and recomputed
    // on the way out.
    struct Calendar {
        std::uint16_t year = 1601;
        std::uint16_t month = 1;
        std::uint16_t day_of_week = 1;
        std::uint16_t day = 1;
        std::uint16_t hour = 0;
        std::uint16_t minute = 0;
        std::uint16_t second = 0;
        std::uint16_t milliseconds = 0;
    };

    // 100-ns units since 1601-01-01 00:00:00, low word first.
    struct FileTime {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
    };

    static constexpr std::int64_t ticks_per_second = 10'000'000;

    // The count 0: 1601-01-01 00:00:00.000, a Monday.
    DateTime() = default;
    DateTime(const DateTime& other) = default;
    DateTime& operator=(const DateTime& other) = default;

    // The current local time of the device clock, and the same instant in UTC.
    static DateTime now();
    static DateTime utc_now();

    // The calendar of `calendar` (see set_system_time) or the count `ticks`.
    static DateTime from_calendar(const Calendar& calendar);
    static DateTime from_ticks(std::uint64_t ticks);

    int year() const { return calendar_.year; }
    int month() const { return calendar_.month; }
    int day() const { return calendar_.day; }
    int day_of_week() const { return calendar_.day_of_week; }
    int hour() const { return calendar_.hour; }
    int minute() const { return calendar_.minute; }
    int milliseconds() const { return calendar_.milliseconds; }
    // Second plus milliseconds x 0.001.
    double seconds() const;

    const Calendar& calendar() const { return calendar_; }
    const FileTime& file_time() const { return file_time_; }
    std::uint64_t ticks() const { return ticks_; }

    // Replace the date (keeping the time of day) or the time of day (keeping the date); the
    // second is the integer part of `seconds` and the milliseconds its fraction, truncated (so
    // 0 to 999). Both go through set_system_time and return true.
    bool set_date(int year, int month, int day);
    bool set_time(int hour, int minute, double seconds);

    // Replaces the calendar and recomputes the count. An impossible calendar is refused by the
    // conversion: the calendar fields keep the new values while the file time and the count keep
    // the old ones. Returns whether the calendar was accepted.
    bool set_system_time(const Calendar& calendar);
    // Replaces the file time and recomputes the calendar; false, with the value unchanged, for a
    // file time at or above 2^63.
    bool set_file_time(const FileTime& file_time);
    // Replaces the count; false, with the value unchanged, for a count at or above 2^63.
    bool set_ticks(std::uint64_t ticks);

    // Adds whole hours or minutes (negative moves back); the calendar follows. A sum outside the
    // calendar's range leaves the value unchanged.
    void add_hours(int hours);
    void add_minutes(int minutes);

    // This minus other: seconds with fraction; whole minutes and whole hours truncated toward
    // zero, saturated at the range of int. Negative when this is earlier.
    double diff_seconds(const DateTime& other) const;
    int diff_minutes(const DateTime& other) const;
    int diff_hours(const DateTime& other) const;

    bool is_later_than(const DateTime& other) const;
    // True only when the 100-ns counts are the same.
    bool equals(const DateTime& other) const;

    // The eight-octet binary form: the file time's high word, then its low word, each four
    // octets least significant first. True unless the stream has failed afterwards (the
    // object's own error state, whichever side of a read-write object recorded the error).
    bool write(fundo::StreamWriter& writer) const;
    bool read(fundo::StreamReader& reader);

    // YYYYMMDD (the year unpadded), YYYYMMDDTHHMM and YYYYMMDDTHHMMSS (e.g. 20070212T093005).
    std::u16string to_date_text() const;
    std::u16string to_minute_text() const;
    std::u16string to_compact_text() const;
    // Parses the forms above (a date alone, or followed by "T" and nothing, HHMM or HHMMSS);
    // any other text gives the default value.
    static DateTime from_text(const std::u16string& text);

    // Appends "2007 02 12 09 30 05" and, when the milliseconds are not 0, ".250". Returns true.
    bool to_spaced_text(std::string& out) const;

    // The date in the user's locale (LC_TIME), short and long form.
    std::u16string to_short_date_text() const;
    std::u16string to_long_date_text() const;

private:
    void add_seconds(std::int64_t seconds);

    Calendar calendar_;
    FileTime file_time_;
    std::uint64_t ticks_ = 0;
};
