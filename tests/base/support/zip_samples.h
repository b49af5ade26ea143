#pragma once

// The sample archives of tests/data/zip and the member bytes they were made with.

#include <string>

#include "platform/text/utf8.h"

namespace test_support {

// The path of the sample archive `name`.
inline std::u16string zip_fixture(const char* name)
{
    return platform::utf8_to_utf16(std::string(MARVENTO_TEST_DATA) + "/zip/" + name);
}

// The first `count` bytes of the pattern the samples' track members hold.
inline std::string track_bytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

} // namespace test_support
