/*
 * Tests the unit-formatting functions by calling each one with fixed inputs and comparing the
 * returned text or number: plain numbers, speeds, lengths, angles, clock times, durations, byte
 * sizes, and the scale-bar arithmetic of nice_number and scale_bar_length. Most text tests pass
 * the identity translator, so expected strings contain the unit keys themselves. The extreme-value
 * tests require NaN, infinities and huge magnitudes to still come out as digits or the infinity
 * sign. One test walks repeated zoom steps over many frame widths so that snapping never leaves
 * the scale fixed.
 */
#include "app/units/unit_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/fundo/text.h"

namespace {

// Identity translator: each unit word comes back as its key, which is why expected strings read
// "36 Kmh" or "1 Nautical_mile".
const fundo::Translator keys = [](const std::u16string& key) { return key; };

// Converts the UTF-16 result so EXPECT_EQ can compare it with the plain literals of the case
// tables and print it readably on failure.
std::string narrow(const std::u16string& text)
{
    return fundo::narrow_string(text);
}

// Used by the extreme-value tests; results that may be NaN are checked with std::isnan, since NaN
// never compares equal.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(UnitSystem, NamesAreTheMenuKeysInValueOrder)
{
    // A name's index is its unit system value; the speed cases below show 1 giving "Mileh" and 2
    // giving "Knots".
    EXPECT_EQ(std::u16string(unit_system_names[0]), u"Metric");
    EXPECT_EQ(std::u16string(unit_system_names[1]), u"English");
    EXPECT_EQ(std::u16string(unit_system_names[2]), u"Nautical");
}

TEST(UnitSystem, FormatNumberFollowsTheRoundingRules)
{
    // With whole set, 99.6 and 150.37 lose their decimals while 99.5 keeps "99.5", so the flag
    // does not simply drop decimals. Without it, 150.37 gives "150.4" and 0.05 gives "0.05".
    // Values that round to zero, such as -0.004 or -0.0, print "0" with no sign.
    struct Case {
        double value;
        bool whole;
        const char* text;
    };
    const Case cases[] = {
        {-0.004, false, "0"},
        {-3.2, false, "-3.2"},
        {0.0, false, "0"},
        {-0.0, true, "0"},
        {99.6, false, "99.6"},
        {99.6, true, "100"},
        {99.5, true, "99.5"},
        {150.37, false, "150.4"},
        {150.37, true, "150"},
        {12.34, false, "12.3"},
        {5.02, false, "5"},
        {1234.56, false, "1234.6"},
        {0.5, false, "0.5"},
        {0.05, false, "0.05"},
        {0.0095, false, "0"},
        {0.01, false, "0.01"},
        {-0.05, false, "-0.05"},
        {0.96, false, "1"},
        {1.0, true, "1"},
        {19.96, false, "20"},
        {-150.37, true, "-150"},
        // A rounded digit that reaches ten carries into the next rule instead of reading
        // "0.10" or "0.010".
        {0.95, false, "1"},
        {-0.95, false, "-1"},
        {0.095, false, "0.1"},
        {0.949, false, "0.9"},
        {0.0949, false, "0.09"},
    };
    // The failure message names both inputs, because the same value appears with both settings of
    // whole.
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(format_number(c.value, c.whole)), c.text) << c.value << " " << c.whole;
    }
}

TEST(UnitSystem, FormatNumberOfExtremeValuesIsPlainText)
{
    // NaN of either sign prints as "0" and infinity as the infinity sign with an optional minus.
    // Large finite values print every digit without exponent notation: 1e20 is "1" followed by
    // twenty zeros.
    EXPECT_EQ(narrow(format_number(nan, true)), "0");
    EXPECT_EQ(narrow(format_number(-nan, false)), "0");
    EXPECT_EQ(format_number(inf, true), u"\u221E");
    EXPECT_EQ(format_number(-inf, false), u"-\u221E");
    EXPECT_EQ(narrow(format_number(1e20, true)), "100000000000000000000");
    EXPECT_EQ(narrow(format_number(3e9, false)), "3000000000");

    // -1e300 has 301 digits plus the minus sign, 302 characters; the largest double, about
    // 1.8e308, has 309 digits.
    const std::string huge = narrow(format_number(-1e300, true));
    EXPECT_EQ(huge.size(), 302u);
    EXPECT_EQ(huge.substr(0, 2), "-1");
    EXPECT_EQ(huge.find_first_not_of("-0123456789"), std::string::npos);
    const std::string largest = narrow(format_number(std::numeric_limits<double>::max(), false));
    EXPECT_EQ(largest.size(), 309u);
}

