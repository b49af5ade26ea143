#pragma once

// One entry of a zip archive as its header describes it.

#include <cstdint>
#include <string>

struct ZipEntryInfo {
    std::u16string name;
    std::uint64_t size = 0;            // bytes of its uncompressed data
    std::uint64_t compressed_size = 0; // bytes it takes in the archive
};
