// A real receiver log replayed through the NMEA driver into a track reads back as gpsbabel
// reads the same log, within the storage rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gps/nmea/driver_nmea.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track.h"
#include "gps/track/track_reader.h"
#include "tests/support/peer_command.h"
#include "track_test_support.h"

namespace {

// Values of one gpsbabel output row; speed stays 0 when gpsbabel leaves that column empty.
struct BabelPoint {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double speed = 0;
};

// Milliseconds of the day, the key both readings share.
long long key_of(int hour, int minute, double seconds)
{
    // Seconds are rounded to whole milliseconds so that both readings land on the same key, e.g.
    // 09:30:05.5 gives (9*3600 + 30*60) * 1000 + 5500 = 34205500.
    return (hour * 3600LL + minute * 60LL) * 1000LL + std::llround(seconds * 1000.0);
}

// gpsbabel's reading: "No,Latitude,Longitude,Altitude,Speed,...,Date,Time" in UTC.
std::map<long long, BabelPoint> read_with_gpsbabel(const std::string& log)
{
    std::map<long long, BabelPoint> points;
    // -t reads the log's track points, utc=0 prints times in UTC, output goes to stdout and stderr
    // is discarded; the path sits inside single quotes in the shell command.
    const std::string command =
        "gpsbabel -t -i nmea -f '" + log + "' -o unicsv,utc=0 -F - 2>/dev/null";
    int status = 0;
    const std::string text = peer::output_of(command, status);
    std::istringstream lines(text);
    std::string line;
    // The first line is the column header.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        // A row short of 13 fields has no time column (index 12) and is skipped.
        if (fields.size() < 13) {
            continue;
        }
        BabelPoint point{std::stod(fields[1]), std::stod(fields[2]), std::stod(fields[3]),
                         fields[4].empty() ? 0.0 : std::stod(fields[4])};
        int hour = 0;
        int minute = 0;
        double seconds = 0;
        // Rows whose time does not parse as h:m:s are dropped; a second row with the same time of
        // day replaces the first.
        if (std::sscanf(fields[12].c_str(), "%d:%d:%lf", &hour, &minute, &seconds) == 3) {
            points[key_of(hour, minute, seconds)] = point;
        }
    }
    return points;
}

// Listener that turns each point the driver reports into an unforced track append; a refused
// append fails the test.
class Recorder : public gps::Driver::Listener {
public:
    explicit Recorder(gps::Track& track) : track_(track) {}
    void on_gps_point(gps::Driver&, const gps::Point& point, const DateTime&) override
    {
        EXPECT_TRUE(track_.append(point, false));
    }
    void on_gps_change(gps::Driver&, GpsState) override {}

private:
    gps::Track& track_;
};

// Skipped when gpsbabel is missing, since the expected values come from running it.
TEST(TrackReplay, RealLogReadsBackAsGpsbabelReadsIt)
{
    if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpsbabel is not installed (tools/setup.sh installs it)";
    }
    const std::string log = std::string(MARVENTO_TEST_DATA) + "/nmea/haicom-305N.log";
    const std::map<long long, BabelPoint> babel = read_with_gpsbabel(log);
    // More than 50 rows guard against comparing against an empty or broken gpsbabel reading.
    ASSERT_GT(babel.size(), 50u);

    test_support::ScratchFolder folder;
    gps::Track track(folder.wide("track"));
    Recorder recorder(track);
    gps::DriverNMEA driver(&recorder);
    std::ifstream in(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole log goes to the driver in one call, and the Recorder appends each point as it is
    // decoded.
    driver.process_bytes(bytes.data(), bytes.size());
    ASSERT_GT(track.get_count(0), 50);
    ASSERT_TRUE(track.check_levels());

    // gpsbabel prints six decimals, two for altitude and speed; the track stores 360/2^32
    // degrees, 0.01 m and 0.01 m/s.
    const double degrees = 0.5e-6 + gps::kDegreesPerStoredUnit;
    gps::TrackReader reader(track, 1024);
    int matched = 0;
    for (std::int32_t i = 0; i < track.get_count(0); ++i) {
        gps::Point point;
        ASSERT_TRUE(reader.read_point(i, point));
        // Points are matched only by time of day, so a track point with no gpsbabel row at that
        // millisecond is skipped rather than failed.
        const auto found =
            babel.find(key_of(point.time.hour(), point.time.minute(), point.time.seconds()));
        if (found == babel.end()) {
            continue;
        }
        ++matched;
        const BabelPoint& expected = found->second;
        EXPECT_NEAR(point.latitude, expected.latitude, degrees) << i;
        EXPECT_NEAR(point.longitude, expected.longitude, degrees) << i;
        // Each tolerance adds gpsbabel's printing precision to the track's storage step of 0.01.
        EXPECT_NEAR(point.altitude, expected.altitude, 0.05 + 0.01) << i;
        EXPECT_NEAR(point.speed, expected.speed, 0.005 + 0.01) << i;
    }
    // At least nine in ten must match in both directions, e.g. with 200 track points at least 180
    // must find a row.
    EXPECT_GE(matched, track.get_count(0) * 9 / 10);
    EXPECT_GE(matched, static_cast<int>(babel.size()) * 9 / 10);
}

} // namespace
