#pragma once

// How many read calls the calling thread made while some work ran (the "syscr" count of
// /proc/thread-self/io), so that a test can hold a reader to the file reads it promises; the
// process's other threads (a folder watcher, say) read when they will. Nothing when the count
// cannot be read.
//
//   const std::optional<std::uint64_t> reads = test_support::read_calls([&] { ... });
//   if (reads) EXPECT_LE(*reads, 4u);

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace test_support {

inline std::optional<std::uint64_t> read_call_count()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:")
            return value;
    }
    return std::nullopt;
}

// Reading /proc/thread-self/io is itself a read call or two; they are taken off.
inline std::optional<std::uint64_t> read_calls(const std::function<void()>& work)
{
    const std::optional<std::uint64_t> empty_before = read_call_count();
    const std::optional<std::uint64_t> empty_after = read_call_count();
    const std::optional<std::uint64_t> before = read_call_count();
    work();
    const std::optional<std::uint64_t> after = read_call_count();
    if (!empty_before || !empty_after || !before || !after)
        return std::nullopt;
    const std::uint64_t own = *empty_after - *empty_before;
    const std::uint64_t total = *after - *before;
    return total > own ? total - own : 0;
}

} // namespace test_support
