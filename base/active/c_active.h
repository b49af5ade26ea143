#pragma once

#include <atomic>

#include "base/fundo/nocopy.h"

class CActiveScheduler;

// Work that completes on any thread (or later) and is finished on the UI thread.
//
// The owner marks the object active when it starts waiting (SetActive); whoever completes the
// work calls Notify from any thread; the scheduler then runs RunL on the UI thread, the flag
// already cleared, so RunL may set the object active again. Cancel makes the pending
// completion happen at once (DoCancel) and drops it, so RunL is not called.
//
// Misuse ends the process through Gluck: notifying an idle object, setting an active object
// active, destroying an active object.
class CActive : fundo::Nocopy {
public:
    CActive();
    virtual ~CActive();

    // UI thread.
    void SetActive();
    // True from SetActive until the scheduler runs or cancels the object. Any thread.
    bool IsActive() const { return active_.load(); }
    // Completes the pending work; any thread.
    void Notify();
    // Completes the pending work when the object is still active and not yet completed, in
    // one step under the scheduler's lock, so a completion from another thread is ordered
    // with a cancel on the UI thread. False when nothing was done. Any thread.
    bool NotifyIfActive();
    // When active: makes the completion happen at once and drops it. UI thread only (a
    // timer's on any thread: the scheduler completes timers itself).
    void Cancel();

    // The object's number (counted from 1 in construction order), for log lines.
    int id() const { return id_; }

protected:
    // The completion, run on the UI thread.
    virtual void RunL() = 0;
    // Makes the pending completion happen at once: the object is then notified, now or by
    // whoever completes it.
    virtual void DoCancel() = 0;

    // The scheduler of the application object. Fatal when no application object exists.
    static CActiveScheduler& scheduler();

private:
    friend class CActiveScheduler;

    // Written only under the scheduler's lock.
    std::atomic<bool> active_{false};
    const int id_;
};