// A number as the user sees it: optional "-", digits with at most one group of decimals, or
// the infinity sign.
bool is_plain_number(const std::u16string& text)
{
    // Drops one leading minus. For example "-1.5" becomes "1.5", then "15" once the point is
    // erased, and passes; ".5", "5." and "" fail.
    std::u16string digits = text.substr(!text.empty() && text[0] == u'-' ? 1 : 0);
    if (digits == u"\u221E")
        return true;
    const std::size_t point = digits.find(u'.');
    if (point != std::u16string::npos) {
        if (point == 0 || point + 1 == digits.size())
            return false;
        // Erasing the single point lets the loop below accept digits only, so a second point is
        // rejected as a non-digit.
        digits.erase(point, 1);
    }
    if (digits.empty())
        return false;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

TEST(UnitSystem, ExtremeValuesFormatAsPlainNumbersInEverySystem)
{
    // Returns an empty unit word, so format_duration ends in a bare blank, which the check below
    // removes.
    const fundo::Translator silent = [](const std::u16string&) { return std::u16string(); };
    const double values[] = {std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             2147483648.0,
                             -2147483649.0,
                             9.3e18,
                             1.9e19,
                             -1e300,
                             1e-300,
                             nan,
                             inf,
                             -inf};
    for (const double value : values) {
        // Runs from -1 to 3, past the three named systems; the speed cases show -1 and 3 giving
        // kilometres per hour.
        for (UnitSystem system = -1; system <= 3; ++system) {
            EXPECT_TRUE(is_plain_number(format_speed(value, false, system, silent))) << value;
            for (const bool is_distance : {false, true}) {
                EXPECT_TRUE(
                    is_plain_number(format_length(value, is_distance, false, system, silent)))
                    << value << " " << system;
            }
        }
        // The angle text ends in the degree sign, cut off before the number check.
        const std::u16string angle = format_angle(value);
        EXPECT_TRUE(is_plain_number(angle.substr(0, angle.size() - 1))) << value;
        std::u16string duration = format_duration(value, silent);
        ASSERT_EQ(duration.back(), u' ') << value;
        duration.pop_back();
        // A size minus colon position of 3 means exactly two digits follow the colon, as in
        // minutes or seconds.
        const std::size_t colon = duration.find(u':');
        if (colon != std::u16string::npos) {
            EXPECT_EQ(duration.size() - colon, 3u) << value;
            duration.erase(colon, 1);
        }
        EXPECT_TRUE(is_plain_number(duration)) << value;
    }
}

TEST(UnitSystem, FormatValueUnitAddsTheUnitAfterABlank)
{
    // The last argument chooses whether the blank and unit are appended.
    EXPECT_EQ(format_value_unit(12.34, false, u"Km", true), u"12.3 Km");
    EXPECT_EQ(format_value_unit(12.34, false, u"Km", false), u"12.3");
}

TEST(UnitSystem, SpeedInEachSystem)
{
    struct Case {
        UnitSystem system;
        const char* with_unit;
    };
    // 10 m/s times 3.6 is 36 km/h. Times 3600/1609.344 it is 22.37, shown as "22.4". Times
    // 3600/1852 it is 19.44, shown as "19.4".
    const Case cases[] = {
        {0, "36 Kmh"}, {1, "22.4 Mileh"}, {2, "19.4 Knots"}, {3, "36 Kmh"}, {-1, "36 Kmh"}};
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(format_speed(10.0, true, c.system, keys)), c.with_unit) << c.system;
    }
    EXPECT_EQ(narrow(format_speed(10.0, false, 1, keys)), "22.4");
    // A mile of 1609.344 m: 250 mph exactly, where a mile of 1609 m read 250.1.
    EXPECT_EQ(narrow(format_speed(111.76, true, 1, keys)), "250 Mileh");
    // (1852/36) m/s × 3600/1852 = 100 knots exactly.
    EXPECT_EQ(narrow(format_speed(1852.0 / 36.0, true, 2, keys)), "100 Knots");
    EXPECT_DOUBLE_EQ(speed_factor(1), 3600.0 / 1609.344);
    EXPECT_DOUBLE_EQ(speed_factor(2), 3600.0 / 1852.0);
    // A system value outside the named ones gets the metric factor of 3.6.
    EXPECT_DOUBLE_EQ(speed_factor(7), 3.6);
}

