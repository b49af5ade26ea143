/*
 * Turns values kept in metres, metres per second, seconds and radians into display text for the
 * chosen unit system. Each public formatter picks a factor and a unit key for the system, then
 * goes through format_number, whose rounding rules live in magnitude_text. Durations, clock times
 * and byte sizes build their own text. nice_number and scale_bar_length round a scale bar's ground
 * width up to one significant digit in the system's length units.
 */
#include "app/units/unit_system.h"

#include <cmath>

#include "base/fundo/text.h"

const char16_t* const unit_system_names[unit_system_count] = {u"Metric", u"English", u"Nautical"};

namespace {

// The international foot and mile, and the nautical mile: a foot rounded to 0.305 m reads a mile
// as 5245.9 ft instead of 5280.
constexpr double metres_per_foot = 0.3048;
constexpr double metres_per_mile = 1609.344;
constexpr double metres_per_nautical_mile = 1852.0;
constexpr double metres_per_km = 1000.0;
constexpr double km_per_metre = 0.001;
constexpr double seconds_per_hour = 3600.0;
constexpr double kmh_per_mps = seconds_per_hour / metres_per_km;
constexpr double mileh_per_mps = seconds_per_hour / metres_per_mile;
constexpr double knots_per_mps = seconds_per_hour / metres_per_nautical_mile;
constexpr double degrees_per_radian = 57.29577951308232;
// One sixtieth, so a duration in seconds times this, truncated, gives whole minutes.
constexpr double minutes_per_second = 0.016666666666666666;
constexpr std::uint64_t kibibyte = 1024;
constexpr std::uint64_t mebibyte = 1048576;

const std::u16string infinity_text = u"\u221E";

// The digits of a whole, non-negative, finite number, however large.
std::u16string whole_text(double whole)
{
    const fundo::NumberText text = fundo::format_double(whole);
    const std::string digits = text.narrow();
    // Cuts the digits at the decimal point; a text without '.' is kept whole, since find then
    // returns npos and substr takes everything.
    return fundo::wide_string(digits.substr(0, digits.find('.')));
}

std::u16string digit_text(double digit)
{
    // Expects 0 to 9; callers pass a floored tenth, or tenths and hundredths that are below 10.
    return std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(digit)));
}

// The integer part of r and, when it is not 0, its first decimal (truncated).
std::u16string one_decimal_text(double r)
{
    const double integer = std::floor(r);
    // magnitude_text passes r already raised by 0.05, so 12.34 arrives as 12.39: integer 12,
    // decimal floor(3.9) = 3, giving "12.3"; a zero decimal is dropped, so 5.0 reads "5".
    const double decimal = std::floor((r - integer) * 10.0);
    std::u16string text = whole_text(integer);
    if (decimal > 0.0) {
        text += u'.';
        text += digit_text(decimal);
    }
    return text;
}

// The text of a magnitude; empty for the magnitudes that read as an unsigned "0". A digit that
// rounds up to 10 carries into the next rule, so 0.95 reads "1" and 0.095 reads "0.1".
std::u16string magnitude_text(double a, bool whole)
{
    if (std::isinf(a))
        return infinity_text;
    if (a > 99.5 && whole)
        return whole_text(std::floor(a + 0.5));
    // The 0.05 turns truncation into rounding to the nearest tenth: 0.96 becomes 1.01 and reads
    // "1".
    if (a > 0.95)
        return one_decimal_text(a + 0.05);
    if (a > 0.095) {
        // 0.37 gives floor(4.2) = 4, "0.4"; exactly 0.95 is not above 0.95, lands here with 10
        // tenths and reads "1".
        const double tenths = std::floor(a * 10.0 + 0.5);
        return tenths >= 10.0 ? u"1" : u"0." + digit_text(tenths);
    }
    if (a > 0.0095) {
        // 0.037 gives floor(4.2) = 4, "0.04"; exactly 0.095 gives 10 hundredths and reads "0.1".
        const double hundredths = std::floor(a * 100.0 + 0.5);
        return hundredths >= 10.0 ? u"0.1" : u"0.0" + digit_text(hundredths);
    }
    // Also reached by NaN, since every comparison above is false for it.
    return {};
}

// Lengths switch on their own test: 0 metric, 2 nautical, anything else English.
bool is_metric_length(UnitSystem system)
{
    return system == unit_system_metric;
}

