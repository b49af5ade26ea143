#pragma once

#include <optional>

#include "base/time/date_time.h"
#include "gps/nmea/parser_nmea.h"

namespace gps {

// Fix data: time of day, position, fix quality, satellites used, HDOP and altitude.
class CSGGA : public ParserNMEA {
public:
    bool parse(const char* text, std::size_t length) override;

    DateTime time; // only the time of day is set (the date is the default one)
    double latitude = 0.0;
    double longitude = 0.0;
    // Real receivers leave fields empty: the quality and the count are then unknown, not 0.
    std::optional<int> quality;    // 0 no fix, 1 fix, 2 differential fix, higher: other fix kinds
    std::optional<int> satellites; // satellites used
    double hdop = 0.0;             // 0 when the field was empty
    // Metres, as sent; none when the field was empty (a 2D fix), while 0.0 is a height.
    std::optional<double> altitude;
    // Managed by the driver: a GGA was seen in the current epoch.
    bool seen = false;
};

} // namespace gps
