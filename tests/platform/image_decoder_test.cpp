// The picture decoders: fixtures made by ImageMagick (tests/data/pictures/make_fixtures.sh),
// BMP files laid out here byte by byte, and damaged or lying data, which must be refused
// without a picture.

#include "platform/image/bmp_decoder.h"
#include "platform/image/gif_decoder.h"
#include "platform/image/image_decoder.h"
#include "platform/image/jpeg_decoder.h"
#include "platform/image/png_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::bgra;
using platform::DecodedImage;
using platform::ImageFormat;
using platform::ImageSource;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole fixture from the pictures folder under MARVENTO_TEST_DATA. If the file won't
// open, only a non-fatal failure is recorded and the returned bytes are empty, so the test goes on
// and the decoders see empty data.
Bytes fixture(const std::string& name)
{
    std::ifstream file(std::string(MARVENTO_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Wraps the whole buffer in an ImageSource and hands it to decode_image. The defaults are format
// unknown, so the content is sniffed, and depth 0, which keeps alpha the way depth 32 does (see
// the depth test at the end).
DecodedImage decode(const Bytes& bytes, ImageFormat format = ImageFormat::unknown, int depth = 0)
{
    ImageSource source(bytes);
    return platform::decode_image(source, format, depth);
}

// The pixels of the 4x3 fixture picture, rows top to bottom.
const std::uint32_t colors[3][4] = {
    {bgra(255, 0, 0, 255), bgra(0, 255, 0, 255), bgra(0, 0, 255, 255), bgra(255, 255, 255, 255)},
    {bgra(0, 0, 0, 255), bgra(10, 20, 30, 255), bgra(200, 100, 50, 255), bgra(128, 128, 128, 255)},
    {bgra(40, 2, 3, 255), bgra(250, 240, 230, 255), bgra(60, 70, 80, 255), bgra(255, 255, 0, 255)},
};

// The ASSERTs on the sides return only from this helper, so a wrong size skips the pixel loop
// while the calling test goes on. alpha_mask keeps only the bits to compare; 0x00FFFFFF is passed
// where alpha varies, so only colour is checked.
void expect_colors(const platform::Surface& surface, std::uint32_t alpha_mask = 0xFFFFFFFFu)
{
    ASSERT_EQ(surface.width(), 4);
    ASSERT_EQ(surface.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.pixel(x, y) & alpha_mask, colors[y][x] & alpha_mask) << x << "," << y;
}

// Two PNG and two BMP encodings of the same 4x3 picture must give exactly the colors table. An
// empty error string marks success.
TEST(ImageDecoder, FixturesOfTheColourPictureDecodeExactly)
{
    for (const char* name : {"rgb.png", "palette.png", "rgb24.bmp", "palette8.bmp"}) {
        SCOPED_TRACE(name);
        const DecodedImage image = decode(fixture(name));
        EXPECT_EQ(image.error, "");
        expect_colors(image.surface);
    }
}

// Colour bits are compared first with alpha masked out, then three sample alphas: 255, 128 and 0.
// At depth 24 every pixel must match the table in full, alpha included, so each alpha has become
// 255.
TEST(ImageDecoder, PngAlphaIsCarriedAndDepth24DropsIt)
{
    const Bytes bytes = fixture("rgba.png");
    const DecodedImage image = decode(bytes);
    expect_colors(image.surface, 0x00FFFFFFu);
    EXPECT_EQ(platform::alpha_of(image.surface.pixel(0, 2)), 255);
    EXPECT_EQ(platform::alpha_of(image.surface.pixel(1, 1)), 128);
    EXPECT_EQ(platform::alpha_of(image.surface.pixel(3, 2)), 0);
    expect_colors(decode(bytes, ImageFormat::png, 24).surface);
}

// Only the alpha of (3,2), the transparent pixel, is checked. Every other pixel must equal the
// table exactly.
TEST(ImageDecoder, GifTransparencyIndexGivesAlphaZero)
{
    const DecodedImage image = decode(fixture("transparent.gif"));
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_EQ(platform::alpha_of(image.surface.pixel(3, 2)), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (x != 3 || y != 2) {
                EXPECT_EQ(image.surface.pixel(x, y), colors[y][x]) << x << "," << y;
            }
}

// Red rises strictly down column 0 of the 3x10 reference, so a row put in the wrong place breaks
// the chain. The 16-bit grey PNG and the interlaced GIF must then match it pixel for pixel, so
// 16-bit samples must reduce to the same 8-bit values.
TEST(ImageDecoder, InterlacedAndSixteenBitRowsComeOutInOrder)
{
    const DecodedImage reference = decode(fixture("interlaced.png"));
    ASSERT_TRUE(reference.ok()) << reference.error;
    ASSERT_EQ(reference.surface.width(), 3);
    ASSERT_EQ(reference.surface.height(), 10);
    for (int y = 1; y < 10; ++y)
        EXPECT_GT(platform::red_of(reference.surface.pixel(0, y)),
                  platform::red_of(reference.surface.pixel(0, y - 1)));
    for (const char* name : {"grey16.png", "interlaced.gif"}) {
        SCOPED_TRACE(name);
        const DecodedImage image = decode(fixture(name));
        EXPECT_TRUE(image.surface == reference.surface) << image.error;
    }
}

// PNG interlacing places pixels in 8x8 blocks; 13x11 leaves partial blocks on the right and bottom
// edges. Every pixel gets its own formula value, e.g. (2,3) is red 38, green 69, blue (14 + 39) %
// 256 = 53. A pass that writes to the wrong place therefore shows up. The ASSERT stops at the
// first wrong pixel.
TEST(ImageDecoder, EveryInterlacePassPutsItsPixelsInPlace)
{
    const DecodedImage plain = decode(fixture("grid.png"));
    const DecodedImage interlaced = decode(fixture("grid-interlaced.png"));
    ASSERT_TRUE(interlaced.ok()) << interlaced.error;
    ASSERT_EQ(plain.surface.width(), 13);
    ASSERT_EQ(plain.surface.height(), 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(plain.surface.pixel(x, y), bgra(std::uint8_t(x * 19), std::uint8_t(y * 23),
                                                      std::uint8_t((x * 7 + y * 13) % 256), 255))
                << x << "," << y;
    EXPECT_TRUE(interlaced.surface == plain.surface);
}

// JPEG is lossy, so each channel may be off by up to 6. Alpha must be exactly 255 for every
// variant, CMYK and grey included.
TEST(ImageDecoder, JpegVariantsDecodeCloseToTheirColour)
{
    struct Case {
        const char* name;
        int red, green, blue;
    };
    for (const Case& c : {Case{"solid.jpg", 200, 100, 50}, Case{"progressive.jpg", 200, 100, 50},
                          Case{"cmyk.jpg", 200, 100, 50}, Case{"grey.jpg", 90, 90, 90}}) {
        SCOPED_TRACE(c.name);
        const DecodedImage image = decode(fixture(c.name));
        ASSERT_TRUE(image.ok()) << image.error;
        EXPECT_EQ(image.surface.width(), 16);
        EXPECT_EQ(image.surface.height(), 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const std::uint32_t p = image.surface.pixel(x, y);
                EXPECT_NEAR(platform::red_of(p), c.red, 6);
                EXPECT_NEAR(platform::green_of(p), c.green, 6);
                EXPECT_NEAR(platform::blue_of(p), c.blue, 6);
                EXPECT_EQ(platform::alpha_of(p), 255);
            }
    }
}

// Every fixture file. The streaming and cut-short tests run over all of them.
const char* const all_fixtures[] = {
    "rgb.png",         "rgba.png",       "palette.png",  "grey16.png",      "interlaced.png",
    "transparent.gif", "interlaced.gif", "solid.jpg",    "progressive.jpg", "cmyk.jpg",
    "grey.jpg",        "rgb24.bmp",      "palette8.bmp", "grid.png",        "grid-interlaced.png"};

// The callback copies at most 7 bytes per call and says nothing of the total size, so every
// decoder must carry its state across reads. Example: a 20-byte file read with count 4096 yields
// 7, 7, 6, then 0. The result must equal the whole-buffer decode.
TEST(ImageDecoder, StreamingInSmallPiecesGivesTheSamePicture)
{
    for (const char* name : all_fixtures) {
        SCOPED_TRACE(name);
        const Bytes bytes = fixture(name);
        std::size_t offset = 0;
        ImageSource source(
            [&](void* buffer, std::int32_t count) {
                const std::size_t n =
                    std::min<std::size_t>({std::size_t(count), 7, bytes.size() - offset});
                std::copy_n(bytes.begin() + std::ptrdiff_t(offset), n,
                            static_cast<std::uint8_t*>(buffer));
                offset += n;
                return std::int32_t(n);
            },
            ImageSource::unknown_size);
        const DecodedImage streamed = platform::decode_image(source, ImageFormat::unknown, 0);
        ASSERT_TRUE(streamed.ok()) << streamed.error;
        EXPECT_TRUE(streamed.surface == decode(bytes).surface);
    }
}

// Each file is cut at 0, 1, 8 and half its length. Only PNG and BMP are also cut one byte short.
// Every cut must fail with an empty surface and a non-empty error.
TEST(ImageDecoder, DataCutShortIsRefused)
{
    for (const char* name : all_fixtures) {
        const Bytes bytes = fixture(name);
        std::vector<std::size_t> cuts = {0, 1, 8, bytes.size() / 2};
        if (std::string(name).ends_with(".png") || std::string(name).ends_with(".bmp"))
            cuts.push_back(bytes.size() - 1);
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            const DecodedImage image =
                decode(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
            EXPECT_FALSE(image.ok());
            EXPECT_TRUE(image.surface.empty());
            EXPECT_NE(image.error, "");
        }
    }
}

// The first read hands over up to 40 bytes and every later read returns -1. The decode must fail,
// and the source must remember the failure in failed().
TEST(ImageDecoder, AReadErrorOfTheCallbackIsRefused)
{
    const Bytes bytes = fixture("rgb.png");
    bool first = true;
    ImageSource source([&](void* buffer, std::int32_t count) {
        if (!first)
            return -1;
        first = false;
        const std::size_t n = std::min<std::size_t>(std::size_t(count), 40);
        std::copy_n(bytes.begin(), n, static_cast<std::uint8_t*>(buffer));
        return std::int32_t(n);
    });
    EXPECT_FALSE(platform::decode_png(source).ok());
    EXPECT_TRUE(source.failed());
}

// Little-endian write: 0x11223344 is stored as 44 33 22 11.
void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}
// Big-endian write: 0x11223344 is stored as 11 22 33 44, the order PNG uses.
void put32_big(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}
// Writes only the low 16 bits, little-endian: 10001 = 0x2711 is stored as 11 27.
void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}
// Writes the low 16 bits high byte first, the order JPEG marker fields use.
void put16_big(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = std::uint8_t(value >> 8);
    bytes[at + 1] = std::uint8_t(value);
}

// The PNG's IHDR with a new width and its CRC made right again.
Bytes png_with_width(std::uint32_t width)
{
    Bytes bytes = fixture("rgb.png");
    // After the 8-byte PNG signature, IHDR holds its length at 8, its type at 12, width at 16 and
    // height at 20. Its CRC at 29 covers the 4 type bytes plus the 13 data bytes, 17 in all.
    // Without the new CRC the decoder would refuse the chunk for its checksum, not for its width.
    put32_big(bytes, 16, width);
    put32_big(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

// The byte offset of the first JPEG frame header (SOF0, SOF2 ...).
std::size_t jpeg_frame_header(const Bytes& bytes)
{
    // The scan starts past the FF D8 start marker. i + 9 < size keeps the frame fields in range:
    // length at i+2, precision at i+4, height at i+5 and width at i+7. If no marker is found, 0 is
    // returned after a failure, and callers then write into the file's first bytes.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2))
            return i;
    ADD_FAILURE() << "no frame header";
    return 0;
}

TEST(ImageDecoder, SidesBeyondTheCapAreRefused)
{
    // Width 4 is the fixture's own, so this shows the rewrite and CRC leave a valid file. Only
    // ok() is checked for 10001, so any refusal passes.
    EXPECT_TRUE(decode(png_with_width(4)).ok());
    EXPECT_FALSE(decode(png_with_width(10001)).ok());

    Bytes gif = fixture("transparent.gif");
    // The GIF logical screen width sits at 6, right after the 6-byte signature, little-endian.
    put16(gif, 6, 10001);
    EXPECT_FALSE(decode(gif).ok());

    Bytes jpeg = fixture("solid.jpg");
    const std::size_t frame = jpeg_frame_header(jpeg);
    put16_big(jpeg, frame + 7, 10001);
    EXPECT_FALSE(decode(jpeg).ok());
    // Width goes back to 16, the fixture's own, so the next refusal can only come from the height.
    put16_big(jpeg, frame + 7, 16);
    put16_big(jpeg, frame + 5, 10001);
    EXPECT_FALSE(decode(jpeg).ok());
}

// The PNG's IHDR with new sides and its CRC made right again.
Bytes png_with_sides(std::uint32_t width, std::uint32_t height)
{
    // png_with_width already fixed the CRC, but the height change breaks it again, so it is
    // computed a second time.
    Bytes bytes = png_with_width(width);
    put32_big(bytes, 20, height);
    put32_big(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

Bytes gif_with_screen(std::uint32_t width, std::uint32_t height)
{
    Bytes bytes = fixture("transparent.gif");
    put16(bytes, 6, width);
    put16(bytes, 8, height);
    return bytes;
}

// Height is written before width, matching their order in the frame header.
Bytes jpeg_with_sides(std::uint32_t width, std::uint32_t height)
{
    Bytes bytes = fixture("solid.jpg");
    const std::size_t frame = jpeg_frame_header(bytes);
    put16_big(bytes, frame + 5, height);
    put16_big(bytes, frame + 7, width);
    return bytes;
}

// A BMP file laid out field by field.
struct BmpSpec {
    std::uint32_t header_size = 40;
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colors_used = 0;
    std::vector<std::uint32_t> palette = {}; // 0x00RRGGBB
    std::vector<std::uint32_t> masks = {};   // after a 40-byte header, or inside a larger one
    Bytes pixels = {};                       // rows as stored
    std::int64_t pixel_offset = -1;          // -1: right after the table
};

// Layout: the 14-byte file header, the info header, masks when the header is exactly 40 bytes, the
// colour table, zero padding up to pixel_offset, then pixels. Example: the default spec gives 14 +
// 40 = 54 bytes before the pixels, so the pixel offset is 54.
Bytes make_bmp(const BmpSpec& spec)
{
    // Any size other than 12 gets at least 40 bytes of room, so the "unknown size" case of 20
    // declares 20 but carries 40.
    Bytes bytes(14 + (spec.header_size == 12 ? 12 : std::max<std::uint32_t>(spec.header_size, 40)),
                0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 14, spec.header_size);
    if (spec.header_size == 12) {
        // The core header has 16-bit width and height, then planes = 1 and the bit count, at 18 to
        // 25.
        put16(bytes, 18, std::uint32_t(spec.width));
        put16(bytes, 20, std::uint32_t(spec.height));
        put16(bytes, 22, 1);
        put16(bytes, 24, spec.bits);
    } else {
        // The 40-byte layout: signed 32-bit sides at 18 and 22, planes at 26, bits at 28,
        // compression at 30, colour count at 46.
        put32(bytes, 18, std::uint32_t(spec.width));
        put32(bytes, 22, std::uint32_t(spec.height));
        put16(bytes, 26, 1);
        put16(bytes, 28, spec.bits);
        put32(bytes, 30, spec.compression);
        put32(bytes, 46, spec.colors_used);
        // Larger headers carry the masks inside, from offset 54. With 108 bytes that puts red at
        // 54, green at 58, blue at 62 and alpha at 66.
        for (std::size_t i = 0; i < spec.masks.size() && spec.header_size > 40; ++i)
            put32(bytes, 54 + 4 * i, spec.masks[i]);
    }
    // Masks follow the header only when it is exactly 40 bytes. For other sizes of 40 or less they
    // are never written.
    if (spec.header_size == 40)
        for (const std::uint32_t mask : spec.masks)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(std::uint8_t(mask >> (8 * i)));
    // Each 0x00RRGGBB entry is stored as B, G, R, plus a zero fourth byte except in the 3-byte
    // core-header table.
    for (const std::uint32_t color : spec.palette) {
        bytes.push_back(std::uint8_t(color));
        bytes.push_back(std::uint8_t(color >> 8));
        bytes.push_back(std::uint8_t(color >> 16));
        if (spec.header_size != 12)
            bytes.push_back(0);
    }
    // An offset smaller than what is already written grows nothing. The header then states 20
    // while the pixels still follow the table, which is the lying-offset case.
    const std::size_t offset =
        spec.pixel_offset < 0 ? bytes.size() : std::size_t(spec.pixel_offset);
    bytes.resize(std::max(bytes.size(), offset), 0);
    put32(bytes, 10, std::uint32_t(offset));
    bytes.insert(bytes.end(), spec.pixels.begin(), spec.pixels.end());
    // The file size field is written last so it covers everything appended.
    put32(bytes, 2, std::uint32_t(bytes.size()));
    return bytes;
}

// A one-bit BMP of the sides with every row present.
Bytes make_bmp_of_sides(std::int32_t width, std::int32_t height)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = 1;
    spec.palette = {0x000000, 0xFFFFFF};
    // One-bit rows are padded to whole 4-byte words: width 2049 gives (2049 + 31) / 32 * 4 = 260
    // bytes, width 4 gives 4. 0x55 alternates the two colours, and abs lets a negative, top-down
    // height still get its full rows.
    const std::size_t stride = (std::size_t(width) + 31) / 32 * 4;
    spec.pixels.assign(stride * std::size_t(std::abs(height)), 0x55);
    return make_bmp(spec);
}

// 2048 x 2048 = 4,194,304 pixels is the cap. 10000 x 420 = 4,200,000 is refused even though
// neither side exceeds 10000. Where the cap is not hit, the PNG and JPEG may still fail on their
// 4x3 or 16x8 data, so only the error text is compared there.
TEST(ImageDecoder, PicturesBeyondFourMegapixelsAreRefusedBeforeTheirData)
{
    // 2048 x 2048 is the largest square; a row or column more is too much, even with every
    // pixel present (the BMP).
    EXPECT_EQ(decode(png_with_sides(2049, 2048)).error, "PNG image too large");
    EXPECT_EQ(decode(png_with_sides(10000, 420)).error, "PNG image too large");
    EXPECT_NE(decode(png_with_sides(2048, 2048)).error, "PNG image too large");
    EXPECT_EQ(decode(gif_with_screen(2048, 2049)).error, "GIF image too large");
    // The GIF screen may be larger than its 4x3 image. Pixel (2047, 2047) lies outside the image
    // and comes out 0.
    const DecodedImage on_screen = decode(gif_with_screen(2048, 2048));
    ASSERT_TRUE(on_screen.ok()) << on_screen.error;
    EXPECT_EQ(on_screen.surface.width(), 2048);
    EXPECT_EQ(on_screen.surface.pixel(2047, 2047), 0u);
    EXPECT_EQ(decode(jpeg_with_sides(2049, 2048)).error, "JPEG image too large");
    EXPECT_NE(decode(jpeg_with_sides(2048, 2048)).error, "JPEG image too large");
    EXPECT_EQ(decode(make_bmp_of_sides(2049, -2048)).error, "BMP image too large");
    // 4 x 1048577 = 4,194,308 exceeds the cap by 4 pixels, and the file carries every row.
    EXPECT_EQ(decode(make_bmp_of_sides(4, 1048577)).error, "BMP image too large");
    EXPECT_TRUE(decode(make_bmp_of_sides(2048, -2048)).ok());
}

constexpr std::uint32_t red = bgra(255, 0, 0, 255);
constexpr std::uint32_t green = bgra(0, 255, 0, 255);
constexpr std::uint32_t blue = bgra(0, 0, 255, 255);
constexpr std::uint32_t white = bgra(255, 255, 255, 255);
constexpr std::uint32_t black = bgra(0, 0, 0, 255);

// In each case the stored layout must give top red, green and bottom blue, white. Rows are padded
// to 4 bytes and stored bottom-up unless the height is negative. The 1-bit table has only red and
// blue: its stored bottom row 0x80 gives bits 1, 0, so blue, red, and its top row 0x40 gives red,
// blue.
TEST(BmpDecoder, EveryLayoutGivesTheSameTwoByTwoPicture)
{
    // Top row red, green; bottom row blue, white (rows stored bottom-up unless noted).
    struct Case {
        const char* what;
        BmpSpec spec;
        std::uint32_t top_right = green;
    };
    const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::vector<std::uint32_t> palette16 = palette;
    palette16.resize(16);
    // The 16-bit values read little-endian: 0x001F is pure blue and 0x7FFF white in 5-5-5, so
    // 5-bit 31 must widen to 255. In 24-bit rows the bytes run B, G, R, and 255, 0, 0 is blue.
    const Case cases[] = {
        {"1-bit",
         {.width = 2,
          .bits = 1,
          .palette = {0xFF0000, 0x0000FF},
          .pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0}},
         blue},
        {"4-bit",
         {.bits = 4,
          .colors_used = 4,
          .palette = palette,
          .pixels = {0x23, 0, 0, 0, 0x01, 0, 0, 0}}},
        {"8-bit, table of 4 of 256",
         {.bits = 8, .colors_used = 4, .palette = palette, .pixels = {2, 3, 0, 0, 0, 1, 0, 0}}},
        {"16-bit 5-5-5", {.bits = 16, .pixels = {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}}},
        {"16-bit 5-6-5 fields",
         {.bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}}},
        {"24-bit", {.pixels = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}}},
        {"24-bit top-down",
         {.height = -2, .pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}}},
        {"32-bit, fourth byte ignored",
         {.bits = 32, .pixels = {255, 0, 0, 7, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 9}}},
        {"core header",
         {.header_size = 12,
          .bits = 4,
          .palette = palette16,
          .pixels = {0x23, 0, 0, 0, 0x01, 0, 0, 0}}},
        {"gap before the pixels",
         {.pixels = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0},
          .pixel_offset = 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage image = platform::decode_bmp(make_bmp(c.spec));
        ASSERT_TRUE(image.ok()) << image.error;
        ASSERT_EQ(image.surface.width(), 2);
        ASSERT_EQ(image.surface.height(), 2);
        EXPECT_EQ(image.surface.pixel(0, 0), red);
        EXPECT_EQ(image.surface.pixel(1, 0), c.top_right);
        EXPECT_EQ(image.surface.pixel(0, 1), blue);
        EXPECT_EQ(image.surface.pixel(1, 1), c.top_right == blue ? red : white);
        // The reported bit depth must be the one stored in the header.
        EXPECT_EQ(image.bits_per_pixel, c.spec.bits);
    }
}

TEST(BmpDecoder, AlphaMaskOfALargerHeaderIsHonoured)
{
    // The bytes 30, 20, 10, 128 form 0x800A141E. Blue's mask picks 30, green's 20, red's 10 and
    // alpha's 128, which is what the bgra(10, 20, 30, 128) expectation checks.
    const BmpSpec spec{.header_size = 108,
                       .width = 1,
                       .height = 1,
                       .bits = 32,
                       .compression = 3,
                       .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                       .pixels = {30, 20, 10, 128}};
    EXPECT_EQ(platform::decode_bmp(make_bmp(spec)).surface.pixel(0, 0), bgra(10, 20, 30, 128));
}

TEST(BmpDecoder, ColourIndexBeyondTheTableIsBlack)
{
    // Index 200 lies beyond the 2-entry table and must come out opaque black rather than fail. Two
    // index bytes plus 2 padding bytes make the 4-byte row.
    const BmpSpec spec{.width = 2,
                       .height = 1,
                       .bits = 8,
                       .colors_used = 2,
                       .palette = {0xFF0000, 0x00FF00},
                       .pixels = {1, 200, 0, 0}};
    const DecodedImage image = platform::decode_bmp(make_bmp(spec));
    EXPECT_EQ(image.surface.pixel(0, 0), green);
    EXPECT_EQ(image.surface.pixel(1, 0), black);
}

TEST(BmpDecoder, LyingHeadersAreRefused)
{
    // 16 bytes is what the default 2x2 24-bit picture needs (two rows of 6 bytes padded to 8), so
    // the cases that keep it fail on their header alone.
    const Bytes pixels(16, 0);
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    const Case cases[] = {
        {"width 0", {.width = 0, .pixels = pixels}},
        {"height 0", {.height = 0, .pixels = pixels}},
        {"negative width", {.width = -2, .pixels = pixels}},
        {"width beyond the cap", {.width = 10001, .height = 1, .pixels = pixels}},
        {"height beyond the cap", {.width = 1, .height = -10001, .pixels = pixels}},
        {"bit count 2", {.bits = 2, .pixels = pixels}},
        {"run-length compression", {.bits = 8, .compression = 1, .palette = {0}, .pixels = pixels}},
        {"bit fields at 24 bits", {.compression = 3, .masks = {1, 2, 4}, .pixels = pixels}},
        {"table larger than the bit count",
         {.bits = 1, .colors_used = 3, .palette = {0, 0, 0}, .pixels = pixels}},
        {"pixel offset inside the headers", {.pixels = pixels, .pixel_offset = 20}},
        {"pixels fewer than the rows need", {.pixels = Bytes(15, 0)}},
        {"header of unknown size", {.header_size = 20, .pixels = pixels}},
        {"10000 x 10000 in a few bytes", {.width = 10000, .height = 10000, .pixels = pixels}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage image = platform::decode_bmp(make_bmp(c.spec));
        EXPECT_FALSE(image.ok());
        EXPECT_NE(image.error, "");
    }
    // A valid file whose second signature byte is changed from 'M' to 'A'.
    Bytes bytes = make_bmp({.pixels = pixels});
    bytes[1] = 'A';
    EXPECT_FALSE(platform::decode_bmp(bytes).ok());
}

TEST(BmpDecoder, UnknownLengthStillStopsAtTheEndOfTheData)
{
    // 2000 x 2000 = 4,000,000 stays under the pixel cap, but its 2000 rows of 6000 bytes are far
    // more than the 64 given. The source is built without a size, so the refusal must come from
    // the reads running dry, with 0 returned at the end.
    const Bytes bytes = make_bmp({.width = 2000, .height = 2000, .pixels = Bytes(64, 0)});
    std::size_t offset = 0;
    ImageSource source([&](void* buffer, std::int32_t count) {
        const std::size_t n = std::min<std::size_t>(std::size_t(count), bytes.size() - offset);
        std::copy_n(bytes.begin() + std::ptrdiff_t(offset), n, static_cast<std::uint8_t*>(buffer));
        offset += n;
        return std::int32_t(n);
    });
    const DecodedImage image = platform::decode_bmp(source);
    EXPECT_FALSE(image.ok());
    EXPECT_EQ(image.error, "BMP pixel data cut short");
}

TEST(ImageDecoder, FormatsAreSniffedOrTakenFromTheExtension)
{
    struct Case {
        Bytes head;
        ImageFormat format;
    };
    // Signatures: PNG's 8 bytes, GIF87a or GIF89a only, JPEG's FF D8 FF, and "BM" alone is enough.
    // A lone 'B' and empty input are unknown.
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ImageFormat::png},
        {{'G', 'I', 'F', '8', '7', 'a'}, ImageFormat::gif},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::gif},
        {{'G', 'I', 'F', '8', '8', 'a'}, ImageFormat::unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::jpeg},
        {{'B', 'M'}, ImageFormat::bmp},
        {{'B'}, ImageFormat::unknown},
        {{}, ImageFormat::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::sniff_image_format(c.head), c.format);
    // Extensions are given without a dot and match regardless of case. An unlisted or empty
    // extension is unknown.
    EXPECT_EQ(platform::image_format_of_extension(u"PNG"), ImageFormat::png);
    EXPECT_EQ(platform::image_format_of_extension(u"Jpeg"), ImageFormat::jpeg);
    EXPECT_EQ(platform::image_format_of_extension(u"jpg"), ImageFormat::jpeg);
    EXPECT_EQ(platform::image_format_of_extension(u"gif"), ImageFormat::gif);
    EXPECT_EQ(platform::image_format_of_extension(u"bmp"), ImageFormat::bmp);
    EXPECT_EQ(platform::image_format_of_extension(u"tiff"), ImageFormat::unknown);
    EXPECT_EQ(platform::image_format_of_extension(u""), ImageFormat::unknown);
}

TEST(ImageDecoder, ContentDecidesOverTheExpectedFormat)
{
    // PNG bytes labelled as GIF still decode as PNG.
    expect_colors(decode(fixture("rgb.png"), ImageFormat::gif).surface);
    const DecodedImage unknown = decode(Bytes{'n', 'o', 'p', 'e'}, ImageFormat::unknown);
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error, "unknown picture format");
    // The same bytes labelled BMP are still refused; only ok() is checked here.
    EXPECT_FALSE(decode(Bytes{'n', 'o', 'p', 'e'}, ImageFormat::bmp).ok());
}

TEST(ImageDecoder, OnlyScreenAnd24BitDepthsAreServed)
{
    const Bytes bytes = fixture("rgba.png");
    // Depths 0 and 32 keep the transparent pixel's alpha of 0, depth 24 makes it 255, and every
    // other depth, including -1, is refused.
    EXPECT_EQ(platform::alpha_of(decode(bytes, ImageFormat::png, 0).surface.pixel(3, 2)), 0);
    EXPECT_EQ(platform::alpha_of(decode(bytes, ImageFormat::png, 32).surface.pixel(3, 2)), 0);
    EXPECT_EQ(platform::alpha_of(decode(bytes, ImageFormat::png, 24).surface.pixel(3, 2)), 255);
    for (const int depth : {1, 8, 16, -1})
        EXPECT_FALSE(decode(bytes, ImageFormat::png, depth).ok()) << depth;
}

} // namespace
