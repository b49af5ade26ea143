/*
 * Records an error by appending its text, after which failed() reports true for good.
 */
#include "base/fundo/error_base.h"

namespace fundo {

void ErrorBase::add_error(const std::u16string& text)
{
    errors_.push_back(text);
}

} // namespace fundo
