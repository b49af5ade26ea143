#pragma once

// A folder that refuses writing to root as well: immutable where the file system lets root make
// it so, else only read-only by its mode.
//
//   if (!test_support::make_read_only(folder)) GTEST_SKIP() << "writes stay possible";
//   ...
//   test_support::make_writable(folder);

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

// False when writes stay possible.
inline bool make_read_only(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) != 0)
        return true;
    return std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
}

inline void make_writable(const std::filesystem::path& folder)
{
    std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

} // namespace test_support
