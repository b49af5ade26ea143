#include "gps/nmea/cs_gsa.h"

#include "gps/nmea/nmea_fields.h"

namespace gps {

bool CSGSA::parse(const char* text, std::size_t length)
{
    const char* end = text + length;
    char mode = 0;
    int type = 0;
    // Collected on the stack: every sentence is offered to this parser, and most are no GSA.
    int used[prn_fields];
    int used_count = 0;
    double position_dop = 0.0;
    double horizontal_dop = 0.0;
    double vertical_dop = 0.0;
    const char* p = nmea_check_id(text, end, "GSA");
    p = nmea_read_char(p, end, mode);
    p = nmea_read_int(p, end, type);
    for (int field = 0; field < prn_fields && p != nullptr; ++field) {
        int prn = -1; // stays negative for an empty field
        p = nmea_read_int(p, end, prn);
        if (prn >= 0 && prn <= max_satellite_number)
            used[used_count++] = prn;
    }
    p = nmea_read_double(p, end, position_dop);
    p = nmea_read_double(p, end, horizontal_dop);
    p = nmea_read_double(p, end, vertical_dop);
    if (p == nullptr)
        return false;
    fix_type = type;
    prns.assign(used, used + used_count);
    pdop = position_dop;
    hdop = horizontal_dop;
    vdop = vertical_dop;
    return true;
}

} // namespace gps