double long_length_unit(UnitSystem system)
{
    // Every system but nautical, including out-of-range values, uses the statute mile here.
    return system == unit_system_nautical ? metres_per_nautical_mile : metres_per_mile;
}

// A nautical mile is not a statute mile and must not read as one.
const char16_t* long_length_key(UnitSystem system)
{
    return system == unit_system_nautical ? u"Nautical_mile" : u"Mile";
}

std::u16string two_digits(int number)
{
    std::u16string text = number < 10 ? u"0" : u"";
    return fundo::append_int(text, number);
}

// "h:mm Hour", "m:ss Min" or "s Second" of a duration that is not negative.
std::u16string unsigned_duration_text(double s, const fundo::Translator& translate)
{
    if (std::isinf(s))
        return infinity_text + u" " + translate(u"Hour");
    const double secs = std::trunc(s);
    const double minutes = std::trunc(s * minutes_per_second);
    const double h = std::trunc(secs / 3600.0);
    const int m = static_cast<int>(std::fmod(minutes, 60.0));
    // Seconds and minutes are truncated separately: 3725.9 s gives secs 3725, minutes 62, h 1, m
    // 2, x 5, read as "1:02 Hour".
    const int x = static_cast<int>(std::fmod(secs, 60.0));
    if (h > 0.0)
        return whole_text(h) + u":" + two_digits(m) + u" " + translate(u"Hour");
    if (m > 0)
        return fundo::format_int(m).wide() + u":" + two_digits(x) + u" " + translate(u"Min");
    // Under a minute only whole seconds show: 42.7 reads "42 Second".
    return fundo::format_int(x).wide() + u" " + translate(u"Second");
}

// The whole number at or above q (1 <= q <= 10). The scale arithmetic carries rounding error
// (half of 2000 m may come out as 1000.0000000000001), and raising that to the next whole
// number would keep a zoom step where it was: a q this close to a whole number is that number.
double raise_to_whole(double q)
{
    constexpr double rounding_error = 1e-9; // relative
    const double nearest = std::round(q);
    // The tolerance grows with q: for q near 2 it is 2e-9, so 2.0000000001 stays 2 while 2.01
    // rises to 3.
    if (std::fabs(q - nearest) <= rounding_error * q)
        return nearest;
    return std::ceil(q);
}

} // namespace

double speed_factor(UnitSystem system)
{
    switch (system) {
    case unit_system_english:
        return mileh_per_mps;
    case unit_system_nautical:
        return knots_per_mps;
    default:
        return kmh_per_mps;
    }
}

std::u16string speed_unit_key(UnitSystem system, const fundo::Translator& translate)
{
    switch (system) {
    case unit_system_english:
        return translate(u"Mileh");
    case unit_system_nautical:
        return translate(u"Knots");
    default:
        return translate(u"Kmh");
    }
}

std::u16string altitude_unit_key(UnitSystem system, const fundo::Translator& translate)
{
    return translate(is_metric_length(system) ? u"Meter" : u"Foot");
}

std::u16string format_number(double value, bool whole)
{
    const std::u16string magnitude = magnitude_text(std::fabs(value), whole);
    // An empty magnitude reads as an unsigned "0", so -0.001 never shows as "-0".
    if (magnitude.empty())
        return u"0";
    return value < 0.0 ? u"-" + magnitude : magnitude;
}

std::u16string format_value_unit(double value, bool whole, const std::u16string& unit,
                                 bool show_unit)
{
    std::u16string text = format_number(value, whole);
    if (show_unit) {
        text += u' ';
        text += unit;
    }
    return text;
}

std::u16string format_speed(double metres_per_second, bool show_unit, UnitSystem system,
                            const fundo::Translator& translate)
{
    // Speeds never use the whole rule: 120.34 km/h stays "120.3".
    return format_value_unit(metres_per_second * speed_factor(system), false,
                             speed_unit_key(system, translate), show_unit);
}

