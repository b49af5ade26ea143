#pragma once

#include <condition_variable>
#include <mutex>

#include "base/fundo/nocopy.h"

namespace fundo {

// An event that one thread waits for and another sets. Created not signalled. An auto-reset
// event lets exactly one wait through per set and is not signalled again afterwards; a
// manual-reset event stays signalled once set and lets every wait through.
class Event : Nocopy {
public:
    explicit Event(bool manual_reset = false);
    ~Event();

    // Signals the event; callable from any thread. Setting a signalled event changes nothing.
    void set();
    // Blocks, without a time-out, until the event is signalled.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable signalled_cv_;
    const bool manual_reset_;
    bool signalled_ = false;
};

} // namespace fundo
