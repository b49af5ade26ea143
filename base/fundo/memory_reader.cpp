/*
 * Serves reads, skips and seeks from an owned byte vector and a 32-bit position. Every operation
 * returns 0 or false once an error was recorded, and only an out-of-range seek records one.
 */
#include "base/fundo/memory_reader.h"

#include <cstring>
#include <limits>
#include <utility>

namespace fundo {
namespace {

// A resource counts its size in 32-bit signed integers.
constexpr std::size_t max_size = std::numeric_limits<std::int32_t>::max();

} // namespace

// A negative size is taken as zero, so no bytes are copied.
MemoryReader::MemoryReader(const void* bytes, std::int32_t size)
    : bytes_(static_cast<const std::uint8_t*>(bytes),
             static_cast<const std::uint8_t*>(bytes) + (size > 0 ? size : 0))
{}

MemoryReader::MemoryReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes))
{
    // Bytes beyond the 32-bit limit are dropped so that size and position stay representable.
    if (bytes_.size() > max_size)
        bytes_.resize(max_size);
}

std::int32_t MemoryReader::remaining() const
{
    return static_cast<std::int32_t>(bytes_.size()) - position_;
}

std::int32_t MemoryReader::read(void* buffer, std::int32_t count)
{
    if (failed() || count <= 0)
        return 0;
    // Clamps to what is left: with 10 bytes at position 7, a read of 5 copies 3, and the next read
    // returns 0.
    std::int32_t taken = count < remaining() ? count : remaining();
    if (taken > 0)
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(taken));
    position_ += taken;
    return taken;
}

std::int32_t MemoryReader::skip(std::int32_t count)
{
    if (failed() || count <= 0)
        return 0;
    std::int32_t taken = count < remaining() ? count : remaining();
    position_ += taken;
    return taken;
}

std::int32_t MemoryReader::size()
{
    if (failed())
        return 0;
    return static_cast<std::int32_t>(bytes_.size());
}

bool MemoryReader::set_position(std::int32_t offset)
{
    if (failed())
        return false;
    // The end itself is a valid position, where reads return 0.
    if (offset < 0 || offset > static_cast<std::int32_t>(bytes_.size())) {
        add_error(u"MemoryReader::set_position - offset out of range");
        return false;
    }
    position_ = offset;
    return true;
}

std::int32_t MemoryReader::position()
{
    if (failed())
        return 0;
    return position_;
}

} // namespace fundo
