#pragma once

// Readers of the comma-separated fields of one NMEA 0183 sentence, shared by the sentence
// parsers.
//
// A sentence is given as the range [sentence, end) from its "$" up to, not including, its "*".
// `nmea_check_id` reads the first field and returns its end. Every other reader is given the end
// of the previous field (the position of the "," that separates them, or `end`), reads the field
// after it up to the next "," or `end`, and returns that field's end. A reader returns null when
// its field is malformed; a field that would start beyond the end of the sentence (the previous
// field ended at `end`) is malformed, and so is any field after a null position, so a parser
// can chain the readers and test only the last result. An output is written only when its field
// is well formed.

#include <optional>

#include "base/time/date_time.h"

namespace gps {

// Satellite numbers above this are not satellites any receiver reports; they are ignored.
constexpr int max_satellite_number = 1023;

// Longest coordinate field read (high-precision receivers send up to 8 decimals of a minute).
constexpr int max_coordinate_length = 20;

// The first field (the "$" included) must be exactly 6 characters whose characters 3 to 5 equal
// the three letters of `wanted`; the two talker letters are not looked at.
const char* nmea_check_id(const char* sentence, const char* end, const char* wanted);

// Empty: `value` unchanged. One character: stored. Longer: malformed.
const char* nmea_read_char(const char* previous, const char* end, char& value);

// Empty: `value` unchanged. Otherwise a decimal integer must start the field (leading blanks and
// a sign allowed, characters after it ignored) and fit 32 bits.
const char* nmea_read_int(const char* previous, const char* end, int& value);

// Empty: `value` emptied, as the receiver does not know it. Otherwise as the reader above.
const char* nmea_read_int(const char* previous, const char* end, std::optional<int>& value);

// Empty: `value` unchanged. Otherwise a number must start the field (as the base library reads
// doubles, characters after it ignored) and be finite.
const char* nmea_read_double(const char* previous, const char* end, double& value);

// Empty: `value` emptied, as the receiver does not know it. Otherwise as the reader above.
const char* nmea_read_double(const char* previous, const char* end, std::optional<double>& value);

// hhmmss[.sss]: at least 6 characters; hours 0 to 23, minutes 0 to 59, seconds from the rest
// (fraction allowed), at least 0 and below 60. An empty field is malformed.
const char* nmea_read_time(const char* previous, const char* end, int& hours, int& minutes,
                           double& seconds);

// The date (as nmea_read_date gives it) at the time of day of nmea_read_time. The milliseconds
// are those the receiver wrote: a decimal fraction such as .007 is not lost to the binary
// rounding of the double.
DateTime nmea_date_time(int year, int month, int day, int hours, int minutes, double seconds);

// ddmmyy: exactly 6 characters; a day that exists in its month of the year. The two digits
// of the year name one from 1980, where GPS time begins, to 2079: 80 to 99 are 1980 to 1999,
// 00 to 79 are 2000 to 2079. A receiver's cold-start default (06-01-80) thus stays in 1980.
inline constexpr int nmea_first_year = 1980;
const char* nmea_read_date(const char* previous, const char* end, int& year, int& month, int& day);

// dddmm.mmmm: empty leaves `degrees` unchanged. Otherwise 8 to 20 characters with a "." that
// has at least two characters before it; the degrees stand before the two minute digits that
// precede the "." (0 to 180), the minutes from there to the field end (0 to 60 inclusive).
// The result is degrees + minutes / 60, unsigned.
const char* nmea_read_coordinate(const char* previous, const char* end, double& degrees);

// Latitude, its hemisphere letter, longitude, its hemisphere letter (an empty coordinate reads
// as 0). The latitude is negated
// unless its letter is "N", the longitude unless its letter is "E". An empty letter field keeps
// the letter read before it, so an empty longitude letter makes the longitude west.
const char* nmea_read_position(const char* previous, const char* end, double& latitude,
                               double& longitude);

} // namespace gps
