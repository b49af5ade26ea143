#pragma once

#include "base/fundo/nocopy.h"

namespace os {

// Keeps the component runtime initialised for the calling thread while the holder lives: the
// application object holds one for the UI thread and every fundo::Thread holds one for its
// worker. This platform has no component runtime needing per-thread set-up, so the holder
// does no work; it keeps the lifetime rule visible where threads begin and end.
class ComInitializer : fundo::Nocopy {
public:
    ComInitializer();
    ~ComInitializer();
};

} // namespace os
