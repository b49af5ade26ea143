#pragma once

// Everything a Document touches, inside scratch folders: the program folder ("%app_path%",
// where today's track and the settings live), the registry and the runtime folder of each
// test, and the test program's home with its documents folder (where the archives go). The
// documents folder is looked up once per process, so each test starts with an empty track
// folder in the program's one. The time zone is fixed, so local dates do not depend on the
// machine. Fixes are dated as on a device built in 2000 whose clock is not set, so the fixed
// dates of the tests (2007, 2009) are recorded whatever today is.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gps/geo/fix_dating.h"
#include "platform/files/special_folders.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/support/scratch_folder.h"

namespace app_test {

class DocumentSandbox {
public:
    // tz: a POSIX zone; "UTC-10" is ten hours east of Greenwich.
    explicit DocumentSandbox(const char* tz = "UTC-10")
    {
        std::filesystem::create_directories(documents());
        std::filesystem::remove_all(track_folder());
        setenv("TZ", tz, 1);
        platform::set_app_path_for_tests(app().u16string());
    }
    ~DocumentSandbox() { platform::set_app_path_for_tests(u""); }
    DocumentSandbox(const DocumentSandbox&) = delete;
    DocumentSandbox& operator=(const DocumentSandbox&) = delete;

    const std::filesystem::path& app() const { return app_.path(); }
    static std::filesystem::path home() { return test_support::home_folder(); }
    std::filesystem::path documents() const { return home() / "Documents"; }
    std::filesystem::path today() const { return app() / "tracks" / "today"; }
    std::filesystem::path track_folder() const { return documents() / "Marvento"; }
    // The archive of a day, "2009-01-05" for example.
    std::filesystem::path archive(const std::string& date_text) const
    {
        return track_folder() / (date_text + ".kmz");
    }
    // Level-0 points of today's track that reached the disk.
    std::uintmax_t points_on_disk() const
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(today() / "track.0", error);
        return error ? 0 : size / 32;
    }

private:
    test_support::SchedulerSandbox scheduler_;
    gps::FixDating::Replacement dating_{DateTime::from_calendar({2000, 1, 6, 1}),
                                        [] { return DateTime(); }};
    test_support::ScratchFolder app_;
};

} // namespace app_test
