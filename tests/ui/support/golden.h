#pragma once

// Screenshots compared with the golden pictures under tests/data/golden. With
// MARVENTO_UPDATE_GOLDEN=1 the picture is written instead (look at it before committing it);
// a failed comparison leaves what was drawn beside the build's test data as
// <name>.actual.png.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/image/png_encoder.h"
#include "tests/support/golden_files.h"

// The number of pixels whose colour differs (alpha ignored); every pixel when the sizes differ.
inline long count_differing_pixels(const platform::Surface& a, const platform::Surface& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return static_cast<long>(b.width()) * b.height() + 1;
    long count = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u))
                ++count;
    return count;
}

// The part of the picture whose top left corner is (x, y), of width x height pixels; pixels
// beyond the picture are 0.
inline platform::Surface part_of(const platform::Surface& picture, int x, int y, int width,
                                 int height)
{
    platform::Surface part(width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            part.set_pixel(column, row, picture.pixel(x + column, y + row));
    return part;
}

inline void expect_matches_golden(const platform::Surface& shot, const std::string& name)
{
    const std::filesystem::path golden = golden_path(name);
    if (updating_goldens()) {
        std::string error;
        ASSERT_TRUE(platform::write_png(shot, golden.string(), platform::PngChannels::rgb, &error))
            << error;
        return;
    }
    const platform::DecodedImage expected = golden_picture(name);
    ASSERT_TRUE(expected.ok()) << "no golden picture " << golden << ": " << expected.error;
    const long differing = count_differing_pixels(expected.surface, shot);
    if (differing != 0) {
        const auto actual = std::filesystem::path(MARVENTO_BINARY_DIR) / "tests/data" /
                            (std::filesystem::path(name).stem().string() + ".actual.png");
        platform::write_png(shot, actual.string(), platform::PngChannels::rgb);
        ADD_FAILURE() << differing << " pixels differ from " << golden << "; drawn: " << actual;
    }
}
