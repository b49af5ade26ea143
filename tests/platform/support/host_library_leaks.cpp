// The host's display libraries (reached when a test opens an SDL2 window, or tries to) keep
// caches of their connection for the life of the process; LeakSanitizer would report them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libSDL2\n";
}
