
/*
 * Exercises the cross-thread message queue: posts from several threads, sends that run on the
 * receiving window's thread, and nested sends between two looping threads. It also covers sends
 * dropped because the window was destroyed or the send timed out, and timers and timed waits
 * driven by FakeClock. All test windows share mt_proc. Its WM_USER+7 case records the running
 * thread and a call count in the atomics below, so a test can tell where and whether a send was
 * delivered.
 */
#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Written by the WM_USER+7 case, so the send tests can compare it with the main thread's id.
std::atomic<std::thread::id> g_ran_on{};
std::atomic<int> g_calls{0};
std::atomic<WindowHandle> g_peer{0};

LResult mt_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    switch (m) {
    case WM_USER + 7:
        g_ran_on = std::this_thread::get_id();
        ++g_calls;
        return 42;
    case WM_USER + 1: // asks the peer window, which asks back
        return send_message(g_peer.load(), WM_USER + 2, 0, 0) + 1;
    case WM_USER + 2:
        // b keeps a's handle in its user data and sends back to a while a is still blocked in its
        // own send to b. a's waiting send must therefore deliver incoming sends, or the two
        // threads deadlock; this hop adds 10 to b's 100.
        return send_message(static_cast<WindowHandle>(get_window_user_data(h)), WM_USER + 3, 0, 0) +
               10;
    case WM_USER + 3:
        return 100;
    default:
        return default_window_proc(h, m, w, l);
    }
}

WindowHandle make_window()
{
    register_class(WindowClass{u"TestThreads", mt_proc, 0, 0});
    CreateInfo info;
    info.class_name = u"TestThreads";
    info.style = WS_POPUP;
    return create_window(info);
}

LResult quitting_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    // Posting quit makes the thread's get_message return 0, which ends its loop; every other
    // message falls through to mt_proc.
    if (m == WM_USER + 99) {
        post_quit_message(0);
        return 0;
    }
    return mt_proc(h, m, w, l);
}

TEST(MessageThreads, PostsFromSeveralThreadsWakeAWaitingGetInTheirOrder)
{
    const WindowHandle w = make_window();
    constexpr int threads = 4;
    constexpr int per_thread = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([w, t] {
            for (int i = 0; i < per_thread; ++i)
                ASSERT_TRUE(post_message(w, WM_USER + 1, static_cast<WParam>(t), i));
        });
    std::vector<LParam> last(threads, -1);
    for (int n = 0; n < threads * per_thread; ++n) {
        Message m;
        ASSERT_EQ(1, get_message(m, 0, WM_USER + 1, WM_USER + 1));
        // wparam names the sender and last starts at -1, so each thread's posts must come out in
        // their own order from 0 with none lost: after lparam 6 from thread 2, the next one from
        // it is 7.
        ASSERT_EQ(last[m.wparam] + 1, m.lparam);
        last[m.wparam] = m.lparam;
    }
    for (auto& p : posters)
        p.join();
    destroy_window(w);
}

TEST(MessageThreads, SendFromAnotherThreadRunsOnTheWindowsThread)
{
    const WindowHandle w = make_window();
    g_calls = 0;
    std::atomic<LResult> result{0};
    std::thread sender([&] {
        result = send_message(w, WM_USER + 7, 0, 0);
        post_message(w, WM_USER + 8, 0, 0);
    });
    // The send is delivered inside this get; only the post comes out of it.
    Message m;
    ASSERT_EQ(1, get_message(m, 0, WM_USER + 8, WM_USER + 8));
    sender.join();
    // 42 reached the sender, the proc ran once, and it ran on this thread rather than the
    // sender's.
    EXPECT_EQ(42, result.load());
    EXPECT_EQ(1, g_calls.load());
    EXPECT_EQ(std::this_thread::get_id(), g_ran_on.load());
    destroy_window(w);
}

TEST(MessageThreads, ThreadsSendingToEachOtherDoNotBlock)
{
    register_class(WindowClass{u"TestQuitting", quitting_proc, 0, 0});
    // Two threads whose windows send to each other while they wait for an answer.
    std::atomic<WindowHandle> a{0}, b{0};
    auto loop = [](std::atomic<WindowHandle>& out) {
        CreateInfo info;
        info.class_name = u"TestQuitting";
        out = create_window(info);
        Message m;
        while (get_message(m) > 0)
            dispatch_message(m);
        destroy_window(out);
    };
    std::thread ta(loop, std::ref(a));
    std::thread tb(loop, std::ref(b));
    while (a == 0 || b == 0)
        std::this_thread::yield();
    g_peer = b.load();
    set_window_user_data(b, static_cast<std::intptr_t>(a.load()));
    // main -> a (+1): a -> b (+10): b -> a again while a waits (100).
    EXPECT_EQ(111, send_message(a, WM_USER + 1, 0, 0));
    // Each loop ends on its own quit and destroys its window on its own thread before the joins
    // return.
    post_message(a, WM_USER + 99, 0, 0);
    post_message(b, WM_USER + 99, 0, 0);
    ta.join();
    tb.join();
}

