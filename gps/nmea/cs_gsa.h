#pragma once

#include <vector>

#include "gps/nmea/nmea_fields.h"
#include "gps/nmea/parser_nmea.h"

namespace gps {

// DOP and active satellites: the fix type and the PRNs used in the fix.
class CSGSA : public ParserNMEA {
public:
    static constexpr int prn_fields = 12;

    bool parse(const char* text, std::size_t length) override;

    int fix_type = 0; // 1 none, 2 two-dimensional, 3 three-dimensional
    // Satellites used, in the order sent; empty fields and numbers that are no satellite's
    // (negative or above max_satellite_number) are left out.
    std::vector<int> prns;
    double pdop = 0.0;
    double hdop = 0.0;
    double vdop = 0.0;
};

} // namespace gps
