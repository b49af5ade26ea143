/*
 * Serves reads from a lookahead buffer first and then from the memory block or the callback, so
 * bytes fetched by peek are handed out by read before any new ones. position_ counts only bytes
 * given through read, never bytes that were only peeked.
 */
#include "platform/image/image_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

ImageSource::ImageSource(std::span<const std::uint8_t> bytes)
    : bytes_(bytes), size_(std::int64_t(bytes.size()))
{}

// A negative size is stored as unknown_size.
ImageSource::ImageSource(ReadFunction read, std::int64_t size)
    : read_(std::move(read)), size_(size < 0 ? unknown_size : size)
{}

std::size_t ImageSource::read(void* buffer, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = take_lookahead(out, count);
    // count - done is 0 when the lookahead covered the request, and read_through then returns 0.
    done += read_through(out + done, count - done);
    position_ += std::int64_t(done);
    return done;
}

std::size_t ImageSource::skip(std::size_t count)
{
    // Skipping goes through read so that it drains the lookahead and advances position. It stops
    // early at the end of the data.
    std::uint8_t scratch[4096];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = read(scratch, std::min(count - done, sizeof scratch));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t ImageSource::peek(void* buffer, std::size_t count)
{
    const std::size_t held = lookahead_.size() - lookahead_offset_;
    if (held < count) {
        // Consumed lookahead bytes are dropped first, so only the missing bytes are read: holding
        // 3 and asked for 8, it reads 5 more.
        lookahead_.erase(lookahead_.begin(),
                         lookahead_.begin() + std::ptrdiff_t(lookahead_offset_));
        lookahead_offset_ = 0;
        const std::size_t wanted = count - held;
        lookahead_.resize(held + wanted);
        const std::size_t got = read_through(lookahead_.data() + held, wanted);
        lookahead_.resize(held + got);
    }
    const std::size_t available = std::min(count, lookahead_.size() - lookahead_offset_);
    if (available > 0)
        std::memcpy(buffer, lookahead_.data() + lookahead_offset_, available);
    return available;
}

std::size_t ImageSource::take_lookahead(std::uint8_t* buffer, std::size_t count)
{
    const std::size_t available = std::min(count, lookahead_.size() - lookahead_offset_);
    if (available == 0)
        return 0;
    std::memcpy(buffer, lookahead_.data() + lookahead_offset_, available);
    lookahead_offset_ += available;
    if (lookahead_offset_ == lookahead_.size()) {
        lookahead_.clear();
        lookahead_offset_ = 0;
    }
    return available;
}

// Reads past the lookahead: from the block, or from the callback in pieces it can take.
std::size_t ImageSource::read_through(std::uint8_t* buffer, std::size_t count)
{
    if (!read_) {
        const std::size_t available = std::min(count, bytes_.size() - block_offset_);
        if (available > 0)
            std::memcpy(buffer, bytes_.data() + block_offset_, available);
        block_offset_ += available;
        return available;
    }
    std::size_t done = 0;
    while (done < count && !failed_) {
        // The callback takes an int32 count, so a large request is split into pieces of at most
        // INT32_MAX bytes.
        const auto piece = std::int32_t(
            std::min<std::size_t>(count - done, std::numeric_limits<std::int32_t>::max()));
        const std::int32_t got = read_(buffer + done, piece);
        // A negative result, or one larger than asked, marks the source failed, after which every
        // callback read returns 0 at once.
        if (got < 0 || got > piece) {
            failed_ = true;
            break;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

} // namespace platform
