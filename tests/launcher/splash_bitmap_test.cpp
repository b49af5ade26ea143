// The launcher's shipped splash bitmap: a BMP the platform's reader takes, centred on the
// smallest screen the program supports without being cut.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/image/bmp_decoder.h"
#include "tests/support/stage_folder.h"

namespace {

TEST(SplashBitmap, DecodesAndFitsTheSmallestScreen)
{
    std::ifstream in(stage_folder() / "splash.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const platform::DecodedImage image = platform::decode_bmp(bytes);
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_EQ(image.bits_per_pixel, 24);
    EXPECT_LE(image.surface.width(), 176);
    EXPECT_LE(image.surface.height(), 220);
}

} // namespace
