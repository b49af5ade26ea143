#pragma once

// Receiver logs moved in time: the real logs under tests/data/nmea were taken on one day at
// one hour; the recorder's day change and long recordings need them elsewhere and longer.

#include <cstdint>
#include <string>

namespace app_test {

// Writes to `target` the sentences of the log `source` (comment and empty lines left out,
// every sentence ended by CR LF), `loops` times over. In loop k the time of day of every RMC
// and GGA sentence, and the date of every RMC sentence, move forward by
// shift_seconds + k x loop_seconds (the date follows over midnight); checksums are
// recomputed. False when the source cannot be read or the target written.
bool write_shifted_log(const std::string& source, const std::string& target,
                       std::int64_t shift_seconds, int loops = 1, std::int64_t loop_seconds = 0);

// The whole days, in seconds, from the date of the first RMC sentence of the log `source` to
// today (UTC): the shift that makes a recorder, which takes only fixes near its clock, record
// the log today at its own times of day. 0 when the log has no dated RMC.
std::int64_t shift_to_today(const std::string& source);

// Today's date (UTC), "2009-01-05".
std::string today_text();

} // namespace app_test
