/*
 * Provides the process clock, which reads either CLOCK_MONOTONIC or a test value kept in two
 * atomics (whether a fake clock is installed, and its time). Every change to the fake clock,
 * including installing and removing it, calls each registered watch while holding the registry
 * mutex. A watch unregistering itself therefore waits until no callback is running.
 */
#include "platform/device/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace platform {
namespace {

std::atomic<bool> g_fake{false};
std::atomic<std::uint64_t> g_fake_ms{0};

// Watches are called with this mutex held, so that a watch being unregistered is never
// called afterwards; that is why a watch must not be registered under its own mutex.
struct WatchRegistry {
    std::mutex mutex;
    std::map<std::uint64_t, std::function<void()>> watches;
    std::uint64_t next_id = 1;
};

WatchRegistry& registry()
{
    // The registry is allocated once and never deleted.
    static WatchRegistry* r = new WatchRegistry; // outlives every static that waits
    return *r;
}

void notify_watches()
{
    WatchRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    for (auto& [id, call] : r.watches)
        call();
}

std::uint64_t to_ms(const timespec& ts)
{
    // For example, 2 s and 345,678,901 ns give 2345 ms. Sub-millisecond remainders are dropped.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t real_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return to_ms(ts);
}

} // namespace

std::uint64_t monotonic_ms()
{
    if (g_fake.load(std::memory_order_acquire))
        return g_fake_ms.load(std::memory_order_acquire);
    return real_ms();
}

std::uint64_t coarse_monotonic_ms()
{
    if (g_fake.load(std::memory_order_acquire))
        return g_fake_ms.load(std::memory_order_acquire);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return to_ms(ts);
}

std::uint32_t tick_count()
{
    // Keeps the low 32 bits. For example, 2^32 + 5 ms gives 5.
    return static_cast<std::uint32_t>(monotonic_ms());
}

bool clock_is_fake()
{
    return g_fake.load(std::memory_order_acquire);
}

FakeClock::FakeClock(std::uint64_t start_ms)
{
    if (g_fake.load()) {
        std::fputs("platform::FakeClock: a fake clock is already installed\n", stderr);
        std::abort();
    }
    // The time is stored before the flag, so any reader that sees the flag set with acquire also
    // sees the start value.
    g_fake_ms.store(start_ms, std::memory_order_release);
    g_fake.store(true, std::memory_order_release);
    notify_watches();
}

FakeClock::~FakeClock()
{
    g_fake.store(false, std::memory_order_release);
    notify_watches();
}

std::uint64_t FakeClock::now() const
{
    return g_fake_ms.load(std::memory_order_acquire);
}

void FakeClock::advance(std::uint64_t ms)
{
    g_fake_ms.fetch_add(ms, std::memory_order_acq_rel);
    notify_watches();
}

void FakeClock::set(std::uint64_t ms)
{
    std::uint64_t old = g_fake_ms.load(std::memory_order_acquire);
    // The loop only ever raises the value. compare_exchange_weak reloads old on failure, and the
    // loop stops once ms is not above old. For example, at 5000, set(4000) changes nothing but
    // still notifies the watches.
    while (ms > old && !g_fake_ms.compare_exchange_weak(old, ms, std::memory_order_acq_rel)) {
    }
    notify_watches();
}

ClockWatch::ClockWatch(std::function<void()> on_change)
{
    WatchRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // Ids start at 1 and are never reused, so erasing one never removes another watch.
    id_ = r.next_id++;
    r.watches.emplace(id_, std::move(on_change));
}

ClockWatch::~ClockWatch()
{
    WatchRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.watches.erase(id_);
}

namespace detail {
void wait_real_ms(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint64_t ms)
{
    // Long waits are taken in slices so the deadline arithmetic never overflows.
    constexpr std::uint64_t slice = 3600u * 1000u;
    // For example, a 10-hour wait sleeps at most one hour (3,600,000 ms) per call. The loop in
    // wait_until_ms then recomputes the time left.
    cv.wait_for(lock, std::chrono::milliseconds(ms < slice ? ms : slice));
}
} // namespace detail

} // namespace platform
