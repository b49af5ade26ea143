// Archives written here, read by real readers: GDAL's ogr2ogr, gpsbabel and unzip.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gps/kmz/kmz_writer.h"
#include "gps/track/track.h"
#include "kmz_support.h"
#include "tests/support/peer_command.h"

namespace {

using peer::have;
using peer::run;

// Every number in the text, in order.
std::vector<double> numbers_in(const std::string& text)
{
    // Scans the text one character at a time, and a number is taken only where one starts at the
    // current character.
    std::vector<double> numbers;
    const char* at = text.c_str();
    while (*at != '\0') {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // `strtod` skips leading blanks and accepts a leading '.' or '+', so it is trusted only
        // when the current character is a digit or '-'. For " [7.1, -3]" this yields 7.1 and -3,
        // while letters such as those in "nan" yield nothing.
        if (end != at && (std::isdigit(static_cast<unsigned char>(*at)) || *at == '-')) {
            numbers.push_back(value);
            at = end;
        } else {
            // No number starts here, so the scan moves on by one character.
            ++at;
        }
    }
    return numbers;
}

// The text of a GeoJSON feature line between key and the next quote.
std::string quoted_after(const std::string& line, const std::string& key)
{
    const std::size_t start = line.find(key);
    if (start == std::string::npos) {
        // A missing key gives the empty name, which then fails the name comparison.
        return {};
    }
    const std::size_t from = start + key.size();
    // For `"Name": "Start",` with key `"Name": "` this gives Start. If there is no closing quote,
    // the length becomes huge and substr stops at the end of the line.
    return line.substr(from, line.find('"', from) - from);
}

// Each test gets a fresh archive built from a 60-point walk. It holds a line over all the points,
// placemarks at points 0 and 17, and every level file of the track.
class KmzPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        track = std::make_unique<gps::Track>(folder.wide("track"));
        kmz_test::append_walk(*track, count);
        // The scratch folder, ending in "/", is passed as the writer's second argument.
        KmzWriter writer(folder.wide("track.kmz"), folder.wide() + u"/");
        // The range covers every point, the colour is blue, the width is 4, and the final false
        // leaves the line open.
        writer.add_track(*track, 0, count, u"Run 09:30", u"Distance 1 km<br>", {0, 0, 255}, 4.0,
                         false);
        writer.add_placemark(track->point_at(0), u"Start", u"first<br>", u"golf");
        writer.add_placemark(track->point_at(17), u"Stop", u"Break 60 s", u"coffee");
        for (int level = 0; level < gps::Track::kLevels; ++level) {
            // The level files put entries such as track.0 into the archive; the unzip test looks
            // for that entry.
            ASSERT_TRUE(writer.add_file(gps::Track::level_path(folder.wide("track"), level), u""));
        }
        // A failed close stops the test before any peer tool runs on a partial archive.
        ASSERT_TRUE(writer.close());
    }

    std::string path(const std::string& name) const { return folder.file(name).string(); }

    static constexpr int count = 60;
    test_support::ScratchFolder folder;
    std::unique_ptr<gps::Track> track;
};

