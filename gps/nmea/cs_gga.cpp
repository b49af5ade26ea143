/*
 * Parses a GGA sentence by reading each field in order into locals through the nmea_ helpers,
 * which pass the position on from one field to the next. The members are assigned only after the
 * final position is checked, so a rejected sentence leaves the previous values unchanged.
 */
#include "gps/nmea/cs_gga.h"

#include "gps/nmea/nmea_fields.h"

namespace gps {

bool CSGGA::parse(const char* text, std::size_t length)
{
    const char* end = text + length;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    double lat = 0.0;
    double lon = 0.0;
    std::optional<int> fix_quality;
    std::optional<int> used;
    double dilution = 0.0;
    std::optional<double> height;
    const char* p = nmea_check_id(text, end, "GGA");
    p = nmea_read_time(p, end, hours, minutes, seconds);
    p = nmea_read_position(p, end, lat, lon);
    p = nmea_read_int(p, end, fix_quality);
    p = nmea_read_int(p, end, used);
    p = nmea_read_double(p, end, dilution);
    p = nmea_read_double(p, end, height);
    if (p == nullptr)
        return false;
    // The date comes from a default DateTime, so only the time of day in time carries meaning.
    const DateTime no_date;
    time = nmea_date_time(no_date.year(), no_date.month(), no_date.day(), hours, minutes, seconds);
    latitude = lat;
    longitude = lon;
    // Empty quality, satellites or altitude fields stay as empty optionals rather than 0.
    quality = fix_quality;
    satellites = used;
    hdop = dilution;
    altitude = height;
    return true;
}

} // namespace gps
