#pragma once

// What the fatal reporter saves before it shows its box: the application installs a function
// that gets what it is recording to its files (today's track), since the box's OK ends the
// process with nothing else run. The function runs at most once, and a fatal report raised
// inside it does not run it again.
using GluckFlush = void (*)();

// Installs the function; nullptr removes it. Returns the previous one.
GluckFlush set_gluck_flush(GluckFlush flush);
