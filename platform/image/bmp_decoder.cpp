/*
 * Decodes a BMP stream into a Surface in one forward pass: file header, information header, format
 * checks, colour masks, palette, a skip to the pixel offset, then the stored rows. Each stage
 * returns an error message or nullptr, and decode_bmp stops at the first message with an empty
 * surface. BmpHeader carries the parsed fields from stage to stage. It also counts the consumed
 * bytes, so the gap before the pixel data can be skipped without seeking back. Every pixel format
 * becomes 0xAARRGGBB, and bottom-up rows are flipped into top-down order.
 */
#include "platform/image/bmp_decoder.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t file_header_size = 14;
constexpr std::uint32_t core_header_size = 12;
constexpr std::uint32_t info_header_size = 40;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t opaque_black = 0xFF000000u;

// Fields are little-endian.
std::uint32_t u16_at(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t u32_at(const std::uint8_t* p)
{
    return u16_at(p) | u16_at(p + 2) << 16;
}
std::int32_t i32_at(const std::uint8_t* p)
{
    return std::int32_t(u32_at(p));
}

// One channel of a bit-field pixel: its bits scaled to 0..255.
struct Channel {
    std::uint32_t shift = 0;
    std::uint32_t max = 0; // the mask shifted down; 0 when the channel is absent

    // Example mask 0x03E0: shift 5 and max 0x1F. A field of 0x1F gives 255, and 0x10 gives
    // 16*255/31 = 131.
    explicit Channel(std::uint32_t mask = 0)
        : shift(mask == 0 ? 0 : std::uint32_t(std::countr_zero(mask))), max(mask >> shift)
    {}

    std::uint8_t value(std::uint32_t pixel, std::uint8_t absent) const
    {
        if (max == 0)
            return absent;
        // The product uses 64 bits because a full 32-bit mask times 255 exceeds 32 bits.
        return std::uint8_t(std::uint64_t((pixel >> shift) & max) * 255u / max);
    }
};

struct BmpHeader {
    std::uint32_t pixel_offset = 0;
    std::uint32_t header_size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows top-down
    std::uint32_t bit_count = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colors_used = 0;
    Channel red, green, blue, alpha;
    std::vector<std::uint32_t> palette;
    std::int64_t consumed = 0; // bytes of the headers and the table read so far
};

std::int64_t rows_of(const BmpHeader& header)
{
    // height comes from a 32-bit value, so negating it in 64 bits cannot overflow.
    return header.height < 0 ? -header.height : header.height;
}

const char* read_file_header(ImageSource& source, BmpHeader& header)
{
    std::uint8_t bytes[file_header_size];
    if (!source.read_exact(bytes, sizeof bytes))
        return "BMP file header cut short";
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return "not a BMP file";
    header.pixel_offset = u32_at(bytes + 10);
    return nullptr;
}

void read_core_fields(const std::uint8_t* bytes, BmpHeader& header)
{
    // Core headers hold unsigned 16-bit sides, so such images are always bottom-up.
    header.width = u16_at(bytes + 4);
    header.height = u16_at(bytes + 6);
    header.bit_count = u16_at(bytes + 10);
}

void read_info_fields(const std::uint8_t* bytes, BmpHeader& header)
{
    header.width = i32_at(bytes + 4);
    header.height = i32_at(bytes + 8);
    header.bit_count = u16_at(bytes + 14);
    header.compression = u32_at(bytes + 16);
    header.colors_used = u32_at(bytes + 32);
    // Masks inside the header are read only when it is long enough to contain them: 52 bytes for
    // colour and 56 for alpha.
    if (header.header_size >= 52) {
        header.red = Channel(u32_at(bytes + 40));
        header.green = Channel(u32_at(bytes + 44));
        header.blue = Channel(u32_at(bytes + 48));
    }
    if (header.header_size >= 56)
        header.alpha = Channel(u32_at(bytes + 52));
}

const char* read_info_header(ImageSource& source, BmpHeader& header)
{
    std::uint8_t size_bytes[4];
    if (!source.read_exact(size_bytes, 4))
        return "BMP information header cut short";
    header.header_size = u32_at(size_bytes);
    // Accepts exactly 12 bytes or 40 to 4096 bytes. The upper bound limits the buffer allocated
    // next.
    if (header.header_size != core_header_size &&
        (header.header_size < info_header_size || header.header_size > 4096))
        return "BMP information header of unknown size";
    std::vector<std::uint8_t> bytes(header.header_size);
    std::memcpy(bytes.data(), size_bytes, 4);
    if (!source.read_exact(bytes.data() + 4, header.header_size - 4))
        return "BMP information header cut short";
    if (header.header_size == core_header_size)
        read_core_fields(bytes.data(), header);
    else
        read_info_fields(bytes.data(), header);
    header.consumed = std::int64_t(file_header_size) + header.header_size;
    return nullptr;
}

const char* check_format(const BmpHeader& header)
{
    // The width must be positive, while the height may have either sign.
    if (header.width <= 0 || header.height == 0)
        return "BMP image without pixels";
    if (!picture_fits_caps(header.width, rows_of(header)))
        return "BMP image too large";
    switch (header.bit_count) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (header.compression != bi_rgb)
            return "compressed BMP not supported";
        return nullptr;
    case 16:
    case 32:
        if (header.compression != bi_rgb && header.compression != bi_bitfields)
            return "compressed BMP not supported";
        return nullptr;
    default:
        return "BMP bit count not supported";
    }
}