TEST(UnitSystem, UnitWordsGoThroughTheTranslator)
{
    const fundo::Translator german = [](const std::u16string& key) {
        // Maps two keys and marks every other key with "?", so each result shows which key was
        // looked up.
        return key == u"Kmh" ? u"km/h" : key == u"Foot" ? u"Fuß" : u"?" + key;
    };
    EXPECT_EQ(speed_unit_key(0, german), u"km/h");
    EXPECT_EQ(speed_unit_key(1, german), u"?Mileh");
    EXPECT_EQ(speed_unit_key(2, german), u"?Knots");
    EXPECT_EQ(altitude_unit_key(0, german), u"?Meter");
    EXPECT_EQ(altitude_unit_key(2, german), u"Fuß");
    EXPECT_EQ(altitude_unit_key(3, german), u"Fuß");
    // 10 m / 0.3048 = 32.81 feet, shown as "32.8" with the translated word.
    EXPECT_EQ(format_length(10.0, false, true, 1, german), u"32.8 Fuß");
}

TEST(UnitSystem, LengthsSwitchToTheLongUnitForDistancesOnly)
{
    struct Case {
        double metres;
        bool is_distance;
        UnitSystem system;
        const char* text;
    };
    // With is_distance, metric switches to kilometres from 1000 m, but 999.7 rounds to "1000
    // Meter" while staying in metres. English switches to miles only from a full mile: 1609 m
    // stays "5279 Foot". Nautical still shows 1700 m in feet, while 2000 m becomes 1.08 nautical
    // miles, shown as "1.1".
    const Case cases[] = {
        {999.7, true, 0, "1000 Meter"},
        {1000.0, true, 0, "1 Km"},
        {12345.0, true, 0, "12.3 Km"},
        {150.37, true, 0, "150 Meter"},
        {1234.5, false, 0, "1234.5 Meter"},
        // Kilometres are metres x 0.001, whose last bit lifts these to the next tenth.
        {1150.0, true, 0, "1.2 Km"},
        {2550.0, true, 0, "2.6 Km"},
        // The international foot of 0.3048 m and mile of 1609.344 m.
        {500.0, true, 1, "1640 Foot"},
        {2000.0, true, 1, "1.2 Mile"},
        {2000.0, true, 2, "1.1 Nautical_mile"},
        {1700.0, true, 2, "5577 Foot"},
        {1609.0, true, 1, "5279 Foot"},
        {1609.344, true, 1, "1 Mile"},
        {1852.0, true, 2, "1 Nautical_mile"},
        {2000.0, false, 1, "6561.7 Foot"},
        {1600.0, false, 1, "5249.3 Foot"},
        {1200.0, false, 2, "3937 Foot"},
        {0.3048, false, 1, "1 Foot"},
        // A hand-edited unit system: English lengths.
        {500.0, true, 3, "1640 Foot"},
        {2000.0, true, 3, "1.2 Mile"},
        {-20.0, false, 0, "-20 Meter"},
    };
    // The third argument true asks for the unit word in every case.
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(format_length(c.metres, c.is_distance, true, c.system, keys)), c.text)
            << c.metres << " " << c.system;
    }
    // Without the unit word, 1000 m as a distance still reads in kilometres: "1".
    EXPECT_EQ(narrow(format_length(1000.0, true, false, 0, keys)), "1");
}

TEST(UnitSystem, AngleInDegrees)
{
    // Radians become degrees: 0.5236 rad is 30° and -0.1 rad is -5.73°, shown as "-5.7".
    EXPECT_EQ(format_angle(0.5235987755982988), u"30\u00B0");
    EXPECT_EQ(format_angle(3.141592653589793), u"180\u00B0");
    EXPECT_EQ(format_angle(-0.1), u"-5.7\u00B0");
    EXPECT_EQ(format_angle(0.0), u"0\u00B0");
}

