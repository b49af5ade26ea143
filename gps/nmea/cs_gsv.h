#pragma once

#include "gps/nmea/parser_nmea.h"
#include "gps/receiver/satellite_info.h"

namespace gps {

// Satellites in view, accumulated over the messages of one GSV set.
class CSGSV : public ParserNMEA {
public:
    // Message 1 of a set empties the table first. Each complete group of PRN, elevation,
    // azimuth and SNR is stored at once (a group with an empty, negative or too high PRN is
    // skipped), so a sentence cut short inside a group keeps the groups before it. True only
    // when the groups end exactly at the end of the sentence and the message is the last of
    // its set.
    bool parse(const char* text, std::size_t length) override;

    SatelliteList satellites; // indexed by PRN
};

} // namespace gps