// The masks of a 40-byte header follow it; default masks for BI_RGB.
const char* read_masks(ImageSource& source, BmpHeader& header)
{
    // A 40-byte header stores its three colour masks after itself and has no alpha mask, so alpha
    // stays absent and decodes as 255.
    if (header.compression == bi_bitfields && header.header_size == info_header_size) {
        std::uint8_t bytes[12];
        if (!source.read_exact(bytes, sizeof bytes))
            return "BMP colour masks cut short";
        header.red = Channel(u32_at(bytes));
        header.green = Channel(u32_at(bytes + 4));
        header.blue = Channel(u32_at(bytes + 8));
        header.consumed += 12;
    }
    // Plain 16-bit pixels use the 5-5-5 layout, and plain 24- and 32-bit pixels use 8-8-8. Both
    // replace any masks read from a longer header and drop alpha, so such images decode opaque.
    if (header.compression == bi_rgb && header.bit_count == 16) {
        header.red = Channel(0x7C00);
        header.green = Channel(0x03E0);
        header.blue = Channel(0x001F);
        header.alpha = Channel();
    }
    if (header.compression == bi_rgb && header.bit_count >= 24) {
        header.red = Channel(0xFF0000);
        header.green = Channel(0x00FF00);
        header.blue = Channel(0x0000FF);
        header.alpha = Channel();
    }
    return nullptr;
}

const char* read_palette(ImageSource& source, BmpHeader& header)
{
    if (header.bit_count > 8)
        return nullptr;
    // Example: 4 bits allow 16 entries. A colors_used of 0 means the full table.
    const std::uint32_t limit = 1u << header.bit_count;
    const std::uint32_t count = header.colors_used == 0 ? limit : header.colors_used;
    if (count > limit)
        return "BMP colour table larger than its bit count allows";
    // Core headers use 3-byte entries and the others use 4. Each entry is stored blue, green, red,
    // and is made opaque here.
    const std::size_t entry = header.header_size == core_header_size ? 3 : 4;
    std::vector<std::uint8_t> bytes(count * entry);
    if (!source.read_exact(bytes.data(), bytes.size()))
        return "BMP colour table cut short";
    header.palette.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + i * entry;
        header.palette[i] = bgra(e[2], e[1], e[0], 0xFF);
    }
    header.consumed += std::int64_t(bytes.size());
    return nullptr;
}

std::int64_t row_stride(const BmpHeader& header)
{
    // Rows are padded to a multiple of 4 bytes. Example: 24 bits and width 3 give (72+31)/32*4 =
    // 12 bytes.
    return (std::int64_t(header.bit_count) * header.width + 31) / 32 * 4;
}

const char* seek_pixels(ImageSource& source, const BmpHeader& header)
{
    if (header.pixel_offset < header.consumed)
        return "BMP pixel offset inside its headers";
    const std::int64_t gap = std::int64_t(header.pixel_offset) - header.consumed;
    // When the source size is known, data too short for all the rows is rejected before anything
    // is allocated.
    if (source.size() != ImageSource::unknown_size &&
        std::int64_t(header.pixel_offset) + row_stride(header) * rows_of(header) > source.size())
        return "BMP pixel data beyond the end of the data";
    if (std::int64_t(source.skip(std::size_t(gap))) != gap)
        return "BMP pixel data cut short";
    return nullptr;
}

