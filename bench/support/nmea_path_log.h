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

// ddmm.mmmmmm or dddmm.mmmmmm and the hemisphere letter.
inline std::string coordinate(double degrees, int degree_digits, char positive, char negative)
{
    const double magnitude = std::fabs(degrees);
    long whole = static_cast<long>(magnitude);
    double minutes = (magnitude - static_cast<double>(whole)) * 60.0;
    if (minutes >= 59.9999995) { // would print as 60.000000
        ++whole;
        minutes = 0.0;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%0*ld%09.6f,%c", degree_digits, whole, minutes,
                  degrees < 0.0 ? negative : positive);
    return text;
}

// The epoch's time of day, "hhmmss.sss", and date, "ddmmyy", in UTC.
struct Clock {
    std::string time;
    std::string date;
};

inline Clock clock_of(const DateTime& time)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", time.hour(), time.minute(),
                  time.calendar().second, time.milliseconds());
    Clock clock{text, ""};
    std::snprintf(text, sizeof text, "%02d%02d%02d", time.day(), time.month(), time.year() % 100);
    clock.date = text;
    return clock;
}

inline std::string epoch_sentences(const gps::Point& fix)
{
    const Clock clock = clock_of(fix.time);
    const std::string position =
        coordinate(fix.latitude, 2, 'N', 'S') + "," + coordinate(fix.longitude, 3, 'E', 'W');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "1,%02d,%.1f,%.2f", fix.satellites, fix.hdop,
                  fix.altitude);
    const std::string gga = "GPGGA," + clock.time + "," + position + "," + numbers + ",M,47.3,M,,";
    std::snprintf(numbers, sizeof numbers, "1.6,%.1f,1.3", fix.hdop);
    const std::string gsa = std::string("GPGSA,A,3,02,05,07,12,15,18,21,26,,,,,") + numbers;
    std::snprintf(numbers, sizeof numbers, "%.4f,%.1f",
                  fix.speed / gps::CSRMC::metres_per_second_per_knot,
                  fix.course * 180.0 / std::numbers::pi);
    const std::string rmc =
        "GPRMC," + clock.time + ",A," + position + "," + numbers + "," + clock.date + ",,,A";
    return nmea_sentence(gga) + nmea_sentence(gsa) + nmea_sentence(rmc);
}

// The receiver lost its fix at `time`.
inline std::string lost_fix_sentences(const DateTime& time)
{
    const Clock clock = clock_of(time);
    return nmea_sentence("GPGGA," + clock.time + ",,,,,0,00,,,M,,M,,") +
           nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,,,") +
           nmea_sentence("GPRMC," + clock.time + ",V,,,,,,," + clock.date + ",,,N");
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
    out << nmea_path_log::lost_fix_sentences(path(first + count).time);
    out.close();
    return static_cast<bool>(out);
}
