#pragma once

// Included by one source file of each program, and of each test program that opens (or tries
// to open) a real SDL2 window. The host's display libraries, which SDL2 loads, keep caches of
// their connection (libdbus a buffer) for the life of the process; in the sanitizer builds
// LeakSanitizer would fail every real-window run for them. Only the leak checker calls this,
// so every build may define it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libSDL2\n";
}
