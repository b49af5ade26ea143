#include "tests/platform/support/png_reading.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// libpng's reader turns every colour type into BGRA, which is the surface's memory order.
platform::Surface finish_read(png_image& image)
{
    image.format = PNG_FORMAT_BGRA;
    platform::Surface surface(int(image.width), int(image.height));
    if (surface.empty() ||
        !png_image_finish_read(&image, nullptr, surface.data(), surface.stride(), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return surface;
}

} // namespace

platform::Surface read_png_bytes(const std::vector<std::uint8_t>& bytes)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    return finish_read(image);
}

platform::Surface read_png_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return read_png_bytes(bytes);
}

int png_color_type(const std::vector<std::uint8_t>& bytes)
{
    // Signature (8), IHDR length and name (8), width and height (8), bit depth (1), colour type.
    constexpr std::size_t at = 25;
    return bytes.size() > at ? bytes[at] : -1;
}
