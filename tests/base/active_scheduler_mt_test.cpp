#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/active/c_active.h"
#include "base/active/c_active_scheduler.h"
#include "base/fundo/event.h"
#include "base/fundo/thread.h"
#include "base/os/application.h"
#include "base/os/sleep.h"
#include "platform/window/message.h"
#include "support/scheduler_sandbox.h"

namespace {

using test_support::pump_messages;
using test_support::pump_until;

// An object completed by the test; RunL records its name.
class Recorder : public CActive {
public:
    Recorder(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal)
    {}
    ~Recorder() override { Cancel(); }

    std::function<void()> on_cancel;
    std::function<void()> after_run;

protected:
    void RunL() override
    {
        journal_.push_back(name_);
        if (after_run)
            after_run();
    }
    // By default the pending work completes at once, unless it has completed already.
    void DoCancel() override
    {
        if (on_cancel)
            on_cancel();
        else
            NotifyIfActive();
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

class ActiveScheduler : public testing::Test {
protected:
    CActiveScheduler& scheduler() { return application_->get_scheduler(); }

    // The next waiting message of the scheduler's window, taken from the queue.
    bool take_scheduler_message(platform::Message& message)
    {
        return platform::peek_message(message, scheduler().window(),
                                      CActiveScheduler::message_ready,
                                      CActiveScheduler::message_ready);
    }

    test_support::SchedulerSandbox sandbox_;
    std::unique_ptr<os::Application> application_ = std::make_unique<os::Application>(0);
    std::vector<std::string> journal_;
};

TEST_F(ActiveScheduler, OneMessageRunsEveryObjectNotifiedBeforeItInOrder)
{
    Recorder a("A", journal_);
    Recorder b("B", journal_);
    a.SetActive();
    b.SetActive();
    std::thread reader([&] {
        b.Notify();
        a.Notify();
    });
    reader.join();
    EXPECT_TRUE(a.IsActive());

    platform::Message message;
    ASSERT_TRUE(take_scheduler_message(message));
    platform::dispatch_message(message);
    EXPECT_EQ(journal_, (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());

    ASSERT_TRUE(take_scheduler_message(message));
    platform::dispatch_message(message);
    EXPECT_EQ(journal_.size(), 2u);
    EXPECT_FALSE(take_scheduler_message(message));
}

TEST_F(ActiveScheduler, RunLMaySetItsObjectActiveAgain)
{
    Recorder a("A", journal_);
    int rounds = 0;
    a.after_run = [&] {
        if (++rounds < 3) {
            a.SetActive();
            a.Notify();
        }
    };
    a.SetActive();
    a.Notify();
    pump_messages();
    EXPECT_EQ(journal_, (std::vector<std::string>{"A", "A", "A"}));
    EXPECT_FALSE(a.IsActive());
}

TEST_F(ActiveScheduler, CancelDropsAReadyObject)
{
    Recorder a("A", journal_);
    a.SetActive();
    a.Notify();
    a.Cancel();
    EXPECT_FALSE(a.IsActive());
    pump_messages();
    EXPECT_TRUE(journal_.empty());
}

TEST_F(ActiveScheduler, CancelOfAnIdleObjectDoesNothing)
{
    Recorder a("A", journal_);
    bool cancelled = false;
    a.on_cancel = [&] {
        cancelled = true;
        a.Notify();
    };
    a.Cancel();
    EXPECT_FALSE(cancelled);
    a.SetActive();
    a.Cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(a.IsActive());
}

TEST_F(ActiveScheduler, CancelWaitsForALaterCompletionAndKeepsOthersRunning)
{
    Recorder a("A", journal_);
    Recorder b("B", journal_);
    a.SetActive();
    b.SetActive();
    std::thread completer;
    fundo::Event go;
    // The completion arrives from another thread only after the cancel began to wait, and
    // another object is completed before it.
    a.on_cancel = [&] {
        completer = std::thread([&] {
            go.wait();
            b.Notify();
            os::sleep(20);
            a.Notify();
        });
        go.set();
    };
    a.Cancel();
    completer.join();
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(b.IsActive());
    EXPECT_TRUE(journal_.empty());

    // The messages the cancel took are made up for by one of its own.
    platform::Message message;
    ASSERT_TRUE(take_scheduler_message(message));
    platform::dispatch_message(message);
    EXPECT_EQ(journal_, (std::vector<std::string>{"B"}));
}

TEST_F(ActiveScheduler, QuitRequestDuringACancelIsKeptForTheProgramsLoop)
{
    Recorder a("A", journal_);
    a.SetActive();
    std::thread completer;
    a.on_cancel = [&] {
        platform::post_quit_message(7);
        completer = std::thread([&] {
            os::sleep(20);
            a.Notify();
        });
    };
    a.Cancel();
    completer.join();
    EXPECT_FALSE(a.IsActive());
    platform::Message message;
    ASSERT_TRUE(platform::peek_message(message, 0, platform::WM_QUIT, platform::WM_QUIT));
    EXPECT_EQ(message.message, platform::WM_QUIT);
    EXPECT_EQ(message.wparam, 7u);
    pump_messages();
    EXPECT_TRUE(journal_.empty());
}

TEST_F(ActiveScheduler, NotifyIfActiveCompletesOnlyAnActiveObjectNotYetReady)
{
    Recorder a("A", journal_);
    EXPECT_FALSE(a.NotifyIfActive());
    a.SetActive();
    EXPECT_TRUE(a.NotifyIfActive());
    EXPECT_FALSE(a.NotifyIfActive());
    pump_messages();
    EXPECT_EQ(journal_, (std::vector<std::string>{"A"}));
    EXPECT_FALSE(a.NotifyIfActive());
}

TEST_F(ActiveScheduler, IdsGrowByOneFromObjectToObject)
{
    Recorder a("A", journal_);
    Recorder b("B", journal_);
    EXPECT_GE(a.id(), 1);
    EXPECT_EQ(b.id(), a.id() + 1);
}

// A reader thread that hands completions to the UI thread as fast as it can, the way a serial
// driver's reader does: complete, wait until the UI thread has taken it, again; on a stop
// request, or after its own last round, it completes once more if still active.
class TightReader : public fundo::Thread, public CActive {
public:
    TightReader(int rounds, std::atomic<long>& completions)
        : rounds_(rounds), completions_(completions)
    {
        SetActive();
        start();
    }
    ~TightReader() override
    {
        Cancel();
        request_termination();
        released_.set();
        join();
    }

private:
    void run() override
    {
        for (int round = 0; round < rounds_ && !need_termination(); ++round) {
            Notify();
            released_.wait();
        }
        finished_.store(true);
        NotifyIfActive();
    }
    void RunL() override
    {
        ++completions_;
        if (finished_.load())
            return;
        SetActive();
        released_.set();
    }
    void DoCancel() override
    {
        request_termination();
        released_.set();
    }

    const int rounds_;
    std::atomic<long>& completions_;
    fundo::Event released_;
    std::atomic<bool> finished_{false};
};

TEST_F(ActiveScheduler, ReaderCompletingInATightLoopSurvivesCancelAndDelete)
{
    std::atomic<long> completions{0};
    for (int i = 0; i < 3000; ++i) {
        // Reader rounds and pumped messages vary, so the cancel meets the reader at every
        // stage: before its first completion, between two, and around its last one. On a
        // loaded machine the reader threads may all start too late for any look at the
        // queue, so now and then one is waited for until it has completed once.
        const long before = completions.load();
        auto reader = std::make_unique<TightReader>(i % 7, completions);
        platform::Message message;
        for (int pumped = 0; pumped < i % 5 && platform::peek_message(message); ++pumped)
            platform::dispatch_message(message);
        if (i % 97 == 0) {
            ASSERT_TRUE(pump_until([&] { return completions.load() > before; }));
        }
        reader.reset();
    }
    pump_messages();
    EXPECT_GT(completions.load(), 0);
}

TEST_F(ActiveScheduler, ReaderThatEndsOnItsOwnReportsItsEnd)
{
    std::atomic<long> completions{0};
    TightReader reader(3, completions);
    ASSERT_TRUE(pump_until([&] { return !reader.IsActive(); }));
    EXPECT_EQ(completions.load(), 4);
}

bool non_zero_exit(int status)
{
    return !testing::ExitedWithCode(0)(status);
}

// Only what the base class does: its destructor does not cancel.
struct Bare : CActive {
    void RunL() override {}
    void DoCancel() override {}
};

class ActiveSchedulerDeathTest : public ActiveScheduler {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ActiveSchedulerDeathTest, DestroyingAnActiveObjectIsFatal)
{
    EXPECT_EXIT(
        {
            auto* bare = new Bare;
            bare->SetActive();
            delete bare;
        },
        non_zero_exit, "Active object [0-9]+ is already active");
}

TEST_F(ActiveSchedulerDeathTest, SettingAnActiveObjectActiveIsFatal)
{
    Recorder a("A", journal_);
    a.SetActive();
    EXPECT_EXIT(a.SetActive(), non_zero_exit, "Object [0-9]+ is already active");
    a.Cancel();
}

TEST_F(ActiveSchedulerDeathTest, NotifyingAnIdleObjectIsFatal)
{
    Recorder a("A", journal_);
    EXPECT_EXIT(
        {
            std::thread reader([&] { a.Notify(); });
            reader.join();
        },
        non_zero_exit, "Active object [0-9]+ is not active");
}

TEST_F(ActiveSchedulerDeathTest, CancellingAPendingObjectOffTheUiThreadIsFatal)
{
    Recorder a("A", journal_);
    a.on_cancel = [] {};
    a.SetActive();
    EXPECT_EXIT(
        {
            std::thread other([&] { a.Cancel(); });
            other.join();
        },
        non_zero_exit, "Active object [0-9]+ is cancelled outside the UI thread");
    a.on_cancel = nullptr;
    a.Cancel();
}

TEST_F(ActiveSchedulerDeathTest, SchedulerEndingWithLiveObjectsIsFatal)
{
    EXPECT_EXIT(
        {
            auto* leaked = new Bare;
            leaked->SetActive();
            application_.reset();
        },
        non_zero_exit,
        "Some active objects still live while scheduler is terminating active_counter=1");
}

} // namespace
