/*
 * Picks a picture decoder by the data's signature, falling back to the caller's expected format
 * only when no signature matches, then applies the requested bit depth. decode_image peeks at the
 * first bytes without consuming them, so the chosen decoder still reads from the start.
 */
#include "platform/image/image_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/image/bmp_decoder.h"
#include "platform/image/gif_decoder.h"
#include "platform/image/jpeg_decoder.h"
#include "platform/image/png_decoder.h"
#include "platform/text/code_page.h"

namespace platform {

namespace {

// The length of the PNG signature, the longest one sniff_image_format compares.
constexpr std::size_t longest_signature = 8;

bool starts_with(std::span<const std::uint8_t> head, std::string_view signature)
{
    return head.size() >= signature.size() &&
           std::memcmp(head.data(), signature.data(), signature.size()) == 0;
}

bool equals_ignoring_case(std::u16string_view a, std::u16string_view b)
{
    // Compares code unit by code unit after lower_case, so "JPG" matches "jpg". Strings of
    // different lengths never match.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return lower_case(x) == lower_case(y); });
}

DecodedImage decode_format(ImageSource& source, ImageFormat format)
{
    switch (format) {
    case ImageFormat::bmp:
        return decode_bmp(source);
    case ImageFormat::gif:
        return decode_gif(source);
    case ImageFormat::jpeg:
        return decode_jpeg(source);
    case ImageFormat::png:
        return decode_png(source);
    case ImageFormat::unknown:
        break;
    }
    return {Surface(), "unknown picture format"};
}

void make_opaque(Surface& surface)
{
    std::uint32_t* pixels = surface.data();
    const std::size_t count = std::size_t(surface.width()) * std::size_t(surface.height());
    // Setting the top byte, the alpha of a BGRA pixel, leaves the colour as decoded: 0x00808080
    // becomes 0xFF808080.
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
}

} // namespace

ImageFormat sniff_image_format(std::span<const std::uint8_t> head)
{
    if (starts_with(head, "\x89PNG\r\n\x1a\n"))
        return ImageFormat::png;
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a"))
        return ImageFormat::gif;
    if (starts_with(head, "\xFF\xD8\xFF"))
        return ImageFormat::jpeg;
    if (starts_with(head, "BM"))
        return ImageFormat::bmp;
    return ImageFormat::unknown;
}

ImageFormat image_format_of_extension(std::u16string_view extension)
{
    if (equals_ignoring_case(extension, u"bmp"))
        return ImageFormat::bmp;
    if (equals_ignoring_case(extension, u"gif"))
        return ImageFormat::gif;
    if (equals_ignoring_case(extension, u"jpg") || equals_ignoring_case(extension, u"jpeg"))
        return ImageFormat::jpeg;
    if (equals_ignoring_case(extension, u"png"))
        return ImageFormat::png;
    return ImageFormat::unknown;
}

DecodedImage decode_image(ImageSource& source, ImageFormat expected, int bit_depth)
{
    // 0 is resolved before the check, so it passes as 32.
    if (bit_depth == 0)
        bit_depth = screen_bit_depth;
    if (bit_depth != 24 && bit_depth != 32)
        return {Surface(), "bit depth not supported"};
    std::uint8_t head[longest_signature];
    const std::size_t got = source.peek(head, sizeof head);
    // got is below 8 for short data, and the span limits matching to the bytes actually peeked.
    const ImageFormat sniffed = sniff_image_format(std::span<const std::uint8_t>(head, got));
    DecodedImage image =
        decode_format(source, sniffed == ImageFormat::unknown ? expected : sniffed);
    if (image.ok() && bit_depth == 24)
        make_opaque(image.surface);
    return image;
}

} // namespace platform