std::u16string format_length(double metres, bool is_distance, bool show_unit, UnitSystem system,
                             const fundo::Translator& translate)
{
    if (is_metric_length(system)) {
        // From 1000 m a distance reads in km, rounded to one decimal: 2345 m gives "2.3 Km".
        if (is_distance && metres >= metres_per_km) {
            return format_value_unit(metres * km_per_metre, true, translate(u"Km"), show_unit);
        }
        // Altitudes keep one decimal at any size; distances under 1000 m are whole above 99.5 m.
        return format_value_unit(metres, is_distance, translate(u"Meter"), show_unit);
    }
    const double long_unit = long_length_unit(system);
    // Below one mile or nautical mile the distance reads in feet: 500 m is 1640.42 ft and, being a
    // distance, reads "1640".
    if (is_distance && metres >= long_unit) {
        return format_value_unit(metres / long_unit, true, translate(long_length_key(system)),
                                 show_unit);
    }
    return format_value_unit(metres / metres_per_foot, is_distance, translate(u"Foot"), show_unit);
}

std::u16string format_angle(double radians)
{
    return format_number(radians * degrees_per_radian, true) + u"\u00B0";
}

std::u16string format_clock(const DateTime& time, bool with_seconds)
{
    std::u16string text;
    fundo::append_int(text, time.hour());
    text += u':';
    text += two_digits(time.minute());
    if (with_seconds) {
        text += u':';
        text += two_digits(time.calendar().second);
    }
    return text;
}

std::u16string date_time_text(const DateTime& time, bool long_form)
{
    return long_form ? time.to_long_date_text() : time.to_short_date_text();
}

std::u16string format_duration(double seconds, const fundo::Translator& translate)
{
    // NaN reads as 0 s; the sign is prefixed to the text of the absolute value, so -90 gives
    // "-1:30 Min".
    const double s = std::isnan(seconds) ? 0.0 : seconds;
    return (s < 0.0 ? u"-" : u"") + unsigned_duration_text(std::fabs(s), translate);
}

std::u16string format_byte_size(std::uint64_t bytes)
{
    if (bytes == 0)
        return {};
    if (bytes < kibibyte)
        return fundo::format_unsigned_long_long(bytes).wide() + u"B";
    if (bytes < mebibyte)
        return fundo::format_unsigned_long_long(bytes / kibibyte).wide() + u"K";
    // The remainder is below 2^20, so times 10 cannot overflow: 3670016 bytes leave 524288, giving
    // tenth 5 and "3.5M".
    const std::uint64_t tenth = (bytes % mebibyte) * 10 / mebibyte;
    return fundo::format_unsigned_long_long(bytes / mebibyte).wide() + u"." +
           fundo::format_unsigned_long_long(tenth).wide() + u"M";
}

double nice_number(double x)
{
    // The negated test also lets NaN through unchanged, along with zero, negatives and infinity.
    if (!(x > 0.0) || std::isinf(x))
        return x;
    if (x > 10.0) {
        double k = 10.0;
        // k grows until x/k lies in (1, 10]: for 370, k stops at 100, 3.7 rises to 4, giving 400.
        while (x / k > 10.0)
            k *= 10.0;
        return raise_to_whole(x / k) * k;
    }
    if (x < 1.0) {
        double k = 1.0;
        do {
            // k grows until x*k reaches at least 1: for 0.037, k stops at 100, 3.7 rises to 4,
            // giving 0.04.
            k *= 10.0;
        } while (k * x < 1.0);
        return raise_to_whole(x * k) / k;
    }
    return raise_to_whole(x);
}

double scale_bar_length(double metres_per_pixel, int pixels, double& length, UnitSystem system)
{
    if (!(metres_per_pixel > 0.0) || pixels < 1)
        return metres_per_pixel;
    // The frame's width in metres on the ground.
    const double width = pixels * metres_per_pixel;
    double metres = 0.0;
    if (is_metric_length(system)) {
        metres = nice_number(width);
    } else {
        const double long_unit = long_length_unit(system);
        const double long_units = nice_number(width / long_unit);
        // Under one long unit the bar falls back to feet: 0.5 m per pixel over 100 pixels is 50 m,
        // only 0.0311 miles (rounded to 0.04), so 164.04 ft rises to 200 ft, 60.96 m.
        metres = long_units >= 1.0 ? long_units * long_unit
                                   : nice_number(width / metres_per_foot) * metres_per_foot;
    }
    length = metres;
    // The returned scale makes `pixels` span exactly the rounded length: 60.96 m over 100 pixels
    // gives 0.6096.
    return metres / pixels;
}
