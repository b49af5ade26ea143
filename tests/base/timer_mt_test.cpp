/*
 * Checks fundo::Timer against a fake clock: each test creates timers through the Timers fixture,
 * starts, restarts or cancels them, moves the clock with advance and pumps messages, then compares
 * the names Journal recorded in firing order. Listener calls are expected on the test's own
 * thread, even for a timer started from another thread. Crossing runs a worker step and a UI step
 * concurrently for thousands of rounds, to show that a cancel and a restart racing on two threads
 * leave the later one in force. A death test shows that ending the application with a timer still
 * pending ends the process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/active/c_active_scheduler.h"
#include "base/fundo/timer.h"
#include "base/os/application.h"
#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "support/scheduler_sandbox.h"

namespace {

using test_support::pump_messages;

// Records which timer fired, and on which thread.
class Journal : public fundo::Timer::Listener {
public:
    // Records the timer's name and the calling thread, then runs the optional then hook; names.at
    // throws std::out_of_range for a timer that was not registered by make.
    void on_timer_event(fundo::Timer* timer) override
    {
        fired.push_back(names.at(timer));
        threads.push_back(std::this_thread::get_id());
        if (then)
            then(timer);
    }

    std::map<fundo::Timer*, std::string> names;
    std::vector<std::string> fired;
    std::vector<std::thread::id> threads;
    // Runs after the entry is recorded; ListenerMayStartItsTimerAgain uses it to restart the timer
    // from inside the call.
    std::function<void(fundo::Timer*)> then;
};

class Timers : public testing::Test {
protected:
    // unique_ptr keeps each timer's address fixed as the vector grows, which matters because
    // journal_.names is keyed by that address.
    fundo::Timer& make(const std::string& name)
    {
        timers_.push_back(std::make_unique<fundo::Timer>(&journal_));
        journal_.names[timers_.back().get()] = name;
        return *timers_.back();
    }

    // Moves the fake time on and runs what became due.
    void advance(std::uint64_t ms)
    {
        // Listeners are called from pump_messages, so the pump follows each clock move.
        clock_.advance(ms);
        pump_messages();
    }

    std::vector<std::string> fired() const { return journal_.fired; }

    // Members are built in declaration order, so the sandbox and the fake clock, starting at 5000
    // ms, exist before the application; destruction runs in reverse, so timers_ goes first and
    // application_ outlives every timer.
    test_support::SchedulerSandbox sandbox_;
    platform::FakeClock clock_{5000};
    std::unique_ptr<os::Application> application_ = std::make_unique<os::Application>(0);
    Journal journal_;
    std::vector<std::unique_ptr<fundo::Timer>> timers_;
};

TEST_F(Timers, FireInDueOrderOnTheUiThread)
{
    fundo::Timer& slow = make("slow");
    fundo::Timer& fast = make("fast");
    fundo::Timer& middle = make("middle");
    // A delay in seconds becomes milliseconds: 0.3 s is due 300 ms on, at 5300 on the fake clock.
    // The start order is slow, fast, middle, but the expected firing order follows due time.
    slow.start(0.3);
    fast.start(0.1);
    middle.start(0.2);
    pump_messages();
    EXPECT_TRUE(fired().empty());
    EXPECT_TRUE(slow.is_active());

    // At 99 ms nothing is due; the next 1 ms reaches 100 ms and fires fast alone.
    advance(99);
    EXPECT_TRUE(fired().empty());
    advance(1);
    EXPECT_EQ(fired(), (std::vector<std::string>{"fast"}));
    EXPECT_FALSE(fast.is_active());
    advance(100);
    advance(100);
    EXPECT_EQ(fired(), (std::vector<std::string>{"fast", "middle", "slow"}));
    for (const auto& thread : journal_.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(Timers, TimersDueTogetherFireInStartOrder)
{
    fundo::Timer& first = make("first");
    fundo::Timer& second = make("second");
    first.start(0.05);
    second.start(0.05);
    advance(50);
    EXPECT_EQ(fired(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Timers, DelayIsTruncatedToWholeMilliseconds)
{
    fundo::Timer& timer = make("t");
    // 1.5 ms becomes 1 ms: the pump at 0 ms fires nothing, which rules out rounding to zero, and 1
    // ms fires it, which rules out rounding up to 2.
    timer.start(0.0015);
    pump_messages();
    EXPECT_TRUE(fired().empty());
    advance(1);
    EXPECT_EQ(fired().size(), 1u);
}

TEST_F(Timers, ZeroNegativeAndNotANumberFireAtTheNextMessageWithoutTime)
{
    for (const double seconds : {0.0, -5.0, std::nan("")}) {
        journal_.fired.clear();
        fundo::Timer& timer = make("t");
        timer.start(seconds);
        EXPECT_TRUE(timer.is_active());
        // kill_timer finding nothing under CActiveScheduler::timer_id on the scheduler window
        // shows that an immediate timer is not armed as a window timer; the pump alone fires it.
        EXPECT_FALSE(platform::kill_timer(application_->get_scheduler().window(),
                                          CActiveScheduler::timer_id));
        pump_messages();
        EXPECT_EQ(fired().size(), 1u) << seconds;
    }
}

TEST_F(Timers, RestartMovesTheDueTimeAndFiresOnce)
{
    fundo::Timer& timer = make("t");
    timer.start(0.1);
    // First start at 0 ms is due at 100; the restart at 50 moves it to 150, so 110 fires nothing
    // and 150 fires once, and the extra 500 ms shows the old due time left no second call.
    advance(50);
    timer.start(0.1);
    advance(60);
    EXPECT_TRUE(fired().empty());
    advance(40);
    EXPECT_EQ(fired().size(), 1u);
    advance(500);
    EXPECT_EQ(fired().size(), 1u);
}

TEST_F(Timers, RestartOfATimerAlreadyDueFiresOnceAtTheNewTime)
{
    fundo::Timer& timer = make("t");
    // start(0) makes the timer due at once; restarting before any pump drops that immediate call,
    // so nothing fires until the new 200 ms.
    timer.start(0);
    timer.start(0.2);
    pump_messages();
    EXPECT_TRUE(fired().empty());
    advance(200);
    EXPECT_EQ(fired().size(), 1u);
}

TEST_F(Timers, CancelledTimersAreNotCalled)
{
    fundo::Timer& pending = make("pending");
    fundo::Timer& ready = make("ready");
    fundo::Timer& kept = make("kept");
    pending.start(0.1);
    ready.start(0);
    kept.start(0.1);
    pending.cancel();
    ready.cancel();
    EXPECT_FALSE(pending.is_active());
    EXPECT_FALSE(ready.is_active());
    advance(100);
    EXPECT_EQ(fired(), (std::vector<std::string>{"kept"}));
}

TEST_F(Timers, ListenerMayStartItsTimerAgain)
{
    fundo::Timer& timer = make("t");
    // Inside the call the timer is no longer active, so the hook restarts it for 10 ms; three 10
    // ms steps give exactly three calls.
    journal_.then = [](fundo::Timer* fired_timer) {
        if (!fired_timer->is_active())
            fired_timer->start(0.01);
    };
    timer.start(0.01);
    for (int i = 0; i < 3; ++i)
        advance(10);
    EXPECT_EQ(fired().size(), 3u);
    // The hook is cleared before the cancel, so nothing restarts the timer before teardown.
    journal_.then = nullptr;
    timer.cancel();
}

TEST_F(Timers, TimerStartedFromAWorkerThreadFiresOnTheUiThread)
{
    fundo::Timer& ui = make("ui");
    fundo::Timer& worker = make("worker");
    ui.start(0.3);
    // join makes the worker's start visible before the checks; the call still arrives on this
    // thread during the pump.
    std::thread starter([&] { worker.start(0.2); });
    starter.join();
    EXPECT_TRUE(worker.is_active());
    advance(199);
    EXPECT_TRUE(fired().empty());
    advance(1);
    EXPECT_EQ(fired(), (std::vector<std::string>{"worker"}));
    advance(100);
    EXPECT_EQ(fired(), (std::vector<std::string>{"worker", "ui"}));
    for (const auto& thread : journal_.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(Timers, WorkerThreadMayRestartAndCancelItsTimer)
{
    fundo::Timer& timer = make("t");
    std::thread worker([&] {
        // Only the last start counts: the 100 and 200 ms starts are undone and the 50 ms start
        // fires once; the extra 200 ms shows nothing left over.
        timer.start(0.1);
        timer.start(0.2);
        timer.cancel();
        timer.start(0.05);
    });
    worker.join();
    advance(50);
    advance(200);
    EXPECT_EQ(fired(), (std::vector<std::string>{"t"}));
}

// Rounds in which a worker thread's step crosses the UI thread's step: both start together,
// each after a short spin that varies from round to round, so the two steps meet at every
// distance. A round that does not end within half a minute ends the test program with its
// number, as a hang would otherwise last until the test's time-out.
class Crossing {
public:
    // worker_ and watchdog_ are declared after every field their threads use, so those fields
    // exist before the threads start.
    explicit Crossing(std::function<void()> worker_step)
        : worker_step_(std::move(worker_step)), worker_([this] { serve(); }),
          watchdog_([this] { watch(); })
    {}
    // The worker is stopped before the watchdog is told to finish; finished_ is set under
    // watch_mutex_ so the wait_for predicate cannot miss it.
    ~Crossing()
    {
        start_.store(stopped);
        worker_.join();
        {
            std::lock_guard<std::mutex> lock(watch_mutex_);
            finished_ = true;
        }
        watch_cv_.notify_one();
        watchdog_.join();
    }

    // Runs one round (numbered from 0): the worker's step and `ui_step` on the calling thread.
    // Returns when both are done.
    void cross(int round, const std::function<void()>& ui_step)
    {
        // Rounds must come as 0, 1, 2 and so on: serve waits for start_ to equal its own counter,
        // so a skipped number leaves both sides waiting until the watchdog aborts.
        start_.store(round);
        // For round 12 this thread spins 12 % 11 = 1 unit and the worker 12 * 7 % 13 = 6 units,
        // each unit 40 increments, so the two steps begin at varying offsets.
        spin(round % 11);
        ui_step();
        while (done_.load() != round)
            std::this_thread::yield();
    }

private:
    static constexpr int stopped = -2;

    static void spin(int rounds)
    {
        std::atomic<int> count{0};
        for (int i = 0; i < rounds * 40; ++i)
            count.fetch_add(1, std::memory_order_relaxed);
    }

    void serve()
    {
        for (int round = 0;; ++round) {
            int start = start_.load();
            while (start != round && start != stopped) {
                std::this_thread::yield();
                start = start_.load();
            }
            if (start == stopped)
                return;
            spin(round * 7 % 13);
            worker_step_();
            done_.store(round);
        }
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(watch_mutex_);
        int seen = -1;
        // wait_for returns false only on a 30 s time-out with finished_ still false; the same
        // start_ value at two successive time-outs counts as a hang, so the abort comes 30 to 60 s
        // after the round began.
        while (!watch_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) {
            const int round = start_.load();
            if (round == seen) {
                std::fprintf(stderr, "Round %d of the crossing did not end\n", round);
                std::abort();
            }
            seen = round;
        }
    }

    std::function<void()> worker_step_;
    // -1 before the first round, then the current round, then stopped from the destructor.
    std::atomic<int> start_{-1};
    std::atomic<int> done_{-1};
    std::mutex watch_mutex_;
    std::condition_variable watch_cv_;
    bool finished_ = false;
    std::thread worker_;
    std::thread watchdog_;
};

constexpr int crossing_rounds = 20000;

// Each round the UI thread cancels a pending timer while a worker restarts it, or the worker
// cancels it while the UI thread restarts it: neither waits for the other, and the timer fires
// once when it is left active (the restart came last), else never.
TEST_F(Timers, ACancelAndARestartOnTwoThreadsNeverWaitAndTheLaterHolds)
{
    fundo::Timer& timer = make("t");
    const struct {
        const char* worker_step;
        std::function<void()> worker;
        std::function<void()> ui;
    } cases[] = {
        {"restart", [&] { timer.start(1000); }, [&] { timer.cancel(); }},
        {"cancel", [&] { timer.cancel(); }, [&] { timer.start(1000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worker_step);
        Crossing crossing(c.worker);
        for (int round = 0; round < crossing_rounds; ++round) {
            timer.start(1000);
            crossing.cross(round, c.ui);
            // A timer still active after both steps must fire exactly once, else never, so the
            // expected count is the calls so far plus one when active.
            const std::size_t calls = journal_.fired.size() + (timer.is_active() ? 1 : 0);
            // 1000000 ms equals the 1000 s delay, bringing any pending start due; the clock does
            // not move during the crossing, so every start in the round counts from the same time.
            advance(1000000);
            ASSERT_EQ(journal_.fired.size(), calls) << round;
            ASSERT_FALSE(timer.is_active()) << round;
        }
    }
}

TEST_F(Timers, TickCountWrapDoesNoHarm)
{
    // Time starts 30 ms short of 2^32 ms, so the 100 ms delay ends 70 ms past the wrap; at 60 ms
    // it must not fire, at 100 ms it fires once.
    clock_.set((std::uint64_t{1} << 32) - 30);
    fundo::Timer& timer = make("t");
    timer.start(0.1);
    advance(60);
    EXPECT_TRUE(fired().empty());
    advance(40);
    EXPECT_EQ(fired().size(), 1u);
}

TEST_F(Timers, VeryLongDelayFiresAtTheFirstCheckAfterItIsDue)
{
    fundo::Timer& long_one = make("long");
    long_one.start(10000.0);
    // 10000 s is 10000000 ms: this advance reaches the due time yet nothing is called; the timer
    // fires only when nudge's immediate start and the next pump make the scheduler check, and
    // ahead of nudge.
    advance(10000000);
    EXPECT_TRUE(fired().empty());
    fundo::Timer& nudge = make("nudge");
    nudge.start(0);
    pump_messages();
    EXPECT_EQ(fired(), (std::vector<std::string>{"long", "nudge"}));
}

class TimersDeathTest : public Timers {
protected:
    // The threadsafe style re-executes the test binary to run the death statement, the googletest
    // style meant for processes with threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TimersDeathTest, EndingTheApplicationWithAPendingTimerIsFatal)
{
    // The predicate accepts any end except a clean exit with code 0, an abort included, and stderr
    // must match the scheduler's message reporting one live active object.
    EXPECT_EXIT(
        {
            make("t").start(1);
            application_.reset();
        },
        [](int status) { return !testing::ExitedWithCode(0)(status); },
        "Some active objects still live while scheduler is terminating active_counter=1");
}

} // namespace
