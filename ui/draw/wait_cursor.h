#pragma once

// Shows the wait cursor for its scope, then the cursor that was current before.
//
//   { vestro::WaitCursor wait; build_the_list(); }

#include "base/fundo/nocopy.h"
#include "platform/window/cursor.h"

namespace vestro {

class WaitCursor : private fundo::Nocopy {
public:
    WaitCursor();
    ~WaitCursor();

private:
    platform::CursorHandle previous_;
};

} // namespace vestro
