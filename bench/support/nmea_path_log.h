#pragma once

// A receiver's NMEA log of fixes of a path: the GGA, GSA and RMC of each fix's epoch with their
// checksums, then an epoch without a fix, so that a reader hands the last fix over.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "bench/support/path_today_track.h"
#include "gps/nmea/cs_rmc.h"
#include "tools/support/nmea_sentence.h"

namespace nmea_path_log {

inline NmeaClock clock_of(const DateTime& time)
{
    return nmea_clock(time.year(), time.month(), time.day(), time.hour(), time.minute(),
                      time.calendar().second, time.milliseconds());
}

inline std::string epoch_sentences(const gps::Point& fix)
{
    NmeaFix told;
    told.latitude = fix.latitude;
    told.longitude = fix.longitude;
    told.altitude = fix.altitude;
    told.satellites = fix.satellites;
    told.hdop = fix.hdop;
    told.knots = fix.speed / gps::CSRMC::metres_per_second_per_knot;
    told.course = fix.course * 180.0 / std::numbers::pi;
    return nmea_fix_sentences(clock_of(fix.time), told);
}

} // namespace nmea_path_log

// Writes the fixes `first` to `first + count - 1` of path to `log`, then loses the fix at the
// time of the one after them. False when the log could not be written.
inline bool write_nmea_path_log(const std::filesystem::path& log, const PathFixes& path,
                                std::int64_t first, std::int64_t count)
{
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (std::int64_t i = first; i < first + count; ++i)
        out << nmea_path_log::epoch_sentences(path(i));
    // The receiver lost its fix at the time of the next one.
    out << nmea_lost_fix_sentences(nmea_path_log::clock_of(path(first + count).time));
    out.close();
    return static_cast<bool>(out);
}
