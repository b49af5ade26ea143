#pragma once

// The platform font created for one font description, owned: deleted with the FontRep. When the
// platform cannot create it the FontRep holds none.

#include "base/fundo/nocopy.h"
#include "platform/font/font_engine.h"
#include "ui/font/font_description.h"

namespace vestro {

class FontRep : private fundo::Nocopy {
public:
    explicit FontRep(const FontDescription& description);
    ~FontRep();

    platform::FontHandle font() const { return font_; }

    // The logical font of a description: the points turned into pixels at 96 dots per inch
    // (12 points at scale 1 are -16, at scale 2 -32), weight 700 or 400, the face cut to its
    // first 31 characters.
    static platform::LogicalFont logical_font(const FontDescription& description);

private:
    platform::FontHandle font_ = platform::FontHandle::none;
};

} // namespace vestro
