#pragma once

// Where the fuzz targets write. Each process has one scratch folder, which also holds the
// registry that the readers' log lines consult; the folder goes when the process exits. libFuzzer
// may end a process without running exit handlers (a crash, a time-out), so the folder is made
// under $TMPDIR, which tools/run-fuzzers.sh points at a folder of each run's own that it
// removes afterwards.
//
// The readers under test take a path: each input is written to a file in the scratch folder,
// removed again when the input is done.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text/utf8.h"

inline const std::filesystem::path& fuzz_scratch_folder()
{
    static const std::filesystem::path* const folder = [] {
        const char* chosen = std::getenv("TMPDIR");
        const std::filesystem::path base = chosen != nullptr && chosen[0] == '/'
                                               ? std::filesystem::path(chosen)
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "marvento-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const auto* made = new std::filesystem::path(pattern);
        setenv("MARVENTO_REGISTRY", (*made / "registry").c_str(), 1);
        static const pid_t owner = getpid();
        std::atexit([] {
            std::error_code ignored;
            if (getpid() == owner)
                std::filesystem::remove_all(fuzz_scratch_folder(), ignored);
        });
        return made;
    }();
    return *folder;
}

class FuzzInputFile {
public:
    // suffix ends the file's name (a reader that adds an extension to a base path needs it).
    FuzzInputFile(const char* name, const std::uint8_t* data, std::size_t size,
                  const char* suffix = "")
        : path_((fuzz_scratch_folder() / (std::string(name) + suffix)).string())
    {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr)
            std::abort();
        if (size > 0 && std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
    }
    ~FuzzInputFile()
    {
        std::remove(path_.c_str());
        std::remove((path_ + ".tmp").c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    std::u16string path() const { return platform::utf8_to_utf16(path_); }

private:
    std::string path_;
};
