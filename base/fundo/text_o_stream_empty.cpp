/*
 * Both overrides ignore their arguments, so everything written is dropped.
 */
#include "base/fundo/text_o_stream_empty.h"

namespace fundo {

void TextOStreamEmpty::write(const char16_t*, const char16_t*)
{}

void TextOStreamEmpty::flush()
{}

} // namespace fundo
