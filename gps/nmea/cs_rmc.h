#pragma once

#include <optional>

#include "base/time/date_time.h"
#include "gps/nmea/parser_nmea.h"

namespace gps {

// Recommended minimum data: time, date, position, speed and course over ground.
class CSRMC : public ParserNMEA {
public:
    static constexpr double metres_per_second_per_knot = 0.5144444444444445;

    bool parse(const char* text, std::size_t length) override;

    DateTime time;          // UTC date and time of day
    double latitude = 0.0;  // degrees, signed
    double longitude = 0.0; // degrees, signed
    // m/s; none when the field was empty (the receiver did not say), while 0.0 is a speed.
    std::optional<double> speed;
    double course = 0.0; // radians
    // The status letter was "A". Set as soon as the status is read, even when a later field of
    // the sentence is malformed.
    bool valid = false;
    // Managed by the driver: an RMC was seen in the current epoch.
    bool seen = false;
};

} // namespace gps
