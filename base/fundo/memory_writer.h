#pragma once

#include <cstdint>
#include <vector>

#include "base/fundo/resource_writer.h"

namespace fundo {

// A resource writer into a growing byte vector. Writing past the end extends it; writing after
// a set_position overwrites. An optional capacity makes writes beyond it short, so a caller's
// handling of a full medium can be exercised.
class MemoryWriter : public ResourceWriter {
public:
    MemoryWriter() = default;
    explicit MemoryWriter(std::int32_t capacity);

    std::int32_t write(const void* bytes, std::int32_t count) override;
    std::int32_t size() override;
    bool set_position(std::int32_t offset) override;
    std::int32_t position() override;

    // Everything written so far.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int32_t position_ = 0;
    std::int32_t capacity_ = -1;
};

} // namespace fundo