std::uint32_t palette_color(const BmpHeader& header, std::uint32_t index)
{
    // An index past a short table reads as opaque black.
    return index < header.palette.size() ? header.palette[index] : opaque_black;
}

std::uint32_t field_color(const BmpHeader& header, std::uint32_t value)
{
    // Absent colour channels read 0, and an absent alpha reads 255.
    return bgra(header.red.value(value, 0), header.green.value(value, 0),
                header.blue.value(value, 0), header.alpha.value(value, 0xFF));
}

void convert_indexed_row(const BmpHeader& header, const std::uint8_t* in, std::uint32_t* out)
{
    const std::uint32_t bits = header.bit_count;
    // The leftmost pixel sits in the high bits. With 4 bits, x = 0 uses shift 4 and x = 1 uses
    // shift 0, and with 1 bit, x = 0 uses shift 7.
    const std::uint32_t per_byte = 8 / bits;
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::int64_t x = 0; x < header.width; ++x) {
        const std::uint8_t byte = in[x / per_byte];
        const std::uint32_t shift = 8 - bits * std::uint32_t(x % per_byte + 1);
        out[x] = palette_color(header, (byte >> shift) & mask);
    }
}

void convert_row(const BmpHeader& header, const std::uint8_t* in, std::uint32_t* out)
{
    switch (header.bit_count) {
    case 1:
    case 4:
    case 8:
        convert_indexed_row(header, in, out);
        return;
    case 16:
        for (std::int64_t x = 0; x < header.width; ++x)
            out[x] = field_color(header, u16_at(in + 2 * x));
        return;
    case 24:
        for (std::int64_t x = 0; x < header.width; ++x)
            out[x] = bgra(in[3 * x + 2], in[3 * x + 1], in[3 * x], 0xFF);
        return;
    default:
        // check_format leaves only 32 bits for this case.
        for (std::int64_t x = 0; x < header.width; ++x)
            out[x] = field_color(header, u32_at(in + 4 * x));
        return;
    }
}

// The stored rows, gathered as they arrive: a header that claims rows the data lacks costs no
// more memory than the data holds.
bool read_stored_rows(ImageSource& source, const BmpHeader& header, std::vector<std::uint8_t>& rows)
{
    const std::size_t stride = std::size_t(row_stride(header));
    for (std::int64_t i = 0; i < rows_of(header); ++i) {
        rows.resize(rows.size() + stride);
        // Any short read fails the whole decode.
        if (!source.read_exact(rows.data() + rows.size() - stride, stride))
            return false;
    }
    return true;
}

DecodedImage read_pixels(ImageSource& source, const BmpHeader& header)
{
    std::vector<std::uint8_t> rows;
    if (!read_stored_rows(source, header, rows))
        return {Surface(), "BMP pixel data cut short"};
    const bool top_down = header.height < 0;
    const int height = int(rows_of(header));
    const std::size_t stride = std::size_t(row_stride(header));
    DecodedImage result{Surface(int(header.width), height), std::string(), int(header.bit_count)};
    for (int i = 0; i < height; ++i)
        convert_row(header, rows.data() + std::size_t(i) * stride,
                    result.surface.row(top_down ? i : height - 1 - i));
    return result;
}

} // namespace

DecodedImage decode_bmp(ImageSource& source)
{
    BmpHeader header;
    const char* error = read_file_header(source, header);
    if (error == nullptr)
        error = read_info_header(source, header);
    if (error == nullptr)
        error = check_format(header);
    if (error == nullptr)
        error = read_masks(source, header);
    if (error == nullptr)
        error = read_palette(source, header);
    if (error == nullptr)
        error = seek_pixels(source, header);
    if (error != nullptr)
        return {Surface(), error};
    return read_pixels(source, header);
}

DecodedImage decode_bmp(std::span<const std::uint8_t> bytes)
{
    // An in-memory byte span is wrapped as an ImageSource, so both overloads share the same
    // stages.
    ImageSource source(bytes);
    return decode_bmp(source);
}

} // namespace platform
