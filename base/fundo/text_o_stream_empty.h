#pragma once

#include "base/fundo/text_o_stream.h"

namespace fundo {

// The stream that discards everything: stands in for the log while logging is off, so callers
// need not test whether it is on.
class TextOStreamEmpty : public TextOStream {
public:
    using TextOStream::write;

    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;
    bool discards() const override { return true; }
};

} // namespace fundo
