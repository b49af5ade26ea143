// Skin pictures as the forms draw them on every paint: a stretchable frame with one-pixel
// edges and centre (filled with their colour, not tiled), a tiled frame with a wide border,
// and a frame with a grey mask, which takes the per-pixel blend. The pictures are decoded once,
// before timing.
//
// And the look-up of pictures in a skin archive of many stored members, as a skin load makes
// them: walking the archive from its start for a name, against finding it in the index of one
// archive kept open; and loading every picture of the archive with its mask through one loader.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/zip/zip_file.h"
#include "platform/image/png_encoder.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/image_loader.h"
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

// A 4 by 4 24-bit BMP of one colour.
std::string bmp_of(std::uint8_t shade)
{
    std::string out = "BM";
    auto u16 = [&out](std::uint32_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(54 + 48);
    u32(0);
    u32(54);
    u32(40);
    u32(4);
    u32(4);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    out.append(48, char(shade));
    return out;
}

// A skin archive of `count` stored pictures "p<i>.bmp", every other one with an "_1" mask.
struct SkinArchive {
    explicit SkinArchive(int count)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            add(bytes, "p" + std::to_string(i) + ".bmp", bmp_of(std::uint8_t(i)));
            if (i % 2 == 0)
                add(bytes, "p" + std::to_string(i) + "_1.bmp", bmp_of(0xFF));
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    ~SkinArchive() { std::remove(path.c_str()); }

    static void add(std::string& out, const std::string& name, const std::string& data)
    {
        auto u16 = [&out](std::uint32_t v) {
            out += char(v & 0xFF);
            out += char((v >> 8) & 0xFF);
        };
        auto u32 = [&](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        u32(0x04034b50);
        u16(20);
        u16(0);
        u16(0); // stored
        u16(0);
        u16(0x21);
        u32(std::uint32_t(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
        u32(std::uint32_t(data.size()));
        u32(std::uint32_t(data.size()));
        u16(std::uint32_t(name.size()));
        u16(0);
        out += name;
        out += data;
    }
    std::u16string wide() const { return std::filesystem::path(path).u16string(); }

    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("marvento-skin-archive-bench-" + std::to_string(getpid()) + ".zip");
};

std::u16string picture_name(int index)
{
    return u"p" + std::filesystem::path(std::to_string(index)).u16string();
}

// One look-up as a fresh walk from the archive's start, as each look-up of a name was made
// before the archive was kept open with its index.
void BM_SkinMemberWalk(benchmark::State& state)
{
    const int count = int(state.range(0));
    const SkinArchive archive(count);
    int next = 0;
    for (auto _ : state) {
        fundo::ZipFile zip(archive.wide());
        benchmark::DoNotOptimize(zip.open_entry(picture_name(next) + u".bmp"));
        next = (next + 7) % count;
    }
}
BENCHMARK(BM_SkinMemberWalk)->Arg(50)->Arg(300);

void BM_SkinMemberIndexed(benchmark::State& state)
{
    const int count = int(state.range(0));
    const SkinArchive archive(count);
    fundo::ZipFile zip(archive.wide());
    zip.open_entry(u""); // the index is built before timing
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zip.open_entry(picture_name(next) + u".bmp"));
        next = (next + 7) % count;
    }
}
BENCHMARK(BM_SkinMemberIndexed)->Arg(50)->Arg(300);

// Every picture of the archive with its mask decoded into bitmaps, as a skin load does.
void BM_SkinPicturesThroughOneArchive(benchmark::State& state)
{
    const int count = int(state.range(0));
    const SkinArchive archive(count);
    for (auto _ : state) {
        vestro::ImageLoader images(archive.wide());
        std::vector<vestro::Picture> pictures;
        for (int i = 0; i < count; ++i)
            pictures.emplace_back(images, picture_name(i), false, 1);
        benchmark::DoNotOptimize(pictures.back().get_bitmap()->mask());
    }
}
BENCHMARK(BM_SkinPicturesThroughOneArchive)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

// The same with every picture opening the archive by its path.
void BM_SkinPicturesEachOpeningTheArchive(benchmark::State& state)
{
    const int count = int(state.range(0));
    const SkinArchive archive(count);
    for (auto _ : state) {
        std::vector<vestro::Picture> pictures;
        for (int i = 0; i < count; ++i)
            pictures.emplace_back(archive.wide(), picture_name(i), false, 1);
        benchmark::DoNotOptimize(pictures.back().get_bitmap()->mask());
    }
}
BENCHMARK(BM_SkinPicturesEachOpeningTheArchive)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
