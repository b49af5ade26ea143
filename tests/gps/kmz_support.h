#pragma once

// Shared by the KMZ tests: a track built through real appends, the text of an archive's
// entries read back with our reader, and the runs' Distance in it.

#include <regex>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/zip/zip_reader.h"
#include "gps/track/track.h"
#include "track_test_support.h"

namespace kmz_test {

// A few hundred metres of track near the date line's other side, with speeds and heights that
// the store rounds.
inline std::vector<gps::Point> append_walk(gps::Track& track, int count)
{
    std::vector<gps::Point> points;
    gps::Point point = track_test::fix(7.123456789, 46.987654321, 1500.123);
    for (int i = 0; i < count; ++i) {
        point = track_test::moved(point, 12.345, -7.5);
        point.altitude += 0.537;
        point.speed = 3.14159 + i * 0.01;
        EXPECT_TRUE(track.append(point, false));
        points.push_back(point);
    }
    EXPECT_TRUE(track.flush());
    return points;
}

inline std::string entry_text(const std::u16string& archive, const std::u16string& name)
{
    ZipReader zip(archive);
    std::string text;
    if (!zip.open_file(name)) {
        return text;
    }
    char chunk[4096];
    for (std::int32_t got; (got = zip.read(chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return zip.failed() ? std::string() : text;
}

// The Distance of every run that an archive's text tells (its KML, or ogr2ogr's reading of it),
// in metres, its words `distance`, `metre` and `kilometre` as the archive's language writes them.
inline std::vector<double> run_distances(const std::string& text, const std::string& distance,
                                         const std::string& metre, const std::string& kilometre)
{
    std::vector<double> found;
    const std::regex told(distance + " ([0-9.]+) (" + kilometre + "|" + metre + ")");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), told);
         it != std::sregex_iterator(); ++it)
        found.push_back(std::stod((*it)[1]) * ((*it)[2] == kilometre ? 1000.0 : 1.0));
    return found;
}

} // namespace kmz_test
