// Decodes arbitrary bytes as a PNG picture, from memory and streamed in small pieces of
// unknown total length: a picture is either refused with a reason or has sides within the
// cap, and both ways of reading agree.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/png_decoder.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void check_result(const platform::DecodedImage& image) {
    check(image.ok() == image.error.empty());
    check(image.surface.width() <= platform::max_surface_side);
    check(image.surface.height() <= platform::max_surface_side);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    const platform::DecodedImage whole = platform::decode_png(std::span<const std::uint8_t>(data, size));
    check_result(whole);
    std::size_t offset = 0;
    platform::ImageSource source([&](void* buffer, std::int32_t count) {
        const std::size_t piece = std::min<std::size_t>({std::size_t(count), 13, size - offset});
        std::copy_n(data + offset, piece, static_cast<std::uint8_t*>(buffer));
        offset += piece;
        return std::int32_t(piece);
    });
    const platform::DecodedImage streamed = platform::decode_png(source);
    check_result(streamed);
    if (whole.ok() && streamed.ok()) check(whole.surface == streamed.surface);
    return 0;
}
