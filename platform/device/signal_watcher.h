#pragma once

// Turns SIGINT, SIGTERM and SIGHUP into one message on the UI thread's queue, so that an
// interrupted program ends the way its main form's exit does (settings saved, today's track
// exported) instead of dying at once.
//
//   platform::SignalWatcher signals;                  // first thing in main
//   ...
//   signals.deliver_to(main_window, WM_USER + 40);    // wparam: the signal number
//   run the main loop; on WM_USER + 40 leave it as the exit command does
//
// The handler only writes the signal number into a pipe (async-signal-safe); a thread of the
// watcher reads it and posts. Only the first signal is posted: the ones after it, typically
// a second Ctrl+C while the track is being exported, are counted and otherwise ignored, so
// nothing cuts the shutdown short. A signal that comes before a target is set is held and
// posted by `deliver_to`; one whose target window is gone is dropped. The handlers stay until
// the watcher is destroyed, which puts the previous ones back.
//
// One watcher per process: a second one while the first lives refuses to install (`installed`
// is false).

#include "platform/window/window_types.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class SignalWatcher {
public:
    SignalWatcher();
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // The handlers are in place.
    bool installed() const { return installed_; }

    // Where the first signal goes: `message` to `window`, wparam the signal number, lparam 0.
    // Posts at once when a signal already came and was not delivered yet. Any thread.
    void deliver_to(WindowHandle window, std::uint32_t message);

    // Signals taken so far, the delivered one included.
    int received() const { return received_.load(); }

private:
    void watch();
    void take(int signal_number);
    void deliver_held(std::unique_lock<std::mutex>& lock);

    bool installed_ = false;
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::atomic<int> received_{0};
    std::mutex mutex_;
    WindowHandle window_ = 0;
    std::uint32_t message_ = 0;
    int held_signal_ = 0; // a signal waiting for a target
    bool delivered_ = false;
    std::thread thread_;
};

} // namespace platform
