// The field readers and the four sentence parsers, one table of fields or sentences each.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "gps/geo/geodesy.h"
#include "gps/nmea/cs_gga.h"
#include "gps/nmea/cs_gsa.h"
#include "gps/nmea/cs_gsv.h"
#include "gps/nmea/cs_rmc.h"
#include "gps/nmea/nmea_fields.h"

namespace {

// Sentinel that a case puts into an output before a read and expects back whenever the reader must
// leave that output alone, as for an empty or refused field; no case expects it as a value that
// was read.
constexpr double unchanged = -777.0;

// Runs `read` on the one field `text` of the sentence "$GPXXX,<text>"; true when the field was
// well formed, in which case the reader must have returned the sentence's end.
template <typename Read>
bool read_field(const std::string& text, Read read)
{
    // The seven characters "$GPXXX," put the field where it would sit in a real sentence, so a
    // reader may look back at its leading comma and forward to the sentence's end.
    const std::string sentence = "$GPXXX," + text;
    const char* begin = sentence.data();
    const char* end = begin + sentence.size();
    // The reader is handed the comma at offset 6, not the field's first character, the same
    // position nmea_check_id returns. Each reader steps over the separator itself and returns
    // where the next field's comma would be.
    const char* result = read(begin + 6, end);
    if (result != nullptr) {
        // The field is the sentence's last, so a reader that accepts it must stop exactly at the
        // end. For "12abc" this means the reader skips the unread "abc" rather than stopping after
        // "12".
        EXPECT_EQ(result, end) << text;
    }
    return result != nullptr;
}

template <typename Parser>
bool parse(Parser& parser, const std::string& sentence)
{
    // The parser is given an explicit length and not a NUL-terminated string, so the end it sees
    // is exactly the sentence's end.
    return parser.parse(sentence.data(), sentence.size());
}

// A sentence is accepted only when a two-letter talker is followed by exactly the wanted three
// letters and then a comma or the end. "$BDRMC" passes with nothing after it, while "$GPRMCX" and
// "$RMC" fail. On success the result is the character at offset 6, the comma or the end.
TEST(NmeaFields, CheckId)
{
    const struct {
        const char* sentence;
        const char* wanted;
        bool accepted;
    } cases[] = {
        {"$GPRMC,1", "RMC", true},  {"$GNRMC,1", "RMC", true},   {"$BDRMC", "RMC", true},
        {"$GPGGA,1", "RMC", false}, {"$GPRMCX,1", "RMC", false}, {"$RMC,1", "RMC", false},
        {"$GPRM,1", "RMC", false},  {"", "RMC", false},
    };
    for (const auto& c : cases) {
        const char* end = c.sentence + std::strlen(c.sentence);
        const char* result = gps::nmea_check_id(c.sentence, end, c.wanted);
        EXPECT_EQ(result != nullptr, c.accepted) << c.sentence;
        if (result != nullptr) {
            EXPECT_EQ(result, c.sentence + 6);
        }
    }
}

TEST(NmeaFields, FieldAfterTheEndIsMalformed)
{
    const std::string sentence = "$GPXXX,5";
    const char* end = sentence.data() + sentence.size();
    int value = 0;
    // A field that would begin at the end has no comma before it and is malformed. The second call
    // shows that a null position, such as a failed earlier reader returns, also yields null, so
    // reads can be chained and checked once at the end.
    EXPECT_EQ(gps::nmea_read_int(end, end, value), nullptr);
    EXPECT_EQ(gps::nmea_read_int(nullptr, end, value), nullptr);
    // A field that starts at the end is empty, not missing.
    const std::string trailing = "$GPXXX,";
    const char* trailing_end = trailing.data() + trailing.size();
    // Started at the final comma, the field is empty. The reader returns the end and leaves value
    // as it was.
    EXPECT_EQ(gps::nmea_read_int(trailing_end - 1, trailing_end, value), trailing_end);
}

TEST(NmeaFields, CharAndInt)
{
    // An empty field keeps the letter already held ('?'), one letter replaces it, and two letters
    // are refused.
    char letter = '?';
    EXPECT_TRUE(read_field("", [&](auto p, auto e) { return gps::nmea_read_char(p, e, letter); }));
    EXPECT_EQ(letter, '?');
    EXPECT_TRUE(read_field("A", [&](auto p, auto e) { return gps::nmea_read_char(p, e, letter); }));
    EXPECT_EQ(letter, 'A');
    EXPECT_FALSE(
        read_field("AB", [&](auto p, auto e) { return gps::nmea_read_char(p, e, letter); }));

    // Integers accept a leading space, a sign and trailing non-digits after at least one digit.
    // They must fit a 32-bit int exactly, and "4294967297" (2^32+1) is refused rather than wrapped
    // to 1. Every refused case expects -5, so a refused read writes nothing.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"", true, -5}, // unchanged
        {"12", true, 12},
        {"007", true, 7},
        {"12abc", true, 12},
        {" -3", true, -3},
        {"+8", true, 8},
        {"abc", false, -5},
        {"-", false, -5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, -5},
        {"-2147483649", false, -5},
        {"99999999999999999999", false, -5},
        {"4294967297", false, -5}, // would wrap to 1
    };
    for (const auto& c : cases) {
        // Starting from -5 lets the empty case prove the reader did not write 0.
        int value = -5;
        EXPECT_EQ(
            read_field(c.text, [&](auto p, auto e) { return gps::nmea_read_int(p, e, value); }),
            c.ok)
            << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NmeaFields, Double)
{
    // A double that overflows to infinity ("1e999", "-1e999") is refused, while one that
    // underflows ("1e-999") is accepted as 0. An exponent with no digits ("1e") is refused, but a
    // bare trailing point ("2.") is not.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"", true, unchanged},    {"1.5", true, 1.5},          {"-31.442", true, -31.442},
        {"2.", true, 2.0},        {"1.5e2", true, 150.0},      {"0.9x", true, 0.9},
        {"x", false, unchanged},  {"1e999", false, unchanged}, {"-1e999", false, unchanged},
        {"1e", false, unchanged}, {"1e-999", true, 0.0},
    };
    for (const auto& c : cases) {
        double value = unchanged;
        EXPECT_EQ(
            read_field(c.text, [&](auto p, auto e) { return gps::nmea_read_double(p, e, value); }),
            c.ok)
            << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(NmeaFields, DecimalsAreTheNearestDouble)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"278.020", 278.02},
        {"0.1", 0.1},
        {"-31.442", -31.442},
        {"45.03351845", 45.03351845},
        {"9007199254740991", 9007199254740991.0},
        {"0.0000000000000000000001", 1e-22},
        {"1.5E2", 150.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto& c : cases) {
        double value = unchanged;
        ASSERT_TRUE(read_field(c.text, [&](auto p, auto e) {
            return gps::nmea_read_double(p, e, value);
        })) << c.text;
        // Every text must land within one part in 10^15 of the expected value. The exact check
        // below applies only to texts of at most 16 characters, where the nearest double is
        // demanded. Longer ones, like the 30-digit case or the 24-character 1e-22, need only be
        // that close.
        EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-15) << c.text;
        if (std::strlen(c.text) <= 16) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A time is hhmmss with an optional fraction, and exactly six digits come before it. The hour must
// be below 24, the minute below 60 and the seconds below 60, so 60.5 fails too. Each refused case
// must leave hours at -1, so a refused time writes no output.
TEST(NmeaFields, Time)
{
    const struct {
        const char* text;
        bool ok;
        int hours;
        int minutes;
        double seconds;
    } cases[] = {
        {"123519", true, 12, 35, 19.0}, {"123519.25", true, 12, 35, 19.25},
        {"000000", true, 0, 0, 0.0},    {"235959.999", true, 23, 59, 59.999},
        {"240000", false, 0, 0, 0},     {"126000", false, 0, 0, 0},
        {"123560", false, 0, 0, 0}, // no leap seconds in a time of day
        {"123560.5", false, 0, 0, 0},   {"12351", false, 0, 0, 0},
        {"", false, 0, 0, 0},           {"1235ab", false, 0, 0, 0},
        {"12351e999", false, 0, 0, 0}, // seconds that are not finite
        {"-10000", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int hours = -1;
        int minutes = -1;
        double seconds = -1;
        EXPECT_EQ(read_field(c.text,
                             [&](auto p, auto e) {
                                 return gps::nmea_read_time(p, e, hours, minutes, seconds);
                             }),
                  c.ok)
            << c.text;
        if (!c.ok) {
            EXPECT_EQ(hours, -1) << c.text;
            continue;
        }
        EXPECT_EQ(hours, c.hours) << c.text;
        EXPECT_EQ(minutes, c.minutes) << c.text;
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(NmeaFields, TimeKeepsTheMillisecondsWritten)
{
    const struct {
        double seconds;
        int second;
        int milliseconds;
    } cases[] = {{19.007, 19, 7},    {31.099, 31, 99}, {20.6, 20, 600},
                 {59.9999, 59, 999}, {0.0, 0, 0},      {5.0004, 5, 0}};
    for (const auto& c : cases) {
        // Milliseconds must be the thousandths as written, by truncation. 59.9999 gives 999 and no
        // carry into the next minute, and 5.0004 gives 0. 19.007, which a double cannot hold
        // exactly, must still give 7.
        const DateTime time = gps::nmea_date_time(2020, 3, 18, 13, 28, c.seconds);
        EXPECT_EQ(time.calendar().second, c.second) << c.seconds;
        EXPECT_EQ(time.milliseconds(), c.milliseconds) << c.seconds;
        EXPECT_EQ(time.year(), 2020);
        EXPECT_EQ(time.day(), 18);
        EXPECT_EQ(time.hour(), 13);
        EXPECT_EQ(time.minute(), 28);
    }
}

// Dates are exactly six digits, ddmmyy. Two-digit years 80 to 99 map to 19xx and 00 to 79 to 20xx,
// so "060180" is 1980 and "311279" is 2079. The day is checked against the month's length and leap
// years: 2000 and 2024 are leap years, 2023 is not.
TEST(NmeaFields, Date)
{
    const struct {
        const char* text;
        bool ok;
        int year;
        int month;
        int day;
    } cases[] = {
        {"010100", true, 2000, 1, 1},
        {"230394", true, 1994, 3, 23},
        {"311299", true, 1999, 12, 31},
        {"060180", true, 1980, 1, 6}, // a cold-start default: GPS time begins in 1980
        {"311279", true, 2079, 12, 31},
        {"290224", true, 2024, 2, 29},
        {"290200", true, 2000, 2, 29},
        {"000100", false, 0, 0, 0}, // day 0
        {"290223", false, 0, 0, 0}, // not a leap year
        {"310424", false, 0, 0, 0}, // April has 30 days
        {"320124", false, 0, 0, 0},
        {"011300", false, 0, 0, 0},
        {"010000", false, 0, 0, 0},
        {"2208-1", false, 0, 0, 0}, // a year of -1 after a week rollover
        {"01010", false, 0, 0, 0},
        {"0101000", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int year = -1;
        int month = -1;
        int day = -1;
        EXPECT_EQ(
            read_field(c.text,
                       [&](auto p, auto e) { return gps::nmea_read_date(p, e, year, month, day); }),
            c.ok)
            << c.text;
        if (!c.ok) {
            EXPECT_EQ(year, -1) << c.text;
            continue;
        }
        EXPECT_EQ(year, c.year) << c.text;
        EXPECT_EQ(month, c.month) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
    }
}

// A coordinate is degrees followed by two minute digits before the point. For example, "4807.038"
// is 48 + 7.038/60 = 48.1173, and "4860.000" rolls to 49.0. Minutes may reach 60.000 but no
// further, and the result may not pass 180 degrees. The text must be 8 to 20 characters long, and
// an empty field keeps the old value.
TEST(NmeaFields, Coordinate)
{
    const struct {
        const char* text;
        bool ok;
        double degrees;
    } cases[] = {
        {"", true, unchanged},
        {"4807.038", true, 48.1173},
        {"01131.000", true, 11.0 + 31.0 / 60},
        {"4860.000", true, 49.0}, // 60 minutes pass
        {"8960.000000", true, 90.0},
        {"18000.000", true, 180.0},
        {"18100.000", false, unchanged}, // 181 degrees
        {"4860.001", false, unchanged},
        {"4807.03", false, unchanged},                                 // 7 characters
        {"4134.49821229", true, 41.0 + 34.49821229 / 60},              // 13 characters
        {"09345.0335184512345", true, 93.0 + 45.0335184512345 / 60},   // 19
        {"09345.03351845123456", true, 93.0 + 45.03351845123456 / 60}, // 20
        {"09345.033518451234567", false, unchanged},                   // 21
        {"480703800", false, unchanged},                               // no "."
        {"48.070380", false, unchanged}, // no degrees before the minutes
        {"-4807.038", false, unchanged},
        {"48-7.0380", false, unchanged},
        {"999999999999.000", false, unchanged},
        {"99999999999999.0", false, unchanged}, // degrees beyond 32 bits
    };
    for (const auto& c : cases) {
        double degrees = unchanged;
        EXPECT_EQ(
            read_field(c.text,
                       [&](auto p, auto e) { return gps::nmea_read_coordinate(p, e, degrees); }),
            c.ok)
            << c.text;
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
    }
}

// The sign is positive only for 'N' latitudes and 'E' longitudes. An empty letter keeps the letter
// read before it, so a blank latitude letter makes the latitude negative. Unlike the bare
// coordinate reader, empty coordinates here come out as 0 (",,,"). A refusal leaves both outputs
// at their old values, even when the latitude itself was well formed.
TEST(NmeaFields, PositionHemispheres)
{
    const struct {
        const char* text;
        bool ok;
        double latitude;
        double longitude;
    } cases[] = {
        {"4807.038,N,01131.000,E", true, 48.1173, 11.516666666666667},
        {"4807.038,S,01131.000,W", true, -48.1173, -11.516666666666667},
        {"4807.038,,01131.000,E", true, -48.1173, 11.516666666666667},
        // The empty longitude letter repeats "N", which is not "E".
        {"4807.038,N,01131.000,", true, 48.1173, -11.516666666666667},
        {",,,", true, 0.0, 0.0},
        {"4807.038,NN,01131.000,E", false, unchanged, unchanged},
        {"4807.038,N,01131.000", false, unchanged, unchanged},
        {"18100.000,N,01131.000,E", false, unchanged, unchanged},
    };
    for (const auto& c : cases) {
        double latitude = unchanged;
        double longitude = unchanged;
        EXPECT_EQ(read_field(c.text,
                             [&](auto p, auto e) {
                                 return gps::nmea_read_position(p, e, latitude, longitude);
                             }),
                  c.ok)
            << c.text;
        EXPECT_NEAR(latitude, c.latitude, 1e-12) << c.text;
        EXPECT_NEAR(longitude, c.longitude, 1e-12) << c.text;
    }
}

TEST(CSRMC, Fields)
{
    gps::CSRMC rmc;
    // The longitude is west, so it comes out negative. The speed is converted from knots to m/s
    // and the course from degrees to radians, as the expectations below compute.
    ASSERT_TRUE(parse(rmc, "$GPRMC,123519.5,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W"));
    EXPECT_TRUE(rmc.valid);
    EXPECT_EQ(rmc.time.year(), 1994);
    EXPECT_EQ(rmc.time.month(), 3);
    EXPECT_EQ(rmc.time.day(), 23);
    EXPECT_EQ(rmc.time.hour(), 12);
    EXPECT_EQ(rmc.time.minute(), 35);
    EXPECT_DOUBLE_EQ(rmc.time.seconds(), 19.5);
    EXPECT_DOUBLE_EQ(rmc.latitude, 48.1173);
    EXPECT_DOUBLE_EQ(rmc.longitude, -11.516666666666667);
    ASSERT_TRUE(rmc.speed.has_value());
    EXPECT_DOUBLE_EQ(*rmc.speed, 22.4 * 0.5144444444444445);
    EXPECT_DOUBLE_EQ(rmc.course, 84.4 * 0.017453292519943295);
    EXPECT_FALSE(rmc.seen);
}

// Each sentence below is refused for one reason: a wrong id, no time, no date, an impossible date,
// an infinite course, 30 February, no date field, or a two-letter status. After every refusal the
// time and latitude of the last accepted sentence must remain.
TEST(CSRMC, RejectedSentencesKeepTheLastValues)
{
    gps::CSRMC rmc;
    ASSERT_TRUE(parse(rmc, "$GNRMC,081411.000,V,5541.1955,N,03737.2872,E,0.60,301.29,260514,,,A"));
    EXPECT_FALSE(rmc.valid);
    const DateTime kept = rmc.time;
    const char* rejected[] = {
        "$GPGGA,081412.000,V,5541.1955,N,03737.2872,E,0.60,301.29,260514",
        "$GPRMC,,V,,,,,,,,,,N",                                      // no time
        "$GPRMC,081412.000,V,5541.1955,N,03737.2872,E,0.60,301.29,", // no date
        "$GPRMC,000231.099,A,4829.0005,N,00022.0015,E,0.15,212.28,2208-1,,,A",
        "$GPRMC,081412.000,V,5541.1955,N,03737.2872,E,0.60,1e999,260514",
        "$GPRMC,081412.000,V,5541.1955,N,03737.2872,E,0.60,301.29,300214",
        "$GPRMC,081412.000,V,5541.1955,N,03737.2872,E,0.60,301.29", // the date field is missing
        "$GPRMC,081412.000,VA,5541.1955,N,03737.2872,E,0.60,301.29,260514",
    };
    for (const char* sentence : rejected) {
        EXPECT_FALSE(parse(rmc, sentence)) << sentence;
        EXPECT_TRUE(rmc.time.equals(kept)) << sentence;
        EXPECT_DOUBLE_EQ(rmc.latitude, 55.0 + 41.1955 / 60) << sentence;
    }
    // The status counts as soon as it has been read.
    EXPECT_FALSE(parse(rmc, "$GPRMC,081412.000,A,5541.1955,N,03737.2872,E,0.60,301.29,"));
    EXPECT_TRUE(rmc.valid);
    EXPECT_TRUE(rmc.time.equals(kept));
}

// An empty speed is none, not a speed of 0, and the next sentence's speed replaces it either
// way; an empty course reads as 0.
TEST(CSRMC, AnEmptySpeedIsNoneAndAnEmptyCourseZero)
{
    gps::CSRMC rmc;
    const struct {
        const char* sentence;
        std::optional<double> knots;
    } cases[] = {
        {"$GPRMC,012519.563,V,4131.7353,N,09336.8150,W,,,050405,,", std::nullopt},
        {"$GPRMC,012520.000,A,4131.7353,N,09336.8150,W,0.0,,050405,,", 0.0},
        {"$GPRMC,012521.000,A,4131.7353,N,09336.8150,W,,12.0,050405,,", std::nullopt},
        {"$GPRMC,012522.000,A,4131.7353,N,09336.8150,W,2.5,,050405,,", 2.5},
    };
    // The speed is reset with every accepted sentence. It becomes none when the field is empty and
    // the knots in m/s otherwise, so no earlier speed survives.
    for (const auto& c : cases) {
        ASSERT_TRUE(parse(rmc, c.sentence)) << c.sentence;
        ASSERT_EQ(rmc.speed.has_value(), c.knots.has_value()) << c.sentence;
        if (c.knots) {
            EXPECT_DOUBLE_EQ(*rmc.speed, *c.knots * gps::CSRMC::metres_per_second_per_knot);
        }
    }
    // The last sentence's course field is empty, so the course reads 0 even though the third
    // sentence gave 12.0.
    EXPECT_EQ(rmc.course, 0.0);
    // Reparsing the first, void sentence restores its time, to the millisecond.
    ASSERT_TRUE(parse(rmc, "$GPRMC,012519.563,V,4131.7353,N,09336.8150,W,,,050405,,"));
    EXPECT_EQ(rmc.time.milliseconds(), 563);
}

TEST(CSGGA, Fields)
{
    gps::CSGGA gga;
    ASSERT_TRUE(parse(
        gga, "$GPGGA,132820.60,4134.49821229,N,09345.03351845,W,2,09,1.0,278.020,M,-31.442,M,7.6,"
             "0133"));
    // A GGA carries no date, so its time is the time of day on the date 1601-01-01.
    EXPECT_EQ(gga.time.year(), 1601);
    EXPECT_EQ(gga.time.month(), 1);
    EXPECT_EQ(gga.time.day(), 1);
    EXPECT_EQ(gga.time.hour(), 13);
    EXPECT_EQ(gga.time.minute(), 28);
    EXPECT_EQ(gga.time.calendar().second, 20);
    EXPECT_EQ(gga.time.milliseconds(), 600);
    EXPECT_DOUBLE_EQ(gga.latitude, 41.0 + 34.49821229 / 60);
    EXPECT_DOUBLE_EQ(gga.longitude, -(93.0 + 45.03351845 / 60));
    EXPECT_EQ(gga.quality, 2);
    EXPECT_EQ(gga.satellites, 9);
    EXPECT_DOUBLE_EQ(gga.hdop, 1.0);
    EXPECT_DOUBLE_EQ(gga.altitude.value_or(0.0), 278.02);
}

TEST(CSGGA, Rejected)
{
    gps::CSGGA gga;
    ASSERT_TRUE(parse(
        gga, "$GPGGA,012519.563,4131.7353,N,09336.8150,W,0,00,50.0,280.2,M,-31.6,M,0.0,0000"));
    // Each of these must be refused without changing the quality (0) or the altitude (280.2) kept
    // from the first sentence. The cases are a short sentence, a count overflowing int, an
    // infinite altitude, hour 25, no altitude field, and 181 degrees of longitude.
    const char* rejected[] = {
        "$GPGGA,030130",                                                 // cut short
        "$GPGGA,030130,2638.1728,N,08011.3893,W,1,99999999999,1.5,16,M", // overflow
        "$GPGGA,030130,2638.1728,N,08011.3893,W,1,06,1.5,1e400,M",       // infinite altitude
        "$GPGGA,250130,2638.1728,N,08011.3893,W,1,06,1.5,16,M",          // hour 25
        "$GPGGA,030130,2638.1728,N,08011.3893,W,1,06,1.5",               // no altitude field
        "$GPGGA,030130,2638.1728,N,18111.3893,W,1,06,1.5,16,M",          // 181 degrees
    };
    for (const char* sentence : rejected) {
        EXPECT_FALSE(parse(gga, sentence)) << sentence;
        EXPECT_EQ(gga.quality, 0) << sentence;
        EXPECT_DOUBLE_EQ(gga.altitude.value_or(0.0), 280.2) << sentence;
    }
    // An empty quality, count or altitude (a 2D fix) is unknown; other empty numbers read as 0.
    ASSERT_TRUE(parse(gga, "$GPGGA,030130,,,,,,,,"));
    EXPECT_FALSE(gga.quality.has_value());
    EXPECT_FALSE(gga.satellites.has_value());
    EXPECT_FALSE(gga.altitude.has_value());
    EXPECT_EQ(gga.latitude, 0.0);
    // A 3D fix at sea level has a height.
    ASSERT_TRUE(parse(gga, "$GPGGA,030130,2638.1728,N,08011.3893,W,1,06,1.5,0.0,M"));
    EXPECT_EQ(gga.altitude, 0.0);
}

TEST(CSGSV, TableGrowsToTheHighestPrn)
{
    gps::CSGSV gsv;
    // The table is indexed by PRN and sized to the highest PRN plus one, so PRN 32 makes 33
    // entries. Entries no message described keep snr -1 and elevation 0.
    ASSERT_TRUE(parse(gsv, "$GPGSV,1,1,01,32,45,120,38"));
    ASSERT_EQ(gsv.satellites.size(), 33u);
    for (int prn = 0; prn < 32; ++prn) {
        EXPECT_EQ(gsv.satellites[prn].snr, -1) << prn;
        EXPECT_EQ(gsv.satellites[prn].elevation, 0) << prn;
    }
    EXPECT_EQ(gsv.satellites[32].elevation, 45);
    EXPECT_EQ(gsv.satellites[32].azimuth, 120);
    EXPECT_EQ(gsv.satellites[32].snr, 38);
    EXPECT_FALSE(gsv.satellites[32].used);
}

TEST(CSGSV, SetOfThreeMessages)
{
    gps::CSGSV gsv;
    ASSERT_TRUE(parse(gsv, "$GPGSV,1,1,01,40,10,10,10"));
    // Message 1 of a set empties the table, and parse returns true only for the set's last
    // message. So this call is false even though its four satellites were stored, and the table
    // holds 29 entries because 28 is the highest PRN so far.
    EXPECT_FALSE(parse(gsv, "$GPGSV,3,1,11,08,75,303,44,07,66,172,51,11,51,055,36,28,39,325,36"));
    ASSERT_EQ(gsv.satellites.size(), 29u); // message 1 emptied the table
    EXPECT_EQ(gsv.satellites[8].snr, 44);
    EXPECT_FALSE(parse(gsv, "$GPGSV,3,2,11,17,31,254,51,26,13,295,51,09,12,322,36,19,12,046,51"));
    EXPECT_TRUE(parse(gsv, "$GPGSV,3,3,11,20,09,138,36,13,04,183,,32,03,113,44,,,,"));
    ASSERT_EQ(gsv.satellites.size(), 33u);
    // Here snr 0 means the satellite was described with an empty SNR, while -1 marks PRN 12, which
    // no message of the set described.
    EXPECT_EQ(gsv.satellites[13].snr, 0);  // empty SNR: not tracked
    EXPECT_EQ(gsv.satellites[12].snr, -1); // never described
    EXPECT_EQ(gsv.satellites[19].azimuth, 46);
}

TEST(CSGSV, GroupsAndLimits)
{
    const struct {
        const char* sentence;
        bool result;
        std::size_t size;
    } cases[] = {
        {"$GPGSV,1,1,02,05,10,20,30,06,11,21", false, 6}, // cut short: group 05 is kept
        {"$GPGSV,1,1,02,05,10,20,30,06,11,21,31", true, 7},
        {"$GPGSV,1,1,01,1023,10,20,30", true, 1024},
        {"$GPGSV,1,1,01,1024,10,20,30", true, 0}, // no satellite has that number
        {"$GPGSV,1,1,01,2147483647,10,20,30", true, 0},
        {"$GPGSV,1,1,01,-3,10,20,30", true, 0},
        {"$GPGSV,1,1,01,05,10,20,99999999999", false, 0}, // overflow
        {"$GPGSV,1,1,00", true, 0},
        {"$GPGSV,1,1,", false, 0}, // 11 characters
        {"$GPGSV,1,1,0", true, 0},
        {"$GPGSV,x,1,01,05,10,20,30", false, 0},
        {"$GPGSV,1,1,02,05,10,20,30,06,11,21,31,1", false, 7}, // signal id of newer receivers
    };
    for (const auto& c : cases) {
        // A fresh parser for each case keeps one case's table from carrying into the next case's
        // size.
        gps::CSGSV gsv;
        EXPECT_EQ(parse(gsv, c.sentence), c.result) << c.sentence;
        EXPECT_EQ(gsv.satellites.size(), c.size) << c.sentence;
    }
}

TEST(CSGSA, Fields)
{
    gps::CSGSA gsa;
    ASSERT_TRUE(parse(gsa, "$GPGSA,A,3,08,07,11,28,17,26,,,,,,,02.6,01.5,02.1"));
    EXPECT_EQ(gsa.fix_type, 3);
    // The PRNs are kept in the order sent, and the empty slots add nothing.
    EXPECT_EQ(gsa.prns, (std::vector<int>{8, 7, 11, 28, 17, 26}));
    EXPECT_DOUBLE_EQ(gsa.pdop, 2.6);
    EXPECT_DOUBLE_EQ(gsa.hdop, 1.5);
    EXPECT_DOUBLE_EQ(gsa.vdop, 2.1);

    // PRN 88 is kept, while 2000 and -1 are dropped without refusing the sentence.
    ASSERT_TRUE(parse(gsa, "$GNGSA,A,3,88,87,2000,-1,,,,,,,,,2.75,2.56,1.00"));
    EXPECT_EQ(gsa.prns, (std::vector<int>{88, 87}));

    // 24 satellite fields: the 13th field is read as PDOP, the PRNs after twelve are not used.
    ASSERT_TRUE(parse(gsa, "$GPGSA,A,3,23,13,07,25,,,,,,,,,,,,,,,,,,,,,09.2,07.2,05.7"));
    EXPECT_EQ(gsa.prns, (std::vector<int>{23, 13, 7, 25}));

    const char* rejected[] = {
        "$GPGSA,A,3,08,07,11,28,17,26,,,,,,,02.6,01.5", // no VDOP
        "$GPGSA,AA,3,08,07,11,28,17,26,,,,,,,02.6,01.5,02.1",
        "$GPGSA,A,3,08,07,11,28,17,26,,,,,,,02.6,01.5,1e999",
        "$GPGSA,A,99999999999,08,07,11,28,17,26,,,,,,,02.6,01.5,02.1",
    };
    // Each refused sentence must leave the four PRNs of the last accepted sentence. The cases are
    // a missing VDOP, a two-letter mode, an infinite VDOP and a fix type overflowing int.
    for (const char* sentence : rejected) {
        EXPECT_FALSE(parse(gsa, sentence)) << sentence;
        EXPECT_EQ(gsa.prns.size(), 4u) << sentence;
    }
}

} // namespace
