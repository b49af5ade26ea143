/*
 * Checks DateTime, a count of 100-nanosecond ticks since the start of 1601 held next to its
 * calendar fields. It is compared with std::chrono's calendar, known instants, arithmetic, its
 * binary and text forms, the local clock and os::time_zone_bias_minutes. In-memory streams stand
 * in for files so the exact bytes can be compared and read back. The refusal tests check both
 * halves: a refused calendar keeps the count but takes the new fields, while a refused count keeps
 * everything. Time-zone cases set TZ through ScopedEnvironment for the scope of each case.
 */
#include "base/time/date_time.h"

#include "base/fundo/stream_reader.h"
#include "base/fundo/stream_writer.h"
#include "base/os/file.h"
#include "base/os/time.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Ticks in one day: 86,400 seconds times 10,000,000 ticks per second.
constexpr std::uint64_t ticks_per_day = 864'000'000'000;
// Count at 1970-01-01 00:00, as KnownInstants asserts. It is 134,774 days of ticks_per_day after
// the start of 1601.
constexpr std::uint64_t unix_epoch_ticks = 116'444'736'000'000'000;

// Keeps every byte in data and always reports the full count as written, so a test sees exactly
// what DateTime::write produced.
class MemoryWriter : public fundo::StreamWriter {
public:
    std::int32_t write(const void* bytes, std::int32_t count) override
    {
        const auto* b = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), b, b + count);
        return count;
    }
    std::vector<unsigned char> data;
};

class MemoryReader : public fundo::StreamReader {
public:
    explicit MemoryReader(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}
    // Hands out at most what is left after at, so a short buffer gives a short read and then 0, as
    // a stream does at its end.
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        at += n;
        return static_cast<std::int32_t>(n);
    }
    std::vector<unsigned char> data;
    std::size_t at = 0;
};

// Builds a value through set_date and then set_time, without checking either result, so callers
// must pass dates that exist.
DateTime make(int year, int month, int day, int hour = 0, int minute = 0, double seconds = 0)
{
    DateTime value;
    value.set_date(year, month, day);
    value.set_time(hour, minute, seconds);
    return value;
}

// Copies each UTF-16 unit into one char, which is right only for ASCII such as the digits and
// separators compared here.
std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

using test_support::ScopedEnvironment;

TEST(DateTime, TheDefaultValueIsTheStartOf1601)
{
    const DateTime value;
    EXPECT_EQ(value.ticks(), 0u);
    EXPECT_EQ(value.year(), 1601);
    EXPECT_EQ(value.month(), 1);
    EXPECT_EQ(value.day(), 1);
    EXPECT_EQ(value.hour(), 0);
    EXPECT_EQ(value.minute(), 0);
    EXPECT_EQ(value.seconds(), 0.0);
    EXPECT_EQ(value.day_of_week(), 1); // a Monday
    EXPECT_EQ(narrow(value.to_compact_text()), "16010101T000000");
}

