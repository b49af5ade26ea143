/*
 * Tests fundo's Thread, Event, Mutex and atomic helpers, and os::sleep, with real threads.
 * BodyThread runs a function supplied by the test as its run method. Its destructor requests
 * termination and then joins, so a test that fails early does not leave a thread running. Checks
 * that depend on timing either poll with eventually for up to ten seconds or sleep briefly to give
 * a wrongly released thread time to show itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/fundo/atomic.h"
#include "base/fundo/event.h"
#include "base/fundo/mutex.h"
#include "base/fundo/thread.h"
#include "base/os/sleep.h"

namespace {

// A thread whose body is given by the test.
class BodyThread : public fundo::Thread {
public:
    // The body receives its own thread so it can poll need_termination.
    explicit BodyThread(std::function<void(BodyThread&)> body) : body_(std::move(body)) {}
    ~BodyThread() override
    {
        // The request must come before join, or a body that loops on need_termination would keep
        // join waiting for ever.
        request_termination();
        join();
    }

private:
    void run() override { body_(*this); }

    std::function<void(BodyThread&)> body_;
};

// Waits (with a generous real limit) until the condition holds.
bool eventually(const std::function<bool()>& condition)
{
    // Polls every millisecond and returns false once ten seconds have passed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(Thread, BodyRunsUntilTerminationIsRequested)
{
    std::atomic<int> rounds{0};
    BodyThread thread([&](BodyThread& self) {
        while (!self.need_termination()) {
            ++rounds;
            os::sleep(1);
        }
    });
    EXPECT_FALSE(thread.need_termination());
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return rounds.load() > 2; }));
    thread.request_termination();
    EXPECT_TRUE(thread.need_termination());
    thread.join();
    // Once join has returned the body cannot run again, so the count stays fixed across a 5 ms
    // sleep.
    const int after_join = rounds.load();
    os::sleep(5);
    EXPECT_EQ(rounds.load(), after_join);
}

TEST(Thread, SecondStartWithoutJoinFailsAndStartsNothing)
{
    std::atomic<int> runs{0};
    fundo::Event release;
    BodyThread thread([&](BodyThread&) {
        ++runs;
        release.wait();
    });
    ASSERT_TRUE(thread.start());
    // A thread that is still running, and not yet joined, refuses a second start, and the body
    // runs only once.
    EXPECT_FALSE(thread.start());
    release.set();
    thread.join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, BodyThatReturnedStillHoldsItsThreadUntilJoined)
{
    std::atomic<int> runs{0};
    BodyThread thread([&](BodyThread&) { ++runs; });
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return runs.load() == 1; }));
    // Even after the body has returned, start fails until join. After join the same object can
    // start again.
    EXPECT_FALSE(thread.start());
    thread.join();
    EXPECT_EQ(runs.load(), 1);
    ASSERT_TRUE(thread.start());
    thread.join();
    EXPECT_EQ(runs.load(), 2);
}

TEST(Thread, StartClearsAnEarlierStopRequest)
{
    std::atomic<bool> saw_request{true};
    // saw_request starts true, so a false value proves the body ran and saw no request. start
    // clears the request made beforehand.
    BodyThread thread([&](BodyThread& self) { saw_request = self.need_termination(); });
    thread.request_termination();
    ASSERT_TRUE(thread.start());
    thread.join();
    EXPECT_FALSE(saw_request.load());
}

TEST(Thread, JoinWithoutStartReturnsAtOnce)
{
    BodyThread thread([](BodyThread&) {});
    // join on a thread that never started returns at once, and so does a second join.
    thread.join();
    thread.join();
}

TEST(Event, AutoResetReleasesExactlyOneWaitPerSet)
{
    fundo::Event event;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            event.wait();
            ++passed;
        });
    }
    // One set releases only one of the two waiters. The 30 ms sleep gives the second waiter a
    // chance to pass wrongly.
    event.set();
    ASSERT_TRUE(eventually([&] { return passed.load() == 1; }));
    os::sleep(30);
    EXPECT_EQ(passed.load(), 1);
    event.set();
    ASSERT_TRUE(eventually([&] { return passed.load() == 2; }));
    for (auto& waiter : waiters)
        waiter.join();
}

TEST(Event, AutoResetSetBeforeTheWaitIsKeptForOneWait)
{
    fundo::Event event;
    // Two sets before any wait keep a single signal. The first wait uses it, so the new waiter
    // blocks until the next set.
    event.set();
    event.set();
    event.wait();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        event.wait();
        passed = true;
    });
    os::sleep(30);
    EXPECT_FALSE(passed.load());
    event.set();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(Event, ManualResetReleasesEveryWaitAndStaysSignalled)
{
    // true makes the event manual-reset: one set releases all three waiters and it stays
    // signalled, so the last wait returns at once.
    fundo::Event event(true);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            event.wait();
            ++passed;
        });
    }
    event.set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed.load(), 3);
    event.wait();
}

TEST(Mutex, IsReentrantForItsHolderAndExcludesOthers)
{
    fundo::Mutex mutex;
    std::atomic<bool> other_has_it{false};
    // This thread locks twice, and the other thread stays blocked until both locks have been
    // undone.
    mutex.lock();
    mutex.lock();
    std::thread other([&] {
        fundo::MutexGuard guard(mutex);
        other_has_it = true;
    });
    mutex.unlock();
    os::sleep(30);
    EXPECT_FALSE(other_has_it.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(other_has_it.load());
}

TEST(Mutex, GuardSerialisesWritersAndUnlocksWhenAnExceptionPasses)
{
    fundo::Mutex mutex;
    // total is a plain long, so only the guard prevents lost updates: 4 threads times 10000
    // increments give 40000.
    long total = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                fundo::MutexGuard guard(mutex);
                ++total;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(total, 40000);

    EXPECT_THROW(
        {
            fundo::MutexGuard guard(mutex);
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    // The guard's destructor ran as the exception left its scope, so the other thread can take the
    // mutex. Otherwise this join would never return.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        fundo::MutexGuard guard(mutex);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(Atomic, IncrementAndDecrementReturnTheNewValueAcrossThreads)
{
    std::int32_t count = 0;
    // Both calls return the new value, and the count may go below zero.
    EXPECT_EQ(fundo::atomic_increment(&count), 1);
    EXPECT_EQ(fundo::atomic_decrement(&count), 0);
    EXPECT_EQ(fundo::atomic_decrement(&count), -1);
    EXPECT_EQ(fundo::atomic_increment(&count), 0);

    std::vector<std::thread> counters;
    for (int t = 0; t < 4; ++t) {
        // Even values of t only increment, while odd values increment and then decrement. That
        // leaves 2 threads times 10000, so the count ends at 20000.
        counters.emplace_back([&count, t] {
            for (int i = 0; i < 10000; ++i) {
                fundo::atomic_increment(&count);
                if (t % 2 != 0)
                    fundo::atomic_decrement(&count);
            }
        });
    }
    for (auto& counter : counters)
        counter.join();
    EXPECT_EQ(fundo::atomic_read(&count), 20000);
}

TEST(Sleep, WaitsAtLeastTheGivenTime)
{
    const auto before = std::chrono::steady_clock::now();
    os::sleep(20);
    // The measured time must be at least the 20 ms requested.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

} // namespace
