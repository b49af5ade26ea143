/*
 * Sends errors from either side into the reader side's single list.
 */
#include "base/fundo/resource_reader_writer_base.h"

namespace fundo {

void ResourceReaderWriterBase::add_error(const std::u16string& text)
{
    static_cast<ResourceReader&>(*this).ErrorBase::add_error(text);
}

} // namespace fundo