TEST(MessageThreads, SendToAWindowDestroyedBeforeDeliveryAnswersZero)
{
    const WindowHandle w = make_window();
    g_calls = 0;
    std::atomic<LResult> result{-1};
    std::thread sender([&] { result = send_message(w, WM_USER + 7, 0, 0); });
    // Polls until the send is queued for this thread, so the window is destroyed before the send
    // can be delivered; the sender then gets 0.
    while (!sent_message_waiting())
        std::this_thread::yield();
    destroy_window(w);
    sender.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(0, g_calls.load());
}

TEST(MessageThreads, SendTimeOutWithdrawsTheMessage)
{
    FakeClock clock;
    const WindowHandle w = make_window();
    g_calls = 0;
    std::atomic<bool> answered{true};
    std::thread sender([&] {
        LResult r = 0;
        answered = send_message_timeout(w, WM_USER + 7, 0, 0, 300, &r);
    });
    // Queued means the sender's time-out runs: fake time moves only from then on.
    while (!sent_message_waiting())
        std::this_thread::yield();
    clock.advance(299);
    EXPECT_TRUE(sent_message_waiting());
    // The last millisecond reaches the 300 ms time-out: the sender gets false, and the message
    // leaves the queue.
    clock.advance(1);
    sender.join();
    EXPECT_FALSE(answered.load());
    EXPECT_FALSE(sent_message_waiting());
    Message m;
    while (peek_message(m))
        dispatch_message(m);
    EXPECT_EQ(0, g_calls.load()); // withdrawn, never delivered later
    destroy_window(w);
}

TEST(MessageThreads, TimerStartedFromAnotherThreadWakesTheWaitingGet)
{
    FakeClock clock;
    const WindowHandle w = make_window();
    std::thread starter([&] {
        // The timer is set from the starter thread with a 100 ms period. Advancing by exactly 100
        // makes it due, which must wake the get waiting on the main thread.
        set_timer(w, 5, 100);
        clock.advance(100);
    });
    Message m;
    ASSERT_EQ(1, get_message(m, w, WM_TIMER, WM_TIMER));
    EXPECT_EQ(5u, m.wparam);
    starter.join();
    kill_timer(w, 5);
    destroy_window(w);
}

TEST(MessageThreads, TimersOnlyFireWhenTheFakeClockReachesThem)
{
    FakeClock clock;
    const WindowHandle w = make_window();
    const std::uint64_t start = clock.now();
    set_timer(w, 1, 250);
    set_timer(w, 2, 100);
    std::atomic<bool> stop{false};
    // Steps fake time 50 ms at a time until four timer messages have been collected. The steps can
    // outrun the loop, so only lower bounds on the firing times are checked.
    std::thread ticker([&] {
        while (!stop) {
            clock.advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::pair<WParam, std::uint64_t>> fired;
    while (fired.size() < 4) {
        Message m;
        ASSERT_EQ(1, get_message(m, w, WM_TIMER, WM_TIMER));
        fired.emplace_back(m.wparam, clock.now() - start);
    }
    stop = true;
    ticker.join();
    for (const auto& [id, at] : fired)
        EXPECT_GE(at, id == 1 ? 250u : 100u);
    EXPECT_EQ(2u, fired[0].first); // the shorter period comes due first
    destroy_window(w);
}

TEST(MessageThreads, WaitWithTimeOutReturnsWhenFakeTimeReachesIt)
{
    FakeClock clock;
    const WindowHandle w = make_window();
    const std::uint64_t before = clock.now();
    // Fake time creeps on until the wait returns, which it must not do before 500 ms.
    std::atomic<bool> returned{false};
    std::thread mover([&] {
        while (!returned) {
            clock.advance(1);
            std::this_thread::yield();
        }
    });
    // No message arrives, so false means the 500 ms time-out ended the wait.
    EXPECT_FALSE(wait_message(500));
    returned = true;
    EXPECT_GE(clock.now() - before, 500u);
    mover.join();
    destroy_window(w);
}

TEST(MessageThreads, ClockWaitEndsWhenTheFakeClockPassesTheDeadline)
{
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable cv;
    // Watches this mutex and condition variable, so the wait below can end on fake time.
    CvClockWatch watch(mutex, cv);
    const std::uint64_t deadline = clock.now() + 1000;
    std::thread mover([&] { clock.advance(1000); });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate never holds, so only the deadline can end the wait, and false reports that it
    // passed.
    EXPECT_FALSE(wait_until_ms(cv, lock, deadline, [] { return false; }));
    lock.unlock();
    mover.join();
}

} // namespace
