#pragma once

// Shared by the marks, settings and track-folder tests: a program folder of each test's own, an
// emptied "Marvento" folder in the documents folder (which the program looks up once, so it is
// the test program's home's), no storage cards unless a test names some, the log switched on and
// read back, and fixes placed by seconds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/registry.h"
#include "base/time/date_time.h"
#include "gps/geo/point.h"
#include "platform/files/file_system.h"
#include "platform/files/special_folders.h"
#include "platform/text/utf8.h"
#include "tests/support/log_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"

namespace marks_test {

using test_support::utc;

class Sandbox {
public:
    Sandbox()
    {
        std::filesystem::create_directories(app());
        std::filesystem::remove_all(tracks());
        platform::set_app_path_for_tests(app().u16string());
        platform::set_storage_cards_for_tests(std::vector<std::u16string>{});
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1);
        os::log();
    }
    ~Sandbox()
    {
        os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 0);
        os::log();
        platform::set_storage_cards_for_tests(std::nullopt);
        platform::set_app_path_for_tests(u"");
        std::error_code ignored;
        std::filesystem::remove_all(tracks(), ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::filesystem::path root() const { return folder_.path(); }
    std::filesystem::path app() const { return folder_.path() / "app"; }
    static std::filesystem::path documents()
    {
        return platform::utf16_to_utf8(os::expand_path(u"%my_documents%"));
    }
    static std::filesystem::path tracks() { return documents() / "Marvento"; }

    static std::string read(const std::filesystem::path& path)
    {
        return test_support::ScratchFolder::read_file(path);
    }
    static void write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        test_support::ScratchFolder::write_file(path, bytes);
    }

    // What the log holds so far, as UTF-8.
    std::string log_text() const
    {
        os::log().flush();
        return test_support::log_text_utf8();
    }

private:
    test_support::ScratchFolder folder_;
};

// A walk of count fixes one second and about 10 m apart, starting at start.
inline std::vector<gps::Point> walk(const DateTime& start, int count)
{
    std::vector<gps::Point> points;
    for (int i = 0; i < count; ++i) {
        gps::Point point;
        point.latitude = 46.5 + i * 0.00009;
        point.longitude = 7.25 + i * 0.00002;
        point.altitude = 800.0 + i;
        point.time = start;
        point.time.set_ticks(start.ticks() +
                             static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
        point.speed = 10.0;
        point.satellites = 8;
        point.hdop = 1.0;
        points.push_back(point);
    }
    return points;
}

} // namespace marks_test
