#pragma once

// Helpers of the NMEA tests: sentences with their checksums and a listener that records what a
// driver reports.

#include <gtest/gtest.h>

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
