/*
 * Writes into a vector that grows to cover the highest byte written, limited by an optional
 * capacity; like the reader, it returns 0 or false once failed.
 */
#include "base/fundo/memory_writer.h"

#include <cstring>
#include <limits>

namespace fundo {

MemoryWriter::MemoryWriter(std::int32_t capacity) : capacity_(capacity < 0 ? 0 : capacity)
{}

std::int32_t MemoryWriter::write(const void* bytes, std::int32_t count)
{
    if (failed() || count <= 0)
        return 0;
    // The default capacity of -1 means no limit short of the 32-bit range; with capacity 8 and
    // position 6, a write of 5 stores 2.
    std::int32_t limit = capacity_ >= 0 ? capacity_ : std::numeric_limits<std::int32_t>::max();
    std::int32_t room = limit - position_;
    std::int32_t taken = count < room ? count : room;
    if (taken <= 0)
        return 0;
    auto end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(taken);
    // Overwriting inside the vector does not grow it.
    if (end > bytes_.size())
        bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, bytes, static_cast<std::size_t>(taken));
    position_ += taken;
    return taken;
}

std::int32_t MemoryWriter::size()
{
    if (failed())
        return 0;
    return static_cast<std::int32_t>(bytes_.size());
}

bool MemoryWriter::set_position(std::int32_t offset)
{
    if (failed())
        return false;
    if (offset < 0 || offset > static_cast<std::int32_t>(bytes_.size())) {
        add_error(u"MemoryWriter::set_position - offset out of range");
        return false;
    }
    position_ = offset;
    return true;
}

std::int32_t MemoryWriter::position()
{
    if (failed())
        return 0;
    return position_;
}

} // namespace fundo
