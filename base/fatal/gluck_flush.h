#pragma once

// What the fatal reporter saves before it shows its box: the application installs a function
// that gets what it is recording to its files (today's track), since the box's OK ends the
// process with nothing else run. The function runs at most once, and a fatal report raised
// inside it does not run it again.
//
// It runs only on the thread that installed it, the one that writes what it saves (the UI
// thread, which alone appends to today's track): a fatal report raised on any other thread (a
// receiver's reader thread, a completion notified under the scheduler's lock) does not run it,
// since it would race that thread's writes, and logs that the recording was not flushed. What
// the files hold already (all but the last minute of the recording) stays. So the function
// needs no lock, and the scheduler's lock may be held when it runs.
using GluckFlush = void (*)();

// Installs the function for the calling thread; nullptr removes it. Returns the previous one.
GluckFlush set_gluck_flush(GluckFlush flush);
