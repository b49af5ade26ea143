#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/fundo/mutex.h"
#include "base/fundo/nocopy.h"
#include "base/fundo/timer.h"
#include "platform/window/window_types.h"

class CActive;

// Runs the completions of active objects and the expiries of timers on the UI thread.
//
// One per process, made by the application object on the UI thread. It owns a hidden window
// (class "CActiveSchedulerClass", title "CActiveScheduler"): a completion posts
// `message_ready` to it, so whatever message loop runs on the UI thread (modal loops included)
// delivers completions; window timer `timer_id` on it is set to the nearest pending timer.
//
// One lock orders everything that touches the ready list, the timer list and the active
// flags, so a completion from a reader thread can never race a cancel on the UI thread. The
// lock is never held while RunL or a timer listener runs; it may be held while the log is
// written, never the reverse.
class CActiveScheduler : fundo::Nocopy {
public:
    // At least one active object is in the ready list.
    static constexpr std::uint32_t message_ready = platform::WM_USER + 5;
    // A timer was started or cancelled on another thread: the UI thread re-arms the window
    // timer.
    static constexpr std::uint32_t message_check_timers = platform::WM_USER + 6;
    // The window timer that stands for the nearest pending fundo::Timer.
    static constexpr std::uintptr_t timer_id = 1;
    // Remaining times of this many milliseconds or more get no window timer: such a timer
    // fires at the first check after it is due.
    static constexpr std::int32_t no_timer_ms = 10000000;

    // Registers the window class (a second registration fails without harm) and creates the
    // hidden window on the calling thread, which becomes the UI thread.
    CActiveScheduler();
    // Fatal when active objects still live; then destroys the window.
    virtual ~CActiveScheduler();

    // Marks the object active. UI thread. Fatal when it is active already.
    void set_active(CActive* object);
    // Appends the object to the ready list and posts `message_ready`. Any thread. Fatal when
    // the object is not active.
    void notify(CActive* object);
    // As notify, but only when the object is active and not in the ready list yet; the test
    // and the completion are one step under the lock. Any thread.
    bool notify_if_active(CActive* object);
    // Runs RunL of every ready object, also of those that become ready meanwhile, in the order
    // they were notified. UI thread. Returns true.
    bool process_actives();
    // Cancels an active object: DoCancel, then waits in the message queue for its completion
    // and drops it. UI thread. A timer is taken out of whichever list holds it in one step
    // under the lock, even when another thread restarted it meanwhile, so a timer may be
    // cancelled on any thread and its cancel never waits.
    void cancel(CActive* object);
    // Notifies every due timer and sets the window timer to the nearest pending one. On
    // another thread the window timer is re-armed by the UI thread.
    void check_timers();

    // (Re)starts a timer due `delay_ms` from now; a timer that is pending or ready is moved,
    // in one step. Any thread.
    void start_timer(fundo::Timer::Impl* timer, std::int32_t delay_ms);

    // Logs "CActive::SetActive() <id>" at every activation (a timer's start among them), "In
    // CActive::Notify() <id>" in every completion and "CActive::RunL() <id>" before every RunL
    // (the launcher traces its few completions this way). Off at first: a recorder that starts
    // a timer every few seconds all day would fill its log.
    void set_trace_log(bool on) { trace_log_.store(on); }

    platform::WindowHandle window() const { return window_; }

private:
    static platform::LResult window_proc(platform::WindowHandle window, std::uint32_t message,
                                         platform::WParam wparam, platform::LParam lparam);

    bool on_ui_thread() const;
    void mark_active(CActive* object);
    void mark_idle(CActive* object);
    bool unlist(CActive* object);
    bool is_ready(CActive* object) const;
    bool take_ready(CActive*& object);
    void append_ready(CActive* object);
    std::int32_t notify_due_timers();
    void arm_window_timer(std::int32_t nearest_ms);

    fundo::Mutex lock_;
    std::int32_t active_counter_ = 0;
    std::deque<CActive*> ready_;
    std::vector<fundo::Timer::Impl*> timers_;
    platform::WindowHandle window_ = 0;
    std::atomic<bool> trace_log_{false};
};
