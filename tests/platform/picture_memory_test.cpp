// The picture decoders on small files whose headers claim far more than they hold (found by
// fuzzing, kept in tests/data/pictures): each is refused without taking memory the data does not
// justify. While a decoder runs, every allocation of the process passes a meter: under
// AddressSanitizer its allocator hook, otherwise this program's own malloc over the C library's.

#include "platform/image/bmp_decoder.h"
#include "platform/image/gif_decoder.h"
#include "platform/image/jpeg_decoder.h"
#include "platform/image/png_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define METER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define METER_ASAN 1
#endif
#endif

namespace {

std::atomic<bool> metering{false};
std::atomic<std::size_t> requested{0};
std::atomic<std::size_t> largest{0};

void note_allocation(std::size_t size)
{
    if (!metering.load(std::memory_order_relaxed))
        return;
    requested.fetch_add(size, std::memory_order_relaxed);
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

} // namespace

#ifdef METER_ASAN
#include <sanitizer/allocator_interface.h>

namespace {

void on_malloc(const volatile void*, std::size_t size)
{
    note_allocation(size);
}

void on_free(const volatile void*)
{}

const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);

} // namespace
#else
// The C library's allocator under its own names; memory from it is freed by the usual free.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept
{
    note_allocation(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    note_allocation(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept
{
    note_allocation(size);
    return __libc_realloc(block, size);
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::DecodedImage;
using platform::ImageSource;

Bytes fixture(const std::string& name)
{
    std::ifstream file(std::string(MARVENTO_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Allocations {
    std::size_t requested = 0; // bytes asked for in all, whatever was freed again
    std::size_t largest = 0;   // the largest single request
};

Allocations metered(const std::function<void()>& work)
{
    requested = 0;
    largest = 0;
    metering = true;
    work();
    metering = false;
    return {requested.load(), largest.load()};
}

// A source of unknown length handing out the bytes in small pieces, as a stream would.
ImageSource streamed(const Bytes& bytes, std::size_t& offset)
{
    return ImageSource([&bytes, &offset](void* buffer, std::int32_t count) {
        const std::size_t piece =
            std::min<std::size_t>({std::size_t(count), 13, bytes.size() - offset});
        std::copy_n(bytes.begin() + std::ptrdiff_t(offset), piece,
                    static_cast<std::uint8_t*>(buffer));
        offset += piece;
        return std::int32_t(piece);
    });
}

using Decoder = DecodedImage (*)(ImageSource&);

// Far below what the headers claim (from 16 MB to 1.6 GB) and far above what the decoders
// need for such files (the libraries' own tables and buffers, some hundred kilobytes).
constexpr std::size_t allowed_bytes = 4u << 20;

void expect_refused_within_bounds(const Bytes& bytes, Decoder decoder)
{
    for (const bool known_length : {true, false}) {
        SCOPED_TRACE(known_length ? "known length" : "streamed");
        DecodedImage image;
        const Allocations used = metered([&] {
            std::size_t offset = 0;
            ImageSource source = known_length ? ImageSource(bytes) : streamed(bytes, offset);
            image = decoder(source);
        });
        EXPECT_FALSE(image.ok());
        EXPECT_NE(image.error, "");
        EXPECT_LT(used.largest, allowed_bytes);
        EXPECT_LT(used.requested, allowed_bytes);
    }
}

void put16(Bytes& bytes, std::size_t at, std::uint32_t value, bool big_endian)
{
    bytes[at + (big_endian ? 1 : 0)] = std::uint8_t(value);
    bytes[at + (big_endian ? 0 : 1)] = std::uint8_t(value >> 8);
}

void put32_big(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

TEST(PictureMemory, MeterSeesTheDecodersAllocations)
{
#ifdef METER_ASAN
    ASSERT_EQ(hooks_installed, 1);
#endif
    const Bytes bytes = fixture("rgb.png");
    const Allocations used = metered([&] { EXPECT_TRUE(platform::decode_png(bytes).ok()); });
    EXPECT_GT(used.requested, 4u * 3u * 4u);
}

TEST(PictureMemory, FuzzFindingsAreRefusedWithinBounds)
{
    struct Case {
        const char* file;
        Decoder decoder;
    };
    const Case cases[] = {
        {"png-huge-chunk.png", platform::decode_png},   // a text chunk of 1.6 GB
        {"bmp-rows-missing.bmp", platform::decode_bmp}, // 8703 x 3837 pixels in 155 bytes
        {"gif-small-data.gif", platform::decode_gif},   // 1089 x 2304 pixels in 93 bytes
        {"jpeg-small-data.jpg", platform::decode_jpeg}, // 9777 x 4352 CMYK pixels in 210 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        expect_refused_within_bounds(fixture(c.file), c.decoder);
    }
}

// The same files with their sides cut to within the picture caps: what is refused now is
// the missing data, not the size.
TEST(PictureMemory, PicturesWithinTheCapsAreRefusedForTheDataTheyLack)
{
    Bytes bmp = fixture("bmp-rows-missing.bmp");
    put16(bmp, 22, 400, false); // height 400 bottom-up: 3.5 M pixels
    put16(bmp, 24, 0, false);
    SCOPED_TRACE("bmp");
    expect_refused_within_bounds(bmp, platform::decode_bmp);

    Bytes jpeg = fixture("jpeg-small-data.jpg");
    put16(jpeg, 0x98, 400, true); // 9777 x 400: 3.9 M pixels
    SCOPED_TRACE("jpeg");
    expect_refused_within_bounds(jpeg, platform::decode_jpeg);

    Bytes png = fixture("rgb.png");
    put32_big(png, 16, 2048);
    put32_big(png, 20, 2048);
    put32_big(png, 29, std::uint32_t(crc32(0, png.data() + 12, 17)));
    SCOPED_TRACE("png");
    expect_refused_within_bounds(png, platform::decode_png);
}

// A PNG chunk of the type with `size` bytes of text and its CRC, placed after the IHDR.
Bytes png_with_chunk(const char* type, std::size_t size)
{
    Bytes bytes = fixture("rgb.png");
    Bytes chunk(12 + size, 'x');
    put32_big(chunk, 0, std::uint32_t(size));
    std::copy_n(type, 4, chunk.begin() + 4);
    chunk[8 + 4] = 0; // the keyword ends
    put32_big(chunk, 8 + size, std::uint32_t(crc32(0, chunk.data() + 4, uInt(4 + size))));
    bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());
    return bytes;
}

// A GIF comment extension of `size` bytes in sub-blocks, after the global colour table.
Bytes gif_with_comment(std::size_t size)
{
    Bytes bytes = fixture("transparent.gif");
    const std::size_t table = (bytes[10] & 0x80) != 0 ? 3u << ((bytes[10] & 7) + 1) : 0;
    Bytes extension = {0x21, 0xFE};
    for (std::size_t left = size; left > 0;) {
        const std::size_t block = std::min<std::size_t>(left, 255);
        extension.push_back(std::uint8_t(block));
        extension.insert(extension.end(), block, 'x');
        left -= block;
    }
    extension.push_back(0);
    bytes.insert(bytes.begin() + std::ptrdiff_t(13 + table), extension.begin(), extension.end());
    return bytes;
}

// JPEG comment markers holding `size` bytes in all, after the start of the image.
Bytes jpeg_with_comments(std::size_t size)
{
    Bytes bytes = fixture("solid.jpg");
    Bytes markers;
    for (std::size_t left = size; left > 0;) {
        const std::size_t length = std::min<std::size_t>(left, 65533);
        markers.insert(markers.end(),
                       {0xFF, 0xFE, std::uint8_t((length + 2) >> 8), std::uint8_t(length + 2)});
        markers.insert(markers.end(), length, 'x');
        left -= length;
    }
    bytes.insert(bytes.begin() + 2, markers.begin(), markers.end());
    return bytes;
}

// Beyond the 1 MB that a chunk may hold, so these are skipped whatever their size.
TEST(PictureMemory, UndrawnChunksAndExtensionsAreSkippedUnkept)
{
    constexpr std::size_t size = 1536 * 1024;
    struct Case {
        const char* what;
        Bytes plain;
        Bytes padded;
        Decoder decoder;
    };
    const Case cases[] = {
        {"png text", fixture("rgb.png"), png_with_chunk("tEXt", size), platform::decode_png},
        {"png compressed text", fixture("rgb.png"), png_with_chunk("zTXt", size),
         platform::decode_png},
        {"png profile", fixture("rgb.png"), png_with_chunk("iCCP", size), platform::decode_png},
        {"png unknown chunk", fixture("rgb.png"), png_with_chunk("prVt", size),
         platform::decode_png},
        {"gif comment", fixture("transparent.gif"), gif_with_comment(size), platform::decode_gif},
        {"jpeg comments", fixture("solid.jpg"), jpeg_with_comments(size), platform::decode_jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSource plain_source(c.plain);
        const DecodedImage plain = c.decoder(plain_source);
        DecodedImage padded;
        const Allocations used = metered([&] {
            ImageSource source(c.padded);
            padded = c.decoder(source);
        });
        ASSERT_TRUE(padded.ok()) << padded.error;
        EXPECT_TRUE(padded.surface == plain.surface);
        EXPECT_LT(used.requested, 256u << 10);
    }
}

} // namespace
