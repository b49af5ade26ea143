#pragma once

#include <cstdint>
#include <vector>

namespace gps {

// One satellite in view. Kept in a list indexed by the satellite's PRN number; entries that no
// sentence of the current GSV set has described keep the defaults (snr -1).
struct SatelliteInfo {
    std::int32_t elevation = 0; // degrees above the horizon
    std::int32_t azimuth = 0;   // degrees clockwise from north
    std::int32_t snr = -1;      // dB; 0 when the receiver sent none, -1 when never described
    bool used = false;          // listed in the last GSA: used in the fix

    // A GSV sentence of the current set described it: only then do its elevation and azimuth
    // say where it is (a PRN the GSA lists but no GSV described has no place in the sky).
    bool described() const { return snr != -1; }
};

// Entry n describes PRN n.
using SatelliteList = std::vector<SatelliteInfo>;

} // namespace gps
