#pragma once

// A program folder ("%app_path%"), home, registry and runtime folder of the benchmark's own, in
// a new temporary folder that goes with everything in it, so that a run reads and writes
// nothing of the user's. Local time is UTC.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/special_folders.h"

class BenchHome {
public:
    BenchHome()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marvento-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        std::filesystem::create_directories(app());
        std::filesystem::create_directories(path_ / "runtime");
        std::filesystem::permissions(path_ / "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", path_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (path_ / "runtime").c_str(), 1);
        setenv("MARVENTO_REGISTRY", (path_ / "registry").c_str(), 1);
        setenv("TZ", "UTC0", 1);
        platform::set_app_path_for_tests(app().u16string());
    }
    ~BenchHome()
    {
        platform::set_app_path_for_tests(u"");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    // Copies the build's English language file into the program folder.
    void copy_shipped_language() const
    {
        std::filesystem::copy_file(std::filesystem::path(MARVENTO_BINARY_DIR) / "stage" /
                                       "English.lng",
                                   app() / "English.lng");
    }

    std::filesystem::path home() const { return path_; }
    std::filesystem::path app() const { return path_ / "app"; }

private:
    std::filesystem::path path_;
};
