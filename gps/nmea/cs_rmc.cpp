/*
 * Reads an RMC sentence into locals, then copies them into the members only once the date has
 * parsed, so a malformed later field leaves time, position, speed and course as they were.
 */
#include "gps/nmea/cs_rmc.h"

#include "gps/geo/geodesy.h"
#include "gps/nmea/nmea_fields.h"

namespace gps {

bool CSRMC::parse(const char* text, std::size_t length)
{
    const char* end = text + length;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    char status = 0;
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> knots;
    double degrees = 0.0;
    int year = 0;
    int month = 0;
    int day = 0;
    const char* p = nmea_check_id(text, end, "RMC");
    p = nmea_read_time(p, end, hours, minutes, seconds);
    p = nmea_read_char(p, end, status);
    if (p == nullptr)
        return false;
    valid = status == 'A';
    p = nmea_read_position(p, end, lat, lon);
    p = nmea_read_double(p, end, knots);
    p = nmea_read_double(p, end, degrees);
    p = nmea_read_date(p, end, year, month, day);
    if (p == nullptr)
        return false;
    time = nmea_date_time(year, month, day, hours, minutes, seconds);
    latitude = lat;
    longitude = lon;
    speed.reset();
    // Knots to metres per second: 10 knots gives about 5.144 m/s.
    if (knots)
        speed = *knots * metres_per_second_per_knot;
    // Degrees to radians: a course of 90 gives about 1.5708.
    course = degrees * radians_per_degree;
    return true;
}

} // namespace gps
