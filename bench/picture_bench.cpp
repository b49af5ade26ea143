// Skin pictures as the forms draw them on every paint: a stretchable frame with one-pixel
// edges and centre (filled with their colour, not tiled), a tiled frame with a wide border,
// and a frame with a grey mask, which takes the per-pixel blend. The pictures are decoded once,
// before timing.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/png_encoder.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/picture.h"

namespace {

// A folder with a skin file beside its pictures, for the length of one benchmark.
struct SkinFolder {
    SkinFolder()
    {
        std::filesystem::create_directories(path);
        std::FILE* skin = std::fopen((path / "bench.skin").c_str(), "wb");
        if (skin != nullptr)
            std::fclose(skin);
    }
    ~SkinFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void write(const std::string& name, int width, int height, std::uint32_t border,
               std::uint32_t centre) const
    {
        platform::Surface surface(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                surface.set_pixel(x, y, (edge ? border : centre) | 0xFF000000u);
            }
        platform::write_png(surface, (path / (name + ".png")).string(), platform::PngChannels::rgb);
    }
    std::u16string skin() const { return (path / "bench.skin").u16string(); }

    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("marvento-picture-bench-" + std::to_string(getpid()));
};

using vestro::Size;

struct Scene {
    explicit Scene(Size size) : surface(size), canvas(surface.create_canvas())
    {
        surface.fill(vestro::Color{255, 255, 255, 255});
    }
    vestro::DibSurface surface;
    vestro::Canvas canvas;
};

void draw_frame(benchmark::State& state, const vestro::Picture& picture, Size size)
{
    Scene scene(size);
    for (auto _ : state)
        picture.draw(scene.canvas, {0, 0}, size);
}

void BM_StretchFrameWithOnePixelStrips(benchmark::State& state)
{
    const SkinFolder folder;
    folder.write("frame", 3, 3, 0x808080, 0x0A141E);
    vestro::Picture picture(folder.skin(), u"frame", true, 1);
    picture.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    draw_frame(state, picture, {240, 320});
}
BENCHMARK(BM_StretchFrameWithOnePixelStrips);

void BM_TiledFrame(benchmark::State& state)
{
    const SkinFolder folder;
    folder.write("frame", 24, 24, 0x808080, 0x0A141E);
    vestro::Picture picture(folder.skin(), u"frame", false, 1);
    picture.set_points({0, 0}, {8, 8}, {16, 16}, {24, 24});
    draw_frame(state, picture, {240, 320});
}
BENCHMARK(BM_TiledFrame);

void BM_GreyMaskedButton(benchmark::State& state)
{
    const SkinFolder folder;
    folder.write("button", 16, 16, 0x808080, 0x0A141E);
    folder.write("button_8", 16, 16, 0x404040, 0xFFFFFF);
    vestro::Picture picture(folder.skin(), u"button", true, 1);
    picture.set_points({0, 0}, {4, 4}, {12, 12}, {16, 16});
    draw_frame(state, picture, {100, 40});
}
BENCHMARK(BM_GreyMaskedButton);

} // namespace
