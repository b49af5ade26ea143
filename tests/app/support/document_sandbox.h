#pragma once

// Everything a Document touches, inside temporary folders: the program folder ("%app_path%",
// where today's track and the settings live), the registry and the runtime folder of each
// test, and the home folder with its documents folder (where the archives go). The documents
// folder is looked up once per process, so the home is one per test program, and each test
// starts with an empty track folder in it. The time zone is fixed, so local dates do not
// depend on the machine. The files go to memory (/dev/shm) where there is one: the recorder
// pushes every save to the device, which would make the tests crawl on a busy disk.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/special_folders.h"
#include "tests/base/support/scheduler_sandbox.h"

namespace app_test {

class DocumentSandbox {
public:
    // tz: a POSIX zone; "UTC-10" is ten hours east of Greenwich.
    explicit DocumentSandbox(const char* tz = "UTC-10")
    {
        app_ = make_folder("marvento-app-XXXXXX");
        std::filesystem::create_directories(documents());
        std::filesystem::remove_all(track_folder());
        setenv("TZ", tz, 1);
        platform::set_app_path_for_tests(app().u16string());
    }
    ~DocumentSandbox()
    {
        platform::set_app_path_for_tests(u"");
        std::error_code ignored;
        std::filesystem::remove_all(app_, ignored);
    }
    DocumentSandbox(const DocumentSandbox&) = delete;
    DocumentSandbox& operator=(const DocumentSandbox&) = delete;

    const std::filesystem::path& app() const { return app_; }
    std::filesystem::path home() const { return process_home(); }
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
    static std::filesystem::path make_folder(const char* name)
    {
        const std::filesystem::path memory = "/dev/shm";
        const bool in_memory =
            std::filesystem::is_directory(memory) && access(memory.c_str(), W_OK) == 0;
        std::string pattern =
            ((in_memory ? memory : std::filesystem::temp_directory_path()) / name).string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }
    // Never destroyed, so that the removal at exit still finds it.
    static const std::filesystem::path& process_home()
    {
        static const std::filesystem::path* const home = [] {
            const auto* made = new std::filesystem::path(make_folder("marvento-home-XXXXXX"));
            setenv("HOME", made->c_str(), 1);
            setenv("XDG_CONFIG_HOME", (*made / ".config").c_str(), 1);
            std::atexit(remove_process_home);
            return made;
        }();
        return *home;
    }
    static void remove_process_home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(process_home(), ignored);
    }

    test_support::SchedulerSandbox scheduler_;
    std::filesystem::path app_;
};

} // namespace app_test