TEST(UnitSystem, ClockWithoutLeadingZeroOnTheHour)
{
    DateTime::Calendar calendar;
    calendar.year = 2009;
    calendar.month = 1;
    calendar.day = 5;
    calendar.hour = 9;
    calendar.minute = 5;
    calendar.second = 7;
    calendar.milliseconds = 900;
    const DateTime morning = DateTime::from_calendar(calendar);
    // The hour has no leading zero and the 900 ms are not rounded up: 9:05:07, not 9:05:08. A
    // default DateTime reads "0:00:00".
    EXPECT_EQ(format_clock(morning, false), u"9:05");
    EXPECT_EQ(format_clock(morning, true), u"9:05:07");
    calendar.hour = 23;
    calendar.minute = 59;
    calendar.second = 59;
    EXPECT_EQ(format_clock(DateTime::from_calendar(calendar), true), u"23:59:59");
    EXPECT_EQ(format_clock(DateTime(), true), u"0:00:00");
    // The flag picks the long or the short date text.
    EXPECT_EQ(date_time_text(morning, true), morning.to_long_date_text());
    EXPECT_EQ(date_time_text(morning, false), morning.to_short_date_text());
}

TEST(UnitSystem, DurationsInHoursMinutesOrSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // 3725 s is 1 h 2 min 5 s, shown as "1:02 Hour" with the seconds dropped. 59.9 truncates to
    // "59 Second", -0.5 keeps its sign as "-0", and 90000 s stays in hours at "25:00".
    const Case cases[] = {
        {3725.0, "1:02 Hour"}, {3900.0, "1:05 Hour"}, {125.0, "2:05 Min"},     {42.0, "42 Second"},
        {59.9, "59 Second"},   {-90.0, "-1:30 Min"},  {0.0, "0 Second"},       {60.0, "1:00 Min"},
        {3600.0, "1:00 Hour"}, {-0.5, "-0 Second"},   {90000.0, "25:00 Hour"}, {nan, "0 Second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(format_duration(c.seconds, keys)), c.text) << c.seconds;
    }
    EXPECT_EQ(format_duration(inf, keys), u"\u221E Hour");
    EXPECT_EQ(format_duration(-inf, keys), u"-\u221E Hour");
    // The first non-digit being the colon means everything before it is digits; the unit is always
    // " Hour".
    const std::string huge = narrow(format_duration(1e300, keys));
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.find(':'));
    EXPECT_EQ(huge.substr(huge.size() - 5), " Hour");
}

TEST(UnitSystem, ByteSizes)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Zero gives empty text and below 1024 the byte count gets "B". Kilobytes are truncated whole
    // numbers (1536 gives "1K"), and megabytes are truncated to one decimal (2 MiB minus 1 gives
    // "1.9M"). The uint64 maximum is 17592186044415.99 MiB, cut to ".9".
    const Case cases[] = {
        {0, ""},
        {1, "1B"},
        {1023, "1023B"},
        {1024, "1K"},
        {1536, "1K"},
        {1048575, "1023K"},
        {1048576, "1.0M"},
        {3 * 1048576 + 524288, "3.5M"},
        {2 * 1048576 - 1, "1.9M"},
        {std::numeric_limits<std::uint64_t>::max(), "17592186044415.9M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(format_byte_size(c.bytes)), c.text) << c.bytes;
    }
}

