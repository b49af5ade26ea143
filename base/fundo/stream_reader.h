#pragma once

#include <cstdint>

#include "base/fundo/error_base.h"

namespace fundo {

// A source of bytes read in order. A failed reader (see ErrorBase) returns 0 from everything
// without touching its resource.
class StreamReader : public ErrorBase {
public:
    // Reads up to count bytes into buffer; returns the number read (0 at the end or on failure).
    virtual std::int32_t read(void* buffer, std::int32_t count) = 0;

    // Passes over up to count bytes; returns the number skipped. This default reads and discards.
    virtual std::int32_t skip(std::int32_t count);
};

} // namespace fundo
