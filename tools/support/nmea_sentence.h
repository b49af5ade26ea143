#pragma once

// NMEA sentences as a receiver sends them: "$", the body, "*", the XOR of the body's bytes in two
// hexadecimal digits, and CR LF; and the sentences of an epoch with a fix (GGA, GSA, RMC) or
// without one, as the tools and benchmarks that play a receiver write them.

#include <cmath>
#include <cstdio>
#include <string>

inline std::string nmea_sentence(const std::string& body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// An epoch's time of day, "hhmmss.sss", and date, "ddmmyy", in UTC.
struct NmeaClock {
    std::string time;
    std::string date;
};

inline NmeaClock nmea_clock(int year, int month, int day, int hour, int minute, int second,
                            int milliseconds)
{
    char time[40];
    char date[40];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", hour, minute, second, milliseconds);
    std::snprintf(date, sizeof date, "%02d%02d%02d", day, month, year % 100);
    return {time, date};
}

// ddmm.mmmmmm or dddmm.mmmmmm and the hemisphere letter.
inline std::string nmea_coordinate(double degrees, int degree_digits, char positive, char negative)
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

// What an epoch with a fix tells.
struct NmeaFix {
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // metres
    int satellites = 8;
    double hdop = 0.9;
    double knots = 0.0;
    bool speed_given = true; // else the RMC's speed field is left empty
    double course = 0.0;     // degrees from north
};

// The GGA, GSA and RMC of an epoch with a fix.
inline std::string nmea_fix_sentences(const NmeaClock& clock, const NmeaFix& fix)
{
    const std::string position = nmea_coordinate(fix.latitude, 2, 'N', 'S') + "," +
                                 nmea_coordinate(fix.longitude, 3, 'E', 'W');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "1,%02d,%.1f,%.2f", fix.satellites, fix.hdop,
                  fix.altitude);
    const std::string gga = "GPGGA," + clock.time + "," + position + "," + numbers + ",M,47.3,M,,";
    std::snprintf(numbers, sizeof numbers, "1.6,%.1f,1.3", fix.hdop);
    const std::string gsa = std::string("GPGSA,A,3,02,05,07,12,15,18,21,26,,,,,") + numbers;
    if (fix.speed_given)
        std::snprintf(numbers, sizeof numbers, "%.4f,%.1f", fix.knots, fix.course);
    else
        std::snprintf(numbers, sizeof numbers, ",%.1f", fix.course);
    const std::string rmc =
        "GPRMC," + clock.time + ",A," + position + "," + numbers + "," + clock.date + ",,,A";
    return nmea_sentence(gga) + nmea_sentence(gsa) + nmea_sentence(rmc);
}

// The sentences of an epoch in which the receiver has lost its fix.
inline std::string nmea_lost_fix_sentences(const NmeaClock& clock)
{
    return nmea_sentence("GPGGA," + clock.time + ",,,,,0,00,,,M,,M,,") +
           nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,,,") +
           nmea_sentence("GPRMC," + clock.time + ",V,,,,,,," + clock.date + ",,,N");
}