TEST_F(KmzPeers, UnzipTestsTheArchive)
{
    if (!have("unzip")) {
        GTEST_SKIP() << "unzip is not installed (tools/setup.sh installs it)";
    }
    // `unzip -t` checks each entry's data. Stderr is merged so that any complaint appears in the
    // failure message.
    const std::string out = run("unzip -t '" + path("track.kmz") + "' 2>&1");
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    // `-Z1` prints one bare name per line. The trailing newline keeps a longer name such as
    // track.01 from matching.
    const std::string listing = run("unzip -Z1 '" + path("track.kmz") + "'");
    EXPECT_NE(listing.find("Doc.kml\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("track.0\n"), std::string::npos) << listing;
}

TEST_F(KmzPeers, OgrReadsTheLineAndThePlacemarks)
{
    if (!have("ogr2ogr")) {
        GTEST_SKIP() << "ogr2ogr is not installed (tools/setup.sh installs gdal-bin)";
    }
    // `/vsistdout/` sends the GeoJSON to standard output. Warnings go to /dev/null so they cannot
    // interleave with the feature lines.
    const std::string json =
        run("ogr2ogr -f GeoJSON /vsistdout/ '" + path("track.kmz") + "' 2>/dev/null");
    std::vector<std::string> names;
    std::vector<std::vector<double>> coordinates;
    std::istringstream lines(json);
    // Only lines holding both a Feature and its coordinates are used, so each feature must sit on
    // a single line.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t geometry = line.find("\"coordinates\": ");
        if (line.find("\"Feature\"") != std::string::npos && geometry != std::string::npos) {
            names.push_back(quoted_after(line, "\"Name\": \""));
            // Numbers are taken from the geometry onward only, so that numeric properties before
            // it are not mixed into the coordinates.
            coordinates.push_back(numbers_in(line.substr(geometry)));
        }
    }
    // The placemarks come before the line, even though SetUp added the track first.
    ASSERT_EQ(names, (std::vector<std::string>{"Start", "Stop", "Run 09:30"})) << json;
    auto expect_point = [&](const std::vector<double>& got, std::size_t at, int index) {
        const gps::Point stored = track->point_at(index);
        ASSERT_GE(got.size(), at + 2);
        // The archive writes six decimals, so rounding moves a coordinate by at most 0.5e-6.
        EXPECT_NEAR(got[at], stored.longitude, 0.6e-6) << index;
        EXPECT_NEAR(got[at + 1], stored.latitude, 0.6e-6) << index;
    };
    expect_point(coordinates[0], 0, 0);
    expect_point(coordinates[1], 0, 17);
    const std::vector<double>& line = coordinates[2];
    // Each vertex reads as longitude, latitude, height, so the count must be a multiple of three.
    ASSERT_EQ(line.size() % 3, 0u); // every vertex carries a height of 0
    ASSERT_EQ(line.size() / 3, static_cast<std::size_t>(count)) << json;
    for (int i = 0; i < count; ++i) {
        expect_point(line, 3 * i, i);
        EXPECT_EQ(line[3 * i + 2], 0.0);
    }
}

TEST_F(KmzPeers, GpsbabelReadsTheDocumentToTheSamePoints)
{
    if (!have("gpsbabel") || !have("unzip")) {
        GTEST_SKIP() << "gpsbabel or unzip is not installed (tools/setup.sh installs them)";
    }
    // gpsbabel reads the extracted Doc.kml rather than the archive. A failed extraction shows up
    // as missing rows below.
    std::system(
        ("unzip -p '" + path("track.kmz") + "' Doc.kml > '" + path("Doc.kml") + "'").c_str());
    // Without -t gpsbabel reports the waypoints, and with -t it reports the track points. Stderr
    // is merged so that errors reach the failure message.
    const std::string waypoints =
        run("gpsbabel -i kml -f '" + path("Doc.kml") + "' -o unicsv -F - 2>&1");
    const std::string tracks =
        run("gpsbabel -t -i kml -f '" + path("Doc.kml") + "' -o unicsv -F - 2>&1");
    auto rows = [](const std::string& csv) {
        std::vector<std::vector<std::string>> table;
        std::istringstream lines(csv);
        std::string line;
        // The first line is the CSV header and is dropped.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            // A carriage return from CRLF output would otherwise stay on the last field.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, ',');) {
                fields.push_back(field);
            }
            // Lines with fewer than three fields, such as blank lines or messages, are ignored.
            // The split is a plain one on commas, which suits these names and descriptions.
            if (fields.size() >= 3) {
                table.push_back(fields);
            }
        }
        return table;
    };
    auto expect_point = [&](const std::vector<std::string>& row, int index) {
        const gps::Point stored = track->point_at(index);
        // Unicsv puts latitude in column 1 and longitude in column 2, the reverse of the GeoJSON
        // order.
        EXPECT_NEAR(std::stod(row[1]), stored.latitude, 0.6e-6) << index;
        EXPECT_NEAR(std::stod(row[2]), stored.longitude, 0.6e-6) << index;
    };
    // "No,Latitude,Longitude,Name,Altitude,Description"
    const auto points = rows(waypoints);
    ASSERT_EQ(points.size(), 2u) << waypoints;
    ASSERT_GE(points[0].size(), 6u) << waypoints;
    // Unicsv quotes the text fields, so the quotes are part of the expected value.
    EXPECT_EQ(points[0][3], "\"Start\"");
    EXPECT_EQ(points[1][3], "\"Stop\"");
    EXPECT_EQ(points[1][5], "\"Break 60 s\"");
    expect_point(points[0], 0);
    expect_point(points[1], 17);
    const auto line = rows(tracks);
    // The open track gives one CSV row per stored point.
    ASSERT_EQ(line.size(), static_cast<std::size_t>(count)) << tracks;
    for (int i = 0; i < count; ++i) {
        expect_point(line[i], i);
    }
}

} // namespace
