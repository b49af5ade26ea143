#pragma once

// The body shared by the picture decoder targets: arbitrary bytes decoded from memory and
// streamed in small pieces of unknown total length. A picture is either refused with a reason
// or has sides within the cap, and both ways of reading agree.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/gdi/surface.h"
#include "platform/image/image_source.h"

namespace decoder_fuzz {

template <class Image>
void check_result(const Image& image)
{
    fuzz_check(image.ok() == image.error.empty());
    fuzz_check(image.surface.width() <= platform::max_surface_side);
    fuzz_check(image.surface.height() <= platform::max_surface_side);
}

// `decode` takes a byte span or a platform::ImageSource and returns a platform::DecodedImage.
template <class Decode>
int run(const std::uint8_t* data, std::size_t size, Decode decode)
{
    if (size > 1u << 20)
        return 0;
    std::span<const std::uint8_t> bytes(data, size);
    const auto whole = decode(bytes);
    check_result(whole);
    std::size_t offset = 0;
    platform::ImageSource source([&](void* buffer, std::int32_t count) {
        const std::size_t piece = std::min<std::size_t>({std::size_t(count), 13, size - offset});
        std::copy_n(data + offset, piece, static_cast<std::uint8_t*>(buffer));
        offset += piece;
        return std::int32_t(piece);
    });
    const auto streamed = decode(source);
    check_result(streamed);
    if (whole.ok() && streamed.ok())
        fuzz_check(whole.surface == streamed.surface);
    return 0;
}

} // namespace decoder_fuzz
