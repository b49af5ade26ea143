/*
 * Shares one reference-counted block of bytes among copies of a buffer. Copying and assignment
 * raise the count, release deletes the block when the last holder lets go, and data copies the
 * block only when others still hold it.
 */
#include "base/fundo/shared_buffer.h"

#include <atomic>
#include <cstring>

namespace fundo {

struct SharedBuffer::Block {
    explicit Block(std::int32_t size)
        : bytes(new std::uint8_t[static_cast<std::size_t>(size)]), size(size)
    {}
    ~Block() { delete[] bytes; }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Starts at one for the buffer that creates the block.
    std::atomic<std::int32_t> references{1};
    std::uint8_t* bytes;
    std::int32_t size;
};

// Even an empty buffer owns a block, so every member can dereference block_ without a null check.
SharedBuffer::SharedBuffer() : SharedBuffer(new Block(0), 0)
{}

SharedBuffer::SharedBuffer(Block* block, std::int32_t length) : block_(block), length_(length)
{}

SharedBuffer SharedBuffer::with_size(std::int32_t n)
{
    if (n < 0)
        n = 0;
    return SharedBuffer(new Block(n), n);
}

SharedBuffer SharedBuffer::with_data(std::int32_t n, const void* bytes)
{
    SharedBuffer buffer = with_size(n);
    if (buffer.length_ > 0)
        std::memcpy(buffer.block_->bytes, bytes, static_cast<std::size_t>(n));
    return buffer;
}

SharedBuffer::SharedBuffer(const SharedBuffer& other) : block_(other.block_), length_(other.length_)
{
    block_->references.fetch_add(1, std::memory_order_relaxed);
}

SharedBuffer& SharedBuffer::operator=(const SharedBuffer& other)
{
    assign(other);
    return *this;
}

SharedBuffer::~SharedBuffer()
{
    release(block_);
}

void SharedBuffer::release(Block* block)
{
    // fetch_sub returns the old count; 1 means this was the last holder.
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

void SharedBuffer::assign(const SharedBuffer& other)
{
    // Raising the other block's count before releasing this one keeps self-assignment from
    // deleting the block it keeps.
    other.block_->references.fetch_add(1, std::memory_order_relaxed);
    release(block_);
    block_ = other.block_;
    length_ = other.length_;
}

std::uint8_t* SharedBuffer::data()
{
    // Copy on write: a block held elsewhere is replaced by a private copy of length_ bytes, so
    // writes through the returned pointer stay unseen by other holders.
    if (is_shared()) {
        Block* copy = new Block(length_);
        if (length_ > 0)
            std::memcpy(copy->bytes, block_->bytes, static_cast<std::size_t>(length_));
        release(block_);
        block_ = copy;
    }
    return block_->bytes;
}

const std::uint8_t* SharedBuffer::bytes() const
{
    return block_->bytes;
}

bool SharedBuffer::is_shared() const
{
    return block_->references.load(std::memory_order_acquire) != 1;
}

} // namespace fundo