TEST(UnitSystem, NiceNumberRaisesToOneSignificantDigit)
{
    struct Case {
        double x;
        double nice;
    };
    // Values round up to one significant digit: 37 gives 40, 101 gives 200, 0.011 gives 0.02.
    // Exact values such as 100 or 0.1 stay. A tiny float excess over a round value is ignored, but
    // 1000.000002 is past that and goes to 2000.
    const Case cases[] = {{37.0, 40.0},
                          {100.0, 100.0},
                          {101.0, 200.0},
                          {0.37, 0.4},
                          {3.2, 4.0},
                          {10.0, 10.0},
                          {1.0, 1.0},
                          {0.1, 0.1},
                          {0.011, 0.02},
                          {9999.0, 10000.0},
                          {754.1, 800.0},
                          // Rounding error of the scale arithmetic is no part of the number.
                          {1000.0000000000001, 1000.0},
                          {999.9999999999999, 1000.0},
                          {0.30000000000000004, 0.3},
                          {0.5000000000000001, 0.5},
                          {1000.000002, 2000.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(nice_number(c.x), c.nice, c.nice * 1e-12) << c.x;
    // Zero and negative values come back unchanged, NaN stays NaN and infinity stays infinite;
    // 3e300 still yields a finite value no smaller than the input.
    EXPECT_EQ(nice_number(0.0), 0.0);
    EXPECT_EQ(nice_number(-37.0), -37.0);
    EXPECT_TRUE(std::isnan(nice_number(nan)));
    EXPECT_EQ(nice_number(inf), inf);
    EXPECT_TRUE(std::isfinite(nice_number(3e300)));
    EXPECT_GE(nice_number(3e300), 3e300);
}

TEST(UnitSystem, ScaleBarSnapsToOneSignificantDigitOfTheUnit)
{
    // 2.3 m per pixel over 100 px is 230 m, snapped up to 300 m. The return value is the new 3.0 m
    // per pixel; length starts at -1 so the check proves it was written.
    double length = -1.0;
    EXPECT_NEAR(scale_bar_length(2.3, 100, length, 0), 3.0, 1e-12);
    EXPECT_NEAR(length, 300.0, 1e-9);

    // 230 m: 800 feet of 0.3048 m.
    EXPECT_NEAR(scale_bar_length(2.3, 100, length, 1), 2.4384, 1e-12);
    EXPECT_NEAR(length, 243.84, 1e-9);
    EXPECT_EQ(narrow(format_length(length, true, true, 1, keys)), "800 Foot");

    // 5000 m: 2.7 nautical miles become 3, 3.1 statute miles 4.
    EXPECT_NEAR(scale_bar_length(50.0, 100, length, 2), 55.56, 1e-9);
    EXPECT_NEAR(length, 5556.0, 1e-9);
    // System 3 snaps 5000 m to 4 statute miles: 4 × 1609.344 = 6437.376 m, so 64.37376 m per pixel
    // over 100 px.
    EXPECT_NEAR(scale_bar_length(50.0, 100, length, 3), 64.37376, 1e-9);
    EXPECT_NEAR(length, 6437.376, 1e-9);
    EXPECT_EQ(narrow(format_length(length, true, true, 3, keys)), "4 Mile");
}

// A zoom step halves or doubles the scale and snaps it again; from any frame width, unit system
// and start, every step must move the scale, or zooming sticks at that scale for ever.
TEST(UnitSystem, HalvingOrDoublingASnappedScaleAlwaysMovesIt)
{
    // A halving walk stops once the scale reaches finest, a doubling walk once it reaches
    // coarsest.
    constexpr double finest = 0.01;
    constexpr double coarsest = 1000000.0;
    const double starts[] = {0.01, 0.37, 2000.0 / 60.0, 33.3, 512.0, 7777.0, 1000000.0};
    const auto snapped = [](double scale, int pixels, UnitSystem units) {
        double length = 0.0;
        return scale_bar_length(scale, pixels, length, units);
    };
    int stuck = 0;
    std::string first_stuck;
    // Takes up to 100 steps, each of which must move the snapped scale strictly in the factor's
    // direction. A step that does not ends the walk, counts as stuck, and the first such case is
    // recorded for the failure message.
    const auto walk = [&](double scale, double factor, int pixels, UnitSystem units) {
        const auto within = [&](double s) { return factor < 1.0 ? s > finest : s < coarsest; };
        for (int step = 0; step < 100 && within(scale); ++step) {
            const double next = snapped(scale * factor, pixels, units);
            if (factor < 1.0 ? next < scale : next > scale) {
                scale = next;
                continue;
            }
            if (stuck++ == 0)
                first_stuck = std::to_string(pixels) + " px, units " + std::to_string(units) +
                              ", factor " + std::to_string(factor) + " at " + std::to_string(scale);
            return;
        }
    };
    // Every width from 20 to 480 px, each unit system and each start are walked in both
    // directions, starting from an already snapped scale.
    for (int pixels = 20; pixels <= 480; ++pixels) {
        for (UnitSystem units = 0; units < unit_system_count; ++units) {
            for (const double start : starts) {
                walk(snapped(start, pixels, units), 0.5, pixels, units);
                walk(snapped(start, pixels, units), 2.0, pixels, units);
            }
        }
    }
    EXPECT_EQ(stuck, 0) << "first stuck: " << first_stuck;
}

TEST(UnitSystem, ScaleBarRefusesWhatItCannotMeasure)
{
    struct Case {
        double mpp;
        int pixels;
    };
    // Zero or negative metres per pixel, zero or negative width, and NaN each return the input
    // scale and leave length at its starting 42.
    const Case cases[] = {{0.0, 100}, {-2.0, 100}, {2.3, 0}, {2.3, -5}, {nan, 100}};
    for (const Case& c : cases) {
        double length = 42.0;
        const double result = scale_bar_length(c.mpp, c.pixels, length, 0);
        EXPECT_TRUE(result == c.mpp || (std::isnan(result) && std::isnan(c.mpp)));
        EXPECT_EQ(length, 42.0);
    }
}

} // namespace
