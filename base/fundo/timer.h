#pragma once

#include <cstdint>
#include <memory>

#include "base/active/c_active.h"
#include "base/fundo/nocopy.h"

namespace fundo {

// A one-shot timer in seconds whose listener is called on the UI thread.
//
// Started, restarted and cancelled from any thread (a reader thread may start one): each is
// one step under the scheduler's lock, so a cancel and a restart on two threads never wait for
// each other and the later one holds. A cancel on another thread does not wait for a listener
// call the UI thread has already begun. Starting a pending timer restarts it from now, so its
// listener is called once. Delays of 10,000,000 ms (about 2.8 hours) or more get no window
// timer of their own and fire at the first timer check after they are due.
class Timer : Nocopy {
public:
    class Listener {
    public:
        // The timer expired; it is no longer active, so it may be started again from here.
        virtual void on_timer_event(Timer* timer) = 0;
        virtual ~Listener() = default;
    };

    // The active object behind a timer, kept in the scheduler's timer list while pending.
    class Impl : public CActive {
    public:
        explicit Impl(Timer& owner) : owner_(owner) {}

        // (Re)starts the timer `delay_ms` from now.
        void start(std::int32_t delay_ms);

        // The tick count when the timer is due; read and written under the scheduler's lock.
        std::uint32_t due = 0;

    protected:
        // Calls the owning timer's listener.
        void RunL() override;
        // Nothing to hurry: the scheduler's cancel takes the timer out of its lists itself.
        void DoCancel() override;

    private:
        Timer& owner_;
    };

    // The listener is not owned.
    explicit Timer(Listener* listener);
    // Cancels the timer first.
    virtual ~Timer();

    // Fires once, `seconds` from now (truncated to whole milliseconds; negative or not a
    // number: at once). A pending timer is restarted.
    void start(double seconds);
    // Afterwards the timer is not active and its listener is not called for the cancelled run.
    void cancel();
    // True from start until the listener is called or the timer is cancelled.
    bool is_active() const;

private:
    std::unique_ptr<Impl> impl_;
    Listener* listener_;
};

} // namespace fundo
