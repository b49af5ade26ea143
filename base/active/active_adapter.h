#pragma once

#include "base/active/c_active.h"
#include "base/fundo/event.h"
#include "base/fundo/thread.h"

// A worker thread whose results are finished on the UI thread.
//
// The worker hands a result over with NotifyAndWait: the object completes and the worker waits
// until the UI thread has run `on_completion`. When `on_completion` returns true the object is
// made active again before the worker is released, so the next result can be handed over.
// When the worker body returns, a last completion (if the object is still active) tells the UI
// thread that the worker has ended.
//
// The owner makes the object active and starts the thread; before destruction it cancels the
// object (its DoCancel asks the worker to stop and releases it), then joins the thread.
class ActiveAdapter : public fundo::Thread, public CActive {
public:
    ActiveAdapter() = default;
    ~ActiveAdapter() override = default;

protected:
    // The worker's body, run on the worker thread.
    virtual void reader_main() = 0;
    // A completion on the UI thread; true to wait for the next one.
    virtual bool on_completion() = 0;

    // Worker thread: completes the object and waits until the UI thread has released it.
    void notify_and_wait();
    // Releases a worker waiting in notify_and_wait.
    void release_worker() { event_.set(); }

    // The generic cancel: asks the worker to stop and releases it.
    void DoCancel() override;

private:
    void run() final;
    void RunL() final;

    fundo::Event event_;
};
