#pragma once

// Included once by each program's main file. The host's display libraries, which SDL2 loads,
// keep caches of their connection (libdbus a buffer) for the life of the process; in the
// sanitizer builds LeakSanitizer would fail every real-window run of the programs for them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libSDL2\n";
}
#endif
#endif
