/*
 * Reads a GSV header of message count, message number and satellites in view, then groups of PRN,
 * elevation, azimuth and SNR until the sentence ends, storing each group into the table at its
 * PRN.
 */
#include "gps/nmea/cs_gsv.h"

#include "gps/nmea/nmea_fields.h"

namespace gps {
namespace {

// Shorter sentences cannot hold the header fields of a set.
constexpr std::size_t min_length = 12;

void store(SatelliteList& satellites, int prn, const SatelliteInfo& info)
{
    if (prn < 0 || prn > max_satellite_number)
        return;
    const auto index = static_cast<std::size_t>(prn);
    // Growing to index + 1 keeps the table indexed by PRN: storing PRN 7 into a table of 3 entries
    // makes 8.
    if (satellites.size() <= index)
        satellites.resize(index + 1);
    satellites[index] = info;
}

} // namespace

bool CSGSV::parse(const char* text, std::size_t length)
{
    if (length < min_length)
        return false;
    const char* end = text + length;
    int messages = 0;
    int message = 0;
    int in_view = 0;
    const char* p = nmea_check_id(text, end, "GSV");
    p = nmea_read_int(p, end, messages);
    p = nmea_read_int(p, end, message);
    p = nmea_read_int(p, end, in_view);
    if (p == nullptr)
        return false;
    if (message == 1)
        satellites.clear();
    while (p < end) {
        // The -1 stays when the PRN field is empty, so store skips that group.
        int prn = -1;
        SatelliteInfo info{0, 0, 0, false};
        p = nmea_read_int(p, end, prn);
        p = nmea_read_int(p, end, info.elevation);
        p = nmea_read_int(p, end, info.azimuth);
        p = nmea_read_int(p, end, info.snr);
        if (p == nullptr)
            return false;
        store(satellites, prn, info);
    }
    return message == messages;
}

} // namespace gps
