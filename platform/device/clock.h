#pragma once

// The one millisecond time source of the process.
//
// Everything that measures elapsed time or waits for a time-out (window timers, the message
// wait, stopwatches, the finder's waits) reads this clock, so a test can replace it with a
// fake one and drive time by hand. While a fake clock is installed, the waits that go through
// `wait_until_ms` below see only fake time: they return when the test advances the fake clock
// past their deadline (or their condition becomes true), never because real time passed.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

// Milliseconds of a monotonic clock (real: CLOCK_MONOTONIC; fake: the test's value).
std::uint64_t monotonic_ms();

// The same clock read cheaply at the kernel's last tick: never ahead of `monotonic_ms`, and
// behind it by a few milliseconds at most. For checks that run very often and may come a little
// late, such as whether a message queue's timer may be due at all.
std::uint64_t coarse_monotonic_ms();

// The same clock as the device's 32-bit tick count: wraps to 0 after 2^32 ms (49.7 days), so
// differences must be taken as signed 32-bit values.
std::uint32_t tick_count();

// True while a fake clock is installed.
bool clock_is_fake();

// A replaced clock for tests. While one exists, `monotonic_ms` returns its value; time moves
// only by `advance` and `set`, which wake every waiting loop so it can look at its deadline
// again. One fake clock at a time (installing a second one is a programming error and aborts).
// Start values near 2^32 let a test exercise the tick count's wrap.
class FakeClock {
public:
    explicit FakeClock(std::uint64_t start_ms = 1000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint64_t now() const;
    void advance(std::uint64_t ms);
    // Moves the time to `ms`; the clock is monotonic, so a value before now is ignored.
    void set(std::uint64_t ms);
};

// A registration that is called whenever the fake clock moves (and when one is installed or
// removed). A waiting loop keeps one alive for as long as it may wait with a time-out, and in
// the callback wakes itself (typically: lock its mutex, notify its condition variable).
// Register and unregister never while holding the mutex that the callback takes.
class ClockWatch {
public:
    explicit ClockWatch(std::function<void()> on_change);
    ~ClockWatch();
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

private:
    std::uint64_t id_;
};

// A condition-variable wait with a deadline on this clock: returns pred() once it is true or
// the deadline (in `monotonic_ms` time) has passed. With the real clock it sleeps on the real
// deadline; with a fake clock it sleeps until woken, so the caller must have a `ClockWatch`
// that notifies `cv` (see `CvClockWatch`).
template <class Pred>
bool wait_until_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   std::uint64_t deadline_ms, Pred pred);

// A `ClockWatch` that wakes one condition variable guarded by one mutex.
class CvClockWatch {
public:
    CvClockWatch(std::mutex& mutex, std::condition_variable& cv)
        : watch_([&mutex, &cv] {
              {
                  std::lock_guard<std::mutex> hold(mutex);
              }
              cv.notify_all();
          })
    {}

private:
    ClockWatch watch_;
};

namespace detail {
// Real-clock wait of at most `ms`; separate so the template needs no <chrono> arithmetic here.
void wait_real_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  std::uint64_t ms);
} // namespace detail

template <class Pred>
bool wait_until_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   std::uint64_t deadline_ms, Pred pred)
{
    for (;;) {
        if (pred())
            return true;
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline_ms)
            return pred();
        if (clock_is_fake())
            cv.wait(lock);
        else
            detail::wait_real_ms(cv, lock, deadline_ms - now);
    }
}

} // namespace platform
