/*
 * Builds picture files from rows of colours, with the width taken from the first row: bmp_bytes
 * lays out a complete 24-bit BMP in memory, write_bytes stores any bytes, write_bmp joins the two,
 * and write_png fills a surface with opaque pixels for the project's encoder. solid makes uniform
 * rows usable by either writer.
 */
#pragma once

// Picture files for the picture tests, written pixel by pixel: 24-bit BMP files laid out here,
// PNG files through the project's encoder. A picture is given as rows of 0xRRGGBB colours.

#include "platform/gdi/surface.h"
#include "platform/image/png_encoder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using PixelRows = std::vector<std::vector<std::uint32_t>>;

inline std::vector<std::uint8_t> bmp_bytes(const PixelRows& rows)
{
    const auto height = static_cast<std::uint32_t>(rows.size());
    const auto width = static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size());
    // Each BMP row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, so the stride is 16
    // with one zero byte of padding.
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out;
    auto u16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    // The file size: the 14-byte file header and the 40-byte info header make 54, then the padded
    // rows.
    u32(54 + stride * height);
    u32(0);
    u32(54);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    // Compression, image size, both resolutions and both palette counts, all zero for uncompressed
    // 24-bit pixels.
    for (int i = 0; i < 6; ++i)
        u32(0);
    // BMP rows run bottom to top, so the last row goes out first, each colour as blue, green, red.
    for (std::uint32_t y = height; y-- > 0;) {
        for (const std::uint32_t color : rows[y]) {
            out.push_back(static_cast<std::uint8_t>(color));
            out.push_back(static_cast<std::uint8_t>(color >> 8));
            out.push_back(static_cast<std::uint8_t>(color >> 16));
        }
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void write_bmp(const std::filesystem::path& path, const PixelRows& rows)
{
    write_bytes(path, bmp_bytes(rows));
}

inline void write_png(const std::filesystem::path& path, const PixelRows& rows)
{
    // The width comes from rows[0], so rows must not be empty here; alpha is forced opaque before
    // encoding.
    platform::Surface surface(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            surface.set_pixel(static_cast<int>(x), static_cast<int>(y), rows[y][x] | 0xFF000000u);
    platform::write_png(surface, path.string(), platform::PngChannels::rgb);
}

// A picture of one colour.
inline PixelRows solid(int width, int height, std::uint32_t color)
{
    return PixelRows(static_cast<std::size_t>(height),
                     std::vector<std::uint32_t>(static_cast<std::size_t>(width), color));
}
