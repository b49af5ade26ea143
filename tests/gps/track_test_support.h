#pragma once

// Shared by the track store tests: a fresh folder per test, a private registry for the log
// switch, and fixes placed by metres.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gps/geo/point.h"

namespace track_test {

// Keeps the log switch's registry reads inside a folder of this process.
inline void use_private_registry()
{
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marvento-registry-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
        }
        const std::filesystem::path made = pattern;
        setenv("MARVENTO_REGISTRY", (made / "registry").c_str(), 1);
        static const std::filesystem::path removed = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return made;
    }();
    (void)folder;
}

class Folder {
public:
    Folder()
    {
        use_private_registry();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marvento-track-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
        }
        path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    std::u16string wide(const std::string& name) const { return file(name).u16string(); }

    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::uintmax_t size(const std::string& name) const
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file(name), error);
        return error ? 0 : size;
    }

private:
    std::filesystem::path path_;
};

inline gps::Point fix(double longitude, double latitude, double altitude = 0.0)
{
    gps::Point point;
    point.longitude = longitude;
    point.latitude = latitude;
    point.altitude = altitude;
    point.satellites = 7;
    point.hdop = 1.2;
    return point;
}

// The point moved by metres east and north (the geodesy's flat approximation).
inline gps::Point moved(const gps::Point& from, double east, double north)
{
    gps::Point point = from;
    point.latitude += north / 110946.25761481377;
    point.longitude +=
        east / (111319.49079327358 * std::cos(point.latitude * 0.017453292519943295));
    return point;
}

} // namespace track_test
