#pragma once

// Every number the user sees is turned into text here, in the unit system the user chose.
// Values stay in metres, metres per second, seconds and radians everywhere else; only the text
// changes. Unit words are language keys ("Kmh", "Foot", "Hour" ...) passed through the
// caller's translator, so the language file decides how they read.
//
//   const fundo::Translator translate = [&](const std::u16string& key) {
//     return document.translate(key);
//   };
//   frame.set_text(format_speed(fix.speed, true, document.unit_system, translate));
//
// Numbers are written in the C locale whatever the user's locale. Not-a-number reads "0";
// an infinite value reads as "∞" with its sign; huge finite values are written out in full
// fixed-point digits, never with an exponent.

#include <cstdint>
#include <string>

#include "base/fundo/translator.h"
#include "base/time/date_time.h"

// The Document's `unit_system`: 0 metric, 1 English, 2 nautical. Any other number (a
// hand-edited settings file) gives metric speeds with English lengths.
using UnitSystem = std::int32_t;

constexpr UnitSystem unit_system_metric = 0;
constexpr UnitSystem unit_system_english = 1;
constexpr UnitSystem unit_system_nautical = 2;

// The menu text keys of the three systems in value order: "Metric", "English", "Nautical".
constexpr int unit_system_count = 3;
extern const char16_t* const unit_system_names[unit_system_count];

// The factor from metres per second to the system's speed unit: km/h, miles per hour (a mile of
// 1609.344 m) or knots (1852 m an hour).
double speed_factor(UnitSystem system);

// The translated unit words: "Mileh" for 1, "Knots" for 2, else "Kmh"; "Meter" for 0, else
// "Foot".
std::u16string speed_unit_key(UnitSystem system, const fundo::Translator& translate);
std::u16string altitude_unit_key(UnitSystem system, const fundo::Translator& translate);

// A value with at most one decimal and at most two significant decimals below 1: "100"
// (whole, above 99.5), "12.3", "5", "0.5", "0.05"; "0", unsigned, below 0.0095 in size.
std::u16string format_number(double value, bool whole);

// format_number, then " " and the unit when show_unit.
std::u16string format_value_unit(double value, bool whole, const std::u16string& unit,
                                 bool show_unit);

// The speed in the system's unit, with one decimal.
std::u16string format_speed(double metres_per_second, bool show_unit, UnitSystem system,
                            const fundo::Translator& translate);

// A distance (is_distance: switches to km, miles ("Mile") or nautical miles ("Nautical_mile")
// from one long unit up, whole numbers above 99.5) or an altitude (metres or feet only, one
// decimal).
std::u16string format_length(double metres, bool is_distance, bool show_unit, UnitSystem system,
                             const fundo::Translator& translate);

// Degrees, whole above 99.5, followed by "°" without a blank.
std::u16string format_angle(double radians);

// "9:05", or "9:05:07" with seconds (truncated); the hour has no leading zero.
std::u16string format_clock(const DateTime& time, bool with_seconds);

// The date alone in the user's long or short locale format.
std::u16string date_time_text(const DateTime& time, bool long_form);

// "1:05 Hour" (hours and minutes), "2:05 Min" (minutes and seconds) or "42 Second", the
// words translated; negative durations start with "-".
std::u16string format_duration(double seconds, const fundo::Translator& translate);

// "" for 0, "512B", "1K" (whole kibibytes), "3.5M" (mebibytes with one truncated decimal).
std::u16string format_byte_size(std::uint64_t bytes);

// x raised to the next number with one significant digit: 37 gives 40, 101 gives 200, 0.37
// gives 0.4, 3.2 gives 4; within a relative 1e-9 of such a number, x is that number
// (1000.0000000000001 gives 1000). Defined for positive finite x; any other x is returned
// unchanged.
double nice_number(double x);

// The metres per pixel that make a scale frame `pixels` wide show a length of one significant
// digit in the system's unit (metres or km; feet or miles); the length in metres goes to
// `length`. With a metres per pixel that is not positive, or fewer than one pixel, returns
// metres_per_pixel and leaves `length` alone.
double scale_bar_length(double metres_per_pixel, int pixels, double& length, UnitSystem system);
