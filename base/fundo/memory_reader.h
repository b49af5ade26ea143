#pragma once

#include <cstdint>
#include <vector>

#include "base/fundo/resource_reader.h"

namespace fundo {

// A resource reader over its own copy of some bytes: the in-memory counterpart of a file, for
// texts and records that are already in memory (and for tests of every reader-based format).
class MemoryReader : public ResourceReader {
public:
    MemoryReader(const void* bytes, std::int32_t size);
    explicit MemoryReader(std::vector<std::uint8_t> bytes);

    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override;
    std::int32_t size() override;
    bool set_position(std::int32_t offset) override;
    std::int32_t position() override;

private:
    std::int32_t remaining() const;

    std::vector<std::uint8_t> bytes_;
    std::int32_t position_ = 0;
};

} // namespace fundo
