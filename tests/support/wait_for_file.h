#pragma once

// Waiting for a file that a program the test started writes in its own time.

#include <chrono>
#include <filesystem>
#include <thread>

namespace test_support {

// True once the file exists. The bound is generous, for a loaded machine; it only keeps a broken
// run from hanging.
inline bool wait_for_file(const std::filesystem::path& path)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace test_support
