/*
 * Compares a captured surface with a stored golden PNG. When goldens are being updated, it writes
 * the picture instead and checks nothing. On a mismatch, it saves the drawn picture in the build
 * folder and reports how many pixels differ and where the first one is.
 */
#include "tests/platform/support/golden.h"

#include "platform/image/png_encoder.h"
#include "tests/platform/support/png_reading.h"
#include "tests/support/golden_files.h"

#include <gtest/gtest.h>

#include <filesystem>

void expect_golden(const platform::Surface& shot, const std::string& name)
{
    const std::filesystem::path golden = golden_path(name);
    std::string error;
    if (updating_goldens()) {
        std::filesystem::create_directories(golden.parent_path());
        EXPECT_TRUE(platform::write_png(shot, golden.string(), platform::PngChannels::rgb, &error))
            << error;
        return;
    }
    const platform::Surface expected = read_png_file(golden.string());
    // ASSERT in a void function ends this comparison early.
    ASSERT_FALSE(expected.empty()) << "no golden picture " << golden << "; see golden.h";
    long differing = 0;
    int first_x = -1, first_y = -1;
    if (expected.width() != shot.width() || expected.height() != shot.height()) {
        // A size mismatch counts as one more than every pixel of the shot, for example 14001 for a
        // 100x140 shot.
        differing = long(shot.width()) * shot.height() + 1;
    } else {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((expected.pixel(x, y) | 0xFF000000u) != (shot.pixel(x, y) | 0xFF000000u) &&
                    differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
    }
    if (differing == 0)
        return;
    // For example, "scene.png" is written as "scene.actual.png" under tests/data in the build
    // folder.
    const auto actual = std::filesystem::path(MARVENTO_BINARY_DIR) / "tests/data" /
                        (std::filesystem::path(name).stem().string() + ".actual.png");
    std::filesystem::create_directories(actual.parent_path());
    platform::write_png(shot, actual.string(), platform::PngChannels::rgb);
    ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at (" << first_x
                  << ", " << first_y << "); drawn: " << actual;
}
