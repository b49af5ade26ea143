#pragma once

// The readers under test take a path: each input is written to a scratch file of this process,
// removed again when the input is done.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/utf8.h"

class FuzzInputFile {
public:
    // suffix ends the file's name (a reader that adds an extension to a base path needs it).
    FuzzInputFile(const char* name, const std::uint8_t* data, std::size_t size,
                  const char* suffix = "")
        : path_("/tmp/marvento-" + std::string(name) + "-" + std::to_string(getpid()) + suffix)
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
