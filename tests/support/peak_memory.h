#pragma once

// How much the process's peak resident memory grows while some work runs: what the allocator
// holds free goes back to the system (so that the work cannot hide in it), the kernel's high
// water mark is set back to the resident memory of the moment, the work runs, and the mark is
// read again. Every allocation counts, the libraries' own included.
//
//   const std::optional<std::uint64_t> growth = test_support::peak_memory_growth([&] { ... });
//   if (growth) EXPECT_LT(*growth, 64u << 20);
//
// Nothing when the high water mark cannot be set back (no /proc/self/clear_refs) or under a
// sanitizer, whose allocator holds freed memory back and keeps shadow memory beside it.

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define PEAK_MEMORY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define PEAK_MEMORY_SANITIZED 1
#endif
#endif

namespace test_support {

// A "Vm..." line of /proc/self/status in bytes; nothing when it is not there.
inline std::optional<std::uint64_t> process_status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::istringstream value(line.substr(field.size() + 1));
        std::uint64_t kilobytes = 0;
        if (value >> kilobytes)
            return kilobytes * 1024u;
    }
    return std::nullopt;
}

inline std::optional<std::uint64_t> peak_memory_growth(const std::function<void()>& work)
{
#ifdef PEAK_MEMORY_SANITIZED
    work();
    return std::nullopt;
#else
    malloc_trim(0);
    bool reset = false;
    {
        std::ofstream clear("/proc/self/clear_refs");
        reset = static_cast<bool>(clear << "5" << std::flush);
    }
    const std::optional<std::uint64_t> before = process_status_bytes("VmRSS");
    work();
    const std::optional<std::uint64_t> peak = process_status_bytes("VmHWM");
    if (!reset || !before || !peak)
        return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
#endif
}

} // namespace test_support
