#pragma once

// A byte buffer over a reference-counted block. Copies and assignment share the block; `data`
// first gives this buffer a private copy when the block is shared, so writing never changes
// another buffer's bytes. The count is atomic: buffers sharing a block may be copied and dropped
// on different threads (the bytes themselves are not guarded).

#include <cstdint>

namespace fundo {

class SharedBuffer {
public:
    // A new block of 0 bytes.
    SharedBuffer();
    // A new block of n uninitialised bytes (n below 0 counts as 0).
    static SharedBuffer with_size(std::int32_t n);
    // A new block holding a copy of n bytes.
    static SharedBuffer with_data(std::int32_t n, const void* bytes);

    SharedBuffer(const SharedBuffer& other);
    SharedBuffer& operator=(const SharedBuffer& other);
    ~SharedBuffer();

    // Shares other's block (adds the reference before releasing its own; self-assignment is safe).
    void assign(const SharedBuffer& other);

    // The writable first byte; copies into a private block first when the block is shared.
    std::uint8_t* data();

    // The bytes for reading, without the copy.
    const std::uint8_t* bytes() const;

    // This buffer's count of bytes.
    std::int32_t length() const { return length_; }

    // True when another buffer shares the block.
    bool is_shared() const;

private:
    struct Block;
    SharedBuffer(Block* block, std::int32_t length);
    static void release(Block* block);

    Block* block_;
    std::int32_t length_;
};

} // namespace fundo