TEST(DateTime, CalendarAndCountAgreeWithTheStandardCalendar)
{
    using namespace std::chrono;
    // Day 0 of the loop is this date, the same origin as a tick count of 0.
    const sys_days base = sys_days(year(1601) / January / 1);
    // Every 997th day from 1601 to the last year a calendar can hold, and the days around
    // the century leap rules.
    std::vector<std::int64_t> days;
    // 10,600,000 days reaches about year 30,600, close to the last year the calendar setter
    // accepts.
    for (std::int64_t d = 0; d < 10'600'000; d += 997)
        days.push_back(d);
    for (const auto& ymd :
         {year(1700) / February / 28, year(1700) / March / 1, year(2000) / February / 29,
          year(2100) / March / 1, year(30827) / December / 31})
        days.push_back((sys_days(ymd) - base).count());
    for (const std::int64_t d : days) {
        const year_month_day expected{base + std::chrono::days(d)};
        const weekday expected_weekday{base + std::chrono::days(d)};
        const DateTime value =
            DateTime::from_ticks(static_cast<std::uint64_t>(d) * ticks_per_day + 1234 * 10'000);
        ASSERT_EQ(value.year(), static_cast<int>(expected.year())) << d;
        ASSERT_EQ(value.month(), static_cast<int>(static_cast<unsigned>(expected.month()))) << d;
        ASSERT_EQ(value.day(), static_cast<int>(static_cast<unsigned>(expected.day()))) << d;
        ASSERT_EQ(value.day_of_week(), static_cast<int>(expected_weekday.c_encoding())) << d;
        ASSERT_EQ(value.calendar().second, 1);
        ASSERT_EQ(value.milliseconds(), 234);
        // Round trip: the fields rebuilt through from_calendar must give back the same count.
        ASSERT_EQ(DateTime::from_calendar(value.calendar()).ticks(), value.ticks()) << d;
    }
}

TEST(DateTime, KnownInstants)
{
    EXPECT_EQ(make(1970, 1, 1).ticks(), unix_epoch_ticks);
    const DateTime value = make(2007, 2, 12, 9, 30, 5.25);
    // 1,171,272,605 seconds after 1970 is 2007-02-12 09:30:05, and the extra 0.25 s is 2,500,000
    // ticks.
    EXPECT_EQ(value.ticks(), unix_epoch_ticks + 1171272605ull * 10'000'000 + 2'500'000);
    // file_time splits the count into two 32-bit halves: low is the bottom word and high the top
    // word.
    EXPECT_EQ(value.file_time().low, static_cast<std::uint32_t>(value.ticks()));
    EXPECT_EQ(value.file_time().high, static_cast<std::uint32_t>(value.ticks() >> 32));
    EXPECT_EQ(value.day_of_week(), 1);
}

struct ImpossibleCase {
    int year, month, day, hour, minute, second, milliseconds;
};

// set_system_time refuses each impossible calendar. The count stays, but year, month and day read
// back the values passed, so fields and count can disagree afterwards. The cases are Feb 29 in a
// year without one (including the century year 1900), day 31 in a 30-day month, month or day 0 or
// 13, years outside 1601 to 30827, and an hour, minute, second or millisecond at its limit.
TEST(DateTime, ImpossibleCalendarsAreRefusedAndLeaveTheCount)
{
    const ImpossibleCase cases[] = {
        {2007, 2, 29, 0, 0, 0, 0},   {1900, 2, 29, 0, 0, 0, 0},  {2008, 2, 30, 0, 0, 0, 0},
        {2007, 4, 31, 0, 0, 0, 0},   {2007, 13, 1, 0, 0, 0, 0},  {2007, 0, 1, 0, 0, 0, 0},
        {2007, 1, 0, 0, 0, 0, 0},    {1600, 12, 31, 0, 0, 0, 0}, {30828, 1, 1, 0, 0, 0, 0},
        {2007, 1, 1, 24, 0, 0, 0},   {2007, 1, 1, 0, 60, 0, 0},  {2007, 1, 1, 0, 0, 60, 0},
        {2007, 1, 1, 0, 0, 0, 1000},
    };
    for (const ImpossibleCase& c : cases) {
        DateTime value = make(2001, 5, 6, 7, 8, 9);
        const std::uint64_t before = value.ticks();
        DateTime::Calendar calendar;
        calendar.year = static_cast<std::uint16_t>(c.year);
        calendar.month = static_cast<std::uint16_t>(c.month);
        calendar.day = static_cast<std::uint16_t>(c.day);
        calendar.hour = static_cast<std::uint16_t>(c.hour);
        calendar.minute = static_cast<std::uint16_t>(c.minute);
        calendar.second = static_cast<std::uint16_t>(c.second);
        calendar.milliseconds = static_cast<std::uint16_t>(c.milliseconds);
        EXPECT_FALSE(value.set_system_time(calendar)) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(value.ticks(), before);
        EXPECT_EQ(value.year(), c.year);
        EXPECT_EQ(value.month(), c.month);
        EXPECT_EQ(value.day(), c.day);
    }
    // Edge dates that must be accepted: leap days under both the four-year and the 400-year rule,
    // and the first and last days the setter allows.
    for (const auto& [y, m, d] :
         {std::tuple{2000, 2, 29}, {2008, 2, 29}, {30827, 12, 31}, {1601, 1, 1}}) {
        DateTime value;
        DateTime::Calendar calendar;
        calendar.year = static_cast<std::uint16_t>(y);
        calendar.month = static_cast<std::uint16_t>(m);
        calendar.day = static_cast<std::uint16_t>(d);
        EXPECT_TRUE(value.set_system_time(calendar)) << y;
    }
}

TEST(DateTime, CountsWithoutACalendarAreRefused)
{
    DateTime value = make(2007, 2, 12);
    const std::uint64_t before = value.ticks();
    // A count with the top bit set has no calendar, whether it comes as ticks or as a FileTime
    // whose high word is 0x80000000.
    EXPECT_FALSE(value.set_ticks(std::uint64_t{1} << 63));
    EXPECT_FALSE(value.set_file_time(DateTime::FileTime{0, 0x80000000u}));
    EXPECT_EQ(value.ticks(), before);
    EXPECT_EQ(value.year(), 2007);
    // The largest accepted count, 2^63 - 1, falls on 30828-09-14, later than the last year
    // set_system_time accepts.
    EXPECT_TRUE(value.set_ticks((std::uint64_t{1} << 63) - 1));
    EXPECT_EQ(value.year(), 30828);
    EXPECT_EQ(value.month(), 9);
    EXPECT_EQ(value.day(), 14);
}

TEST(DateTime, AddHoursMovesTheCalendarAndTheDayOfWeek)
{
    DateTime value = make(2007, 3, 1, 0, 30);
    // 00:30 on 1 March minus 25 hours crosses the end of February 2007, which has 28 days, to
    // 23:30 on the 27th.
    value.add_hours(-25);
    EXPECT_EQ(narrow(value.to_compact_text()), "20070227T233000");
    EXPECT_EQ(value.day_of_week(), 2); // a Tuesday
    // Taking back the 25 hours and adding 366 days lands on 2008-03-01, because 2008-02-29 lies in
    // between.
    value.add_hours(25 + 24 * 366);
    EXPECT_EQ(narrow(value.to_compact_text()), "20080301T003000");

    DateTime early = make(1601, 1, 1, 0, 30);
    early.add_hours(-1); // before the first instant: refused
    EXPECT_EQ(narrow(early.to_compact_text()), "16010101T003000");
    // A move that would end before tick 0 is refused whole, never clamped. Going back 31 minutes,
    // or a day and 30 minutes, from 00:30 leaves the value as it was, while exactly 30 minutes
    // reaches tick 0 and is taken.
    early.add_minutes(-31);
    EXPECT_EQ(narrow(early.to_compact_text()), "16010101T003000");
    early.add_minutes(-30 - 24 * 60);
    EXPECT_EQ(narrow(early.to_compact_text()), "16010101T003000");
    early.add_minutes(-30);
    EXPECT_EQ(narrow(early.to_compact_text()), "16010101T000000");
    early.add_minutes(5 * 60 + 45);
    EXPECT_EQ(narrow(early.to_compact_text()), "16010101T054500");
}

TEST(DateTime, Differences)
{
    const DateTime a = make(2007, 2, 12, 9, 30, 0);
    const DateTime b = make(2007, 2, 12, 9, 31, 59.9);
    // diff_seconds keeps the fraction, while diff_minutes and diff_hours truncate toward zero:
    // 119.9 s is 1 minute either way round, and 59 minutes is 0 hours.
    EXPECT_NEAR(b.diff_seconds(a), 119.9, 1e-9);
    EXPECT_EQ(b.diff_minutes(a), 1);
    EXPECT_EQ(a.diff_minutes(b), -1);
    const DateTime c = make(2007, 2, 12, 10, 29, 0);
    EXPECT_EQ(c.diff_hours(a), 0);
    EXPECT_EQ(a.diff_hours(c), 0);
    const DateTime d = make(2007, 2, 13, 9, 30, 0);
    EXPECT_EQ(d.diff_hours(a), 24);
    EXPECT_EQ(a.diff_hours(d), -24);
    EXPECT_EQ(a.diff_minutes(d), -1440);
    // is_later_than is strict, so a value is never later than itself.
    EXPECT_TRUE(b.is_later_than(a));
    EXPECT_FALSE(a.is_later_than(b));
    EXPECT_FALSE(a.is_later_than(a));
}

// Spans past 68 years have more seconds than an int holds; minutes past 4083 years do too.
TEST(DateTime, LongDifferencesAreExactOrSaturate)
{
    const DateTime start;
    const DateTime b = make(2007, 2, 12, 9, 30, 0);
    // From 1601 to 2007-02-12 09:30 is 3,559,929 hours and 213,595,770 minutes (3,559,929 × 60 +
    // 30). Both are exact, though the span in seconds, about 1.28e10, does not fit an int.
    EXPECT_EQ(start.diff_hours(b), -3559929);
    EXPECT_EQ(b.diff_hours(start), 3559929);
    EXPECT_EQ(start.diff_minutes(b), -213595770);
    EXPECT_EQ(b.diff_minutes(start), 213595770);
    const DateTime far = make(9999, 12, 31, 23, 59, 0);
    EXPECT_EQ(far.diff_hours(start), 73624103);
    EXPECT_EQ(start.diff_hours(far), -73624103);
    // 9999-12-31 23:59 is about 4.42e9 minutes after the start, beyond an int, so the result is
    // pinned to the int limit that has the sign of the difference.
    EXPECT_EQ(far.diff_minutes(start), std::numeric_limits<int>::max());
    EXPECT_EQ(start.diff_minutes(far), std::numeric_limits<int>::min());
}

TEST(DateTime, EqualityIsTheSameCount)
{
    // 5.001 and 5.002 s are 10,000 ticks apart, and even a single tick makes two values unequal.
    const DateTime a = make(2007, 2, 12, 9, 30, 5.001);
    const DateTime b = make(2007, 2, 12, 9, 30, 5.002);
    EXPECT_TRUE(a.equals(make(2007, 2, 12, 9, 30, 5.001)));
    EXPECT_FALSE(a.equals(b));
    DateTime c;
    c.set_ticks(a.ticks() + 1);
    EXPECT_FALSE(a.equals(c));
}

TEST(DateTime, SetTimeSplitsTheSeconds)
{
    DateTime value = make(2007, 2, 12);
    EXPECT_TRUE(value.set_time(9, 30, 5.25));
    EXPECT_EQ(value.calendar().second, 5);
    EXPECT_EQ(value.milliseconds(), 250);
    // seconds() puts the two parts back together: 5 plus 250/1000.
    EXPECT_DOUBLE_EQ(value.seconds(), 5.25);
    // The milliseconds are the fraction truncated, never a whole second: the second is always
    // the integer part.
    const struct {
        double seconds;
        int second, milliseconds;
    } cases[] = {{5.123, 5, 123},  {59.999, 59, 999},      {0.001, 0, 1},
                 {7.0009, 7, 0},   {30.4567, 30, 456},     {7.0000000001, 7, 0},
                 {7.9995, 7, 999}, {7.9999999999, 7, 999}, {59.9999999999, 59, 999}};
    for (const auto& c : cases) {
        value.set_time(0, 0, c.seconds);
        EXPECT_EQ(value.calendar().second, c.second) << c.seconds;
        EXPECT_EQ(value.milliseconds(), c.milliseconds) << c.seconds;
    }
}

TEST(DateTime, CopiesKeepEveryField)
{
    // Copy construction and copy assignment must both carry the milliseconds, the count and the
    // file time.
    for (const double seconds : {1.001, 1.003}) {
        const DateTime original = make(2007, 2, 12, 9, 30, seconds);
        const DateTime copy(original);
        DateTime assigned;
        assigned = original;
        for (const DateTime* v : {&copy, static_cast<const DateTime*>(&assigned)}) {
            EXPECT_EQ(v->milliseconds(), original.milliseconds());
            EXPECT_EQ(v->ticks(), original.ticks());
            EXPECT_EQ(v->file_time().low, original.file_time().low);
        }
    }
    DateTime self = make(2007, 2, 12, 9, 30, 5.25);
    // Self-assignment through *& must leave the value whole, milliseconds included.
    self = *&self;
    EXPECT_EQ(self.milliseconds(), 250);
}

TEST(DateTime, BinaryFormIsHighWordThenLowWordLittleEndian)
{
    DateTime value;
    // The halves are easy to find in the bytes: high word 0x01234567, low word 0x89ABCDEF.
    ASSERT_TRUE(value.set_ticks(0x0123456789ABCDEFull));
    MemoryWriter writer;
    ASSERT_TRUE(value.write(writer));
    // Each 32-bit word goes least significant byte first, with the high word before the low one.
    const std::vector<unsigned char> expected{0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
    EXPECT_EQ(writer.data, expected);

    MemoryReader reader(expected);
    DateTime back;
    EXPECT_TRUE(back.read(reader));
    EXPECT_TRUE(back.equals(value));
    EXPECT_EQ(back.year(), value.year());

    // Only five of the eight bytes arrive, so the read fails and the value keeps its old date.
    MemoryReader short_reader({0x67, 0x45, 0x23, 0x01, 0xEF});
    DateTime partial = make(2007, 2, 12);
    EXPECT_FALSE(partial.read(short_reader));
    EXPECT_EQ(partial.year(), 2007);

    // Eight bytes whose high word has its top bit set give a count with no calendar, refused the
    // same way set_ticks refuses it.
    MemoryReader high_bit({0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(partial.read(high_bit));
    EXPECT_EQ(partial.year(), 2007);
}

// A file opened for reading refuses the write: the file's one error list shows it, whichever
// side of the file records the error.
TEST(DateTime, AWriteTheStreamRefusesIsReported)
{
    test_support::ScratchFolder folder;
    folder.write("time.bin", "");
    os::File file(folder.wide("time.bin"), os::File::open_read);
    ASSERT_FALSE(file.failed());
    // Both the false result and the failed state of the file are checked, and the size check shows
    // no byte reached the disk.
    EXPECT_FALSE(make(2007, 2, 12).write(file));
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(folder.size("time.bin"), 0u);
}

TEST(DateTime, TextForms)
{
    const DateTime value = make(2007, 2, 12, 9, 30, 5.25);
    EXPECT_EQ(narrow(value.to_date_text()), "20070212");
    EXPECT_EQ(narrow(value.to_minute_text()), "20070212T0930");
    EXPECT_EQ(narrow(value.to_compact_text()), "20070212T093005");
    std::string spaced = "at ";
    // to_spaced_text appends to the string it is given, keeping what was there. It adds
    // milliseconds with three digits only when they are not zero.
    EXPECT_TRUE(value.to_spaced_text(spaced));
    EXPECT_EQ(spaced, "at 2007 02 12 09 30 05.250");
    std::string whole;
    make(2007, 2, 12, 9, 30, 5).to_spaced_text(whole);
    EXPECT_EQ(whole, "2007 02 12 09 30 05");
    std::string one_ms;
    make(2007, 2, 12, 9, 30, 5.001).to_spaced_text(one_ms);
    EXPECT_EQ(one_ms, "2007 02 12 09 30 05.001");
}

struct ParseCase {
    const char16_t* text;
    const char* compact; // nullptr: the default value
};

TEST(DateTime, ParsingTheCompactText)
{
    // A nullptr case must parse to the default value, a count of 0. The date may stand alone, end
    // in T, or carry four or six time digits. Seven date digits, two or five time digits, a
    // non-digit or a time with no date all fail.
    const ParseCase cases[] = {
        {u"20070212", "20070212T000000"},
        {u"20070212T", "20070212T000000"},
        {u"20070212T0930", "20070212T093000"},
        {u"20070212T093005", "20070212T093005"},
        {u"2007 2 1T 9 3", "20070201T090300"}, // each field may lead with blanks
        {u"+2007-1+1", nullptr},               // signs are read; month -1 is impossible
        {u"2007021", nullptr},
        {u"200702123", nullptr},
        {u"20070212T09", nullptr},
        {u"20070212T0930051", nullptr},
        {u"20070212T09305", nullptr},
        {u"2007ab12", nullptr},
        {u"20070212T09x0", nullptr},
        {u"", nullptr},
        {u"T093005", nullptr},
    };
    for (const ParseCase& c : cases) {
        const DateTime value = DateTime::from_text(c.text);
        // Narrows the UTF-16 text so it can appear in the failure message.
        const std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (c.compact == nullptr) {
            EXPECT_EQ(value.ticks(), 0u) << label;
        } else {
            EXPECT_EQ(narrow(value.to_compact_text()), c.compact) << label;
        }
    }
}

TEST(DateTime, AnImpossibleParsedDateKeepsItsFieldsButNotItsCount)
{
    // Feb 30 is stored in the fields but has no count, so ticks stay 0 while month, day and hour
    // read back.
    const DateTime value = DateTime::from_text(u"20070230T1200");
    EXPECT_EQ(value.ticks(), 0u);
    EXPECT_EQ(value.month(), 2);
    EXPECT_EQ(value.day(), 30);
    EXPECT_EQ(value.hour(), 12);
}

TEST(DateTime, AYearBelowAThousandDoesNotReadBack)
{
    DateTime value;
    value.set_date(999, 1, 1);
    const std::u16string text = value.to_compact_text();
    // A three-digit year makes the compact text shorter than 15 characters, and from_text refuses
    // it.
    EXPECT_LT(text.size(), 15u);
    EXPECT_EQ(DateTime::from_text(text).ticks(), 0u);
}

TEST(DateTime, NowIsTheLocalClock)
{
    // With TZ at UTC the local clock matches the system clock. The ticks past unix_epoch_ticks,
    // divided by 1e7 per second, must agree with it within 2 s.
    const ScopedEnvironment tz("TZ", "UTC0");
    const auto before = std::chrono::system_clock::now();
    const DateTime now = DateTime::now();
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch());
    const double expected_seconds = static_cast<double>(since_epoch.count()) / 1000.0;
    const double seconds = static_cast<double>(now.ticks() - unix_epoch_ticks) / 1e7;
    EXPECT_NEAR(seconds, expected_seconds, 2.0);

    const ScopedEnvironment tokyo("TZ", "JST-9");
    // JST-9 puts local time nine hours ahead, so this reading is 32,400 s after the UTC one, with
    // slack for the time between the calls.
    EXPECT_NEAR(DateTime::now().diff_seconds(now), 9 * 3600.0, 5.0);
}

TEST(DateTime, LocaleDatesFollowTheUserLocale)
{
    // The C locale gives month/day/two-digit year and English names for the day and the month.
    const ScopedEnvironment all("LC_ALL", "C");
    const DateTime value = make(2007, 2, 12, 9, 30);
    EXPECT_EQ(narrow(value.to_short_date_text()), "02/12/07");
    EXPECT_EQ(narrow(value.to_long_date_text()), "Monday February 12 2007");
}

// The zone's own offset at the moment asked for, in minutes: half and three-quarter hours, and
// each side of a change to or from daylight saving (zones from the system's tzdata).
TEST(TimeZoneBias, MinutesFromLocalTimeToUtcAtThatMoment)
{
    // The bias is UTC minus local time, so zones east of Greenwich are negative: JST-9 gives -540.
    const struct {
        const char* tz;
        DateTime utc;
        int minutes;
    } cases[] = {
        {"UTC0", make(2026, 7, 1, 12, 0), 0},
        {"EST5", make(2026, 7, 1, 12, 0), 300},
        {"JST-9", make(2026, 7, 1, 12, 0), -540},
        {"CET-1CEST,0/0,J365/25", make(2007, 7, 1, 10, 0), -120}, // daylight time all year
        {"EST5EDT,0/0,J365/25", make(2007, 7, 1, 10, 0), 240},
        {"IST-5:30", make(2026, 7, 1, 12, 0), -330},
        {"NPT-5:45", make(2026, 7, 1, 12, 0), -345},
        {"Asia/Kolkata", make(2026, 12, 17, 9, 59, 50), -330},
        {"America/St_Johns", make(2026, 12, 17, 9, 59, 50), 210},
        {"America/St_Johns", make(2026, 7, 1, 9, 59, 50), 150},
        {"Australia/Adelaide", make(2026, 12, 17, 9, 59, 50), -630},
        {"Australia/Adelaide", make(2026, 7, 1, 9, 59, 50), -570},
        // Summer time ends at 01:00 UTC on 2026-10-25, whatever the date is now.
        {"Europe/Berlin", make(2026, 10, 25, 0, 55), -120},
        {"Europe/Berlin", make(2026, 10, 25, 1, 5), -60},
        {"Europe/Berlin", make(2026, 3, 29, 0, 55), -60},
        {"Europe/Berlin", make(2026, 3, 29, 1, 5), -120},
    };
    // Each case sets TZ only while it runs and asks for the offset at its own UTC instant.
    // Berlin's four cases sit five minutes on each side of 01:00 UTC on both change days.
    for (const auto& c : cases) {
        const ScopedEnvironment tz("TZ", c.tz);
        EXPECT_EQ(os::time_zone_bias_minutes(c.utc), c.minutes)
            << c.tz << " " << narrow(c.utc.to_compact_text());
    }
    const ScopedEnvironment tz("TZ", "Asia/Kolkata");
    DateTime value = make(2026, 12, 17, 9, 59, 50); // UTC
    // Subtracting the bias turns UTC into local time: 09:59:50 plus 330 minutes is 15:29:50 in
    // Kolkata.
    value.add_minutes(-os::time_zone_bias_minutes(value));
    EXPECT_EQ(narrow(value.to_compact_text()), "20261217T152950");
}

} // namespace
