#pragma once

// Helpers of the NMEA tests: sentences with their checksums, a listener that records what a
// driver reports, and a registry of the test's own so that the driver's log lines never touch
// the user's settings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gps/receiver/driver.h"

namespace nmea_test {

// "$", body, "*", the two upper-case hexadecimal digits of its checksum, and `ending`.
inline std::string sentence(std::string_view body, std::string_view ending = "\r\n")
{
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + std::string(body) + "*" + digits + std::string(ending);
}

// What a driver told its listener, in order.
struct Recorder : gps::Driver::Listener {
    struct Change {
        GpsState previous;
        GpsState state;
        gps::SatelliteList satellites;
    };

    void on_gps_point(gps::Driver& driver, const gps::Point& point, const DateTime&) override
    {
        points.push_back(point);
    }
    void on_gps_change(gps::Driver& driver, GpsState previous) override
    {
        changes.push_back({previous, driver.get_state(), driver.get_satellites()});
    }
    void on_nmea_sentence(gps::Driver&, const std::u16string& text) override
    {
        sentences.push_back(text);
    }

    std::vector<gps::Point> points;
    std::vector<Change> changes;
    std::vector<std::u16string> sentences;
};

// Points the process's registry at a file in a fresh temporary folder, for the whole test
// program.
class IsolatedRegistry : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/marvento-nmea-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("MARVENTO_REGISTRY", (folder_ / "registry").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

private:
    std::filesystem::path folder_;
};

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string log_path(const char* name)
{
    return std::string(MARVENTO_TEST_DATA) + "/nmea/" + name;
}

} // namespace nmea_test
