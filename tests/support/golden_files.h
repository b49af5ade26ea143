#pragma once

// Where the golden pictures lie (tests/data/golden), the switch that writes them instead of
// comparing with them, and their reading: shared by the golden kits of every layer.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/png_decoder.h"

inline std::filesystem::path golden_path(const std::string& name)
{
    return std::filesystem::path(MARVENTO_TEST_DATA) / "golden" / name;
}

// MARVENTO_UPDATE_GOLDEN=1: the pictures are written instead of compared.
inline bool updating_goldens()
{
    const char* update = std::getenv("MARVENTO_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

// The golden picture of that name; not ok() when it is missing or cannot be decoded.
inline platform::DecodedImage golden_picture(const std::string& name)
{
    std::ifstream in(golden_path(name), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return platform::decode_png(bytes);
}
