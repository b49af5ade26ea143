#pragma once

// The bytes of one encoded picture as the decoders read them: either a block in memory or a
// data callback that hands out the next bytes of an archive member or a file, so that a
// picture is streamed and never needs to be held whole. The total length may be known (a
// block, a member, a file) or not; decoders check their headers against it when it is known.
//
// What every decoder returns: the decoded pixels (empty on failure) and, on failure, a short
// error text saying why.
//
// Every decoder keeps to the same caps: sides up to max_surface_side and pictures of up to
// max_picture_pixels, checked against the header before anything is allocated for the pixels;
// the pixels themselves are gathered as the data delivers them, so what the decoders hold
// follows the data actually present and never a length field alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform {

// The largest picture a decoder gives: 4 M pixels, 16 MB of BGRA.
inline constexpr std::int64_t max_picture_pixels = std::int64_t(4) << 20;

// True when a picture of these sides keeps to the caps: each side from 1 to max_surface_side,
// at most max_picture_pixels in all.
constexpr bool picture_fits_caps(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= max_surface_side && height <= max_surface_side &&
           width * height <= max_picture_pixels;
}

struct DecodedImage {
    Surface surface;        // empty when decoding failed
    std::string error;      // why it failed; empty on success
    int bits_per_pixel = 0; // of the encoded picture, as its header gives it

    bool ok() const { return !surface.empty(); }
};

class ImageSource {
public:
    // Fills up to count bytes into buffer and returns how many it gave: fewer than asked only
    // at the end of the data, a negative number on a read error.
    using ReadFunction = std::function<std::int32_t(void* buffer, std::int32_t count)>;

    // The length is not known.
    static constexpr std::int64_t unknown_size = -1;

    explicit ImageSource(std::span<const std::uint8_t> bytes);
    explicit ImageSource(ReadFunction read, std::int64_t size = unknown_size);

    // Up to count bytes into buffer; fewer only at the end of the data or after a read error.
    std::size_t read(void* buffer, std::size_t count);

    // True when exactly count bytes were read.
    bool read_exact(void* buffer, std::size_t count) { return read(buffer, count) == count; }

    // Passes over up to count bytes; the number passed over.
    std::size_t skip(std::size_t count);

    // Copies up to count of the next bytes into buffer without consuming them (for sniffing
    // the format); the number copied.
    std::size_t peek(void* buffer, std::size_t count);

    // The total length, or unknown_size.
    std::int64_t size() const { return size_; }

    // Bytes consumed so far.
    std::int64_t position() const { return position_; }

    // Bytes still to come, or unknown_size.
    std::int64_t remaining() const { return size_ < 0 ? unknown_size : size_ - position_; }

    // True after the callback reported a read error.
    bool failed() const { return failed_; }

private:
    std::size_t read_through(std::uint8_t* buffer, std::size_t count);
    std::size_t take_lookahead(std::uint8_t* buffer, std::size_t count);

    std::span<const std::uint8_t> bytes_;
    ReadFunction read_;
    std::int64_t size_ = unknown_size;
    std::int64_t position_ = 0;
    std::size_t block_offset_ = 0;
    std::vector<std::uint8_t> lookahead_;
    std::size_t lookahead_offset_ = 0;
    bool failed_ = false;
};

} // namespace platform
