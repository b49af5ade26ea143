#pragma once

// Included by one source file of each test program that opens real SDL2 windows. libdbus,
// which SDL2 loads, is built without frame pointers: only the slow unwinder sees that its
// caches are its own, which the leak checker's suppressions
// (platform/display/host_library_leaks.h) need.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
