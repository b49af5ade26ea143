#pragma once

#include <cstdint>

#include "base/fundo/stream_writer.h"

namespace fundo {

// A writer over a resource of known size with a movable position.
class ResourceWriter : public StreamWriter {
public:
    // Total size in bytes (0 on failure).
    virtual std::int32_t size() = 0;

    // Moves to offset bytes from the start; true on success.
    virtual bool set_position(std::int32_t offset) = 0;

    // The offset from the start (0 on failure).
    virtual std::int32_t position() = 0;
};

} // namespace fundo
