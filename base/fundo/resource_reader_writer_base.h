#pragma once

#include <string>
#include <vector>

#include "base/fundo/resource_reader.h"
#include "base/fundo/resource_writer.h"

namespace fundo {

// Base of objects that are read and written (a file opened for both). Errors recorded through
// either side land in the reader side's list, the one every operation of the object tests;
// `errors()` and `failed()` name that list through either side too.
//
// One override of size, set_position and position in a derived class serves both sides.
class ResourceReaderWriterBase : public ResourceReader, public ResourceWriter {
public:
    ResourceReaderWriterBase() = default;

    void add_error(const std::u16string& text) override;

    const std::vector<std::u16string>& errors() const override
    {
        return static_cast<const ResourceReader&>(*this).ErrorBase::errors();
    }
    bool failed() const { return !errors().empty(); }

    // Both sides name the same error list, so the object is one ErrorBase to its users.
    ErrorBase& error_base() { return static_cast<ResourceReader&>(*this); }
};

} // namespace fundo
