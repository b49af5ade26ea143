#pragma once

#include <atomic>

#include "base/fundo/inplace_impl.h"
#include "base/fundo/nocopy.h"

namespace fundo {

struct ThreadImpl;

// A worker thread. The derived class supplies the body (run); the body polls need_termination
// between its blocking steps and returns once it is set. The component runtime is initialised
// for the worker while the body runs (os::ComInitializer).
//
// Life: created -> start() -> request_termination() -> the body returns -> join() -> started
// again or destroyed. The object owns the thread's handle from start() until join() or the
// destructor. The destructor does not wait: a derived class stops and joins its thread before
// its own members go away.
class Thread : Nocopy {
public:
    Thread();
    virtual ~Thread();

    // Starts the body on a new thread, clearing the stop request first. False when a thread is
    // already held (also one whose body has returned but was not joined yet): nothing starts.
    bool start();
    // Asks the body to return; the thread is not interrupted. Callable from any thread.
    void request_termination();
    // Whether termination was requested since the last start. Callable from any thread.
    bool need_termination() const;
    // Waits without a time-out for the body to return and releases the thread. Without a
    // started thread it returns at once.
    void join();

protected:
    // The thread's body, run on the new thread.
    virtual void run() = 0;

private:
    static void entry(Thread* thread);

    InplaceImpl<ThreadImpl, 16, alignof(void*)> impl_;
    std::atomic<int> stop_request_{0};
};

} // namespace fundo
