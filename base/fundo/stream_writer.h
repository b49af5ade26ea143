#pragma once

#include <cstdint>

#include "base/fundo/error_base.h"

namespace fundo {

// A sink of bytes written in order. A failed writer (see ErrorBase) returns 0 from everything
// without touching its resource.
class StreamWriter : public ErrorBase {
public:
    // Writes count bytes; returns the number written.
    virtual std::int32_t write(const void* bytes, std::int32_t count) = 0;
};

} // namespace fundo
