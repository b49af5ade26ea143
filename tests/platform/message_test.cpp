
/*
 * Checks one thread's window message queue: what get and peek return from posted messages, input,
 * painting, timers and quit, in which order, and to which window. Each test starts with two
 * visible popups side by side, a_ over x 0 to 100 and b_ over 100 to 200, and the queue already
 * drained. Input is injected, and time moves only through FakeClock. plain_proc both answers a
 * reentrant send and records the kinds of messages dispatched to it.
 */
#include "platform/device/clock.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Kinds of messages dispatched to plain_proc; SetUp clears it, so it holds only what the current
// test caused.
std::vector<std::uint32_t> g_seen;
// Current and deepest nesting of the WM_USER + 9 recursion; a test resets g_max_depth before it
// sends.
int g_depth = 0;
int g_max_depth = 0;

LResult plain_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    // WM_USER + 9 with wparam n sends itself n - 1 and returns one more than the inner answer. For
    // n = 5 the calls go 5, 4, 3, 2, 1, 0, which is six nested calls and a g_max_depth of 6. The
    // answers climb 0 to 5 on the way back out.
    if (m == WM_USER + 9) {
        // Sending to a window of the same thread from inside a procedure calls it directly.
        ++g_depth;
        g_max_depth = std::max(g_max_depth, g_depth);
        const LResult r = w > 0 ? send_message(h, WM_USER + 9, w - 1, l) + 1 : 0;
        --g_depth;
        return r;
    }
    // Only these kinds are recorded; every message still goes on to the default procedure.
    if (m >= WM_USER || m == WM_TIMER || m == WM_PAINT || m == WM_CHAR || m == WM_KEYDOWN)
        g_seen.push_back(m);
    return default_window_proc(h, m, w, l);
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two classes differ only in CS_DBLCLKS; the double-click test relies on a_ being of
        // the plain class.
        register_class(WindowClass{u"TestPlain", plain_proc, 0, 0});
        register_class(WindowClass{u"TestDouble", plain_proc, CS_DBLCLKS, 0});
        g_seen.clear();
        // a_ is created first and b_ last, so b_ has the focus when a test begins.
        a_ = make(u"TestPlain", Rect{0, 0, 100, 100});
        b_ = make(u"TestPlain", Rect{100, 0, 200, 100});
        // Creation and first-paint messages are taken here so that no test sees them.
        drain();
    }
    void TearDown() override
    {
        destroy_window(a_);
        destroy_window(b_);
        drain();
    }

    // Creates a window from a rectangle in screen coordinates; WS_CHILD without a parent in the
    // info makes creation fail with 0.
    static WindowHandle make(const std::u16string& cls, Rect r,
                             std::uint32_t style = WS_POPUP | WS_VISIBLE)
    {
        CreateInfo info;
        info.class_name = cls;
        info.style = style;
        info.x = r.left;
        info.y = r.top;
        info.width = r.width();
        info.height = r.height();
        return create_window(info);
    }

    // A 20x20 child at the top left of a_, such as a form's native edit.
    WindowHandle child_of_a() const
    {
        CreateInfo info;
        info.class_name = u"TestPlain";
        info.style = WS_CHILD | WS_VISIBLE;
        info.width = info.height = 20;
        info.parent = a_;
        return create_window(info);
    }

    // Takes everything that is waiting, painting included.
    static void drain()
    {
        Message m;
        // Runs until peek finds nothing, so a message that a handler posts while being dispatched
        // is taken too.
        while (peek_message(m))
            dispatch_message(m);
    }

    // The messages waiting now, in the order get would return them (taken and dispatched).
    static std::vector<std::uint32_t> take_all(std::uint32_t first = 0, std::uint32_t last = 0)
    {
        std::vector<std::uint32_t> out;
        Message m;
        // first and last bound the message kinds, with 0 and 0 meaning all. Dispatching is what
        // lets a paint message go, since taking one alone does not validate.
        while (peek_message(m, 0, first, last)) {
            out.push_back(m.message);
            dispatch_message(m);
        }
        return out;
    }

    WindowHandle a_ = 0;
    WindowHandle b_ = 0;
};

TEST_F(MessageTest, FilteredGetLeavesTheOthersInOrder)
{
    // wparam numbers the posts 1 to 5, so the test can tell which messages were taken and which
    // kept their place.
    post_message(a_, WM_USER + 1, 1, 0);
    post_message(b_, WM_USER + 5, 2, 0);
    post_message(a_, WM_USER + 5, 3, 0);
    post_message(a_, WM_USER + 2, 4, 0);
    post_message(a_, WM_USER + 5, 5, 0);

    Message m;
    // The window filter excludes b_'s WM_USER + 5 (wparam 2). Of a_'s two, the earlier one comes
    // first.
    ASSERT_EQ(1, get_message(m, a_, WM_USER + 5, WM_USER + 5));
    EXPECT_EQ(3u, m.wparam);
    ASSERT_EQ(1, get_message(m, a_, WM_USER + 5, WM_USER + 5));
    EXPECT_EQ(5u, m.wparam);
    EXPECT_FALSE(peek_message(m, a_, WM_USER + 5, WM_USER + 5));

    std::vector<WParam> rest;
    // What remains still comes out in posting order: 1, 2, 4.
    while (peek_message(m, 0, WM_USER, WM_USER + 100))
        rest.push_back(m.wparam);
    EXPECT_EQ((std::vector<WParam>{1, 2, 4}), rest);
}

TEST_F(MessageTest, PeekWithoutRemovalLeavesTheMessage)
{
    post_message(a_, WM_USER + 1, 7, 0);
    Message m;
    // PM_NOREMOVE leaves the message in place, so it can be seen again and then taken.
    ASSERT_TRUE(peek_message(m, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(peek_message(m, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(7u, m.wparam);
    EXPECT_FALSE(peek_message(m));
}

TEST_F(MessageTest, FilterByWindowTakesItsChildrenAndRefusesForeignWindows)
{
    const WindowHandle child = make(u"TestPlain", Rect{0, 0, 10, 10}, WS_CHILD);
    ASSERT_EQ(0u, child); // a child needs a parent
    CreateInfo info;
    info.class_name = u"TestPlain";
    info.style = WS_CHILD;
    info.parent = a_;
    const WindowHandle c = create_window(info);
    post_message(b_, WM_USER + 1, 0, 0);
    post_message(c, WM_USER + 2, 0, 0);
    Message m;
    // Filtering by a_ returns the message posted to its hidden child c. b_'s message stays queued.
    ASSERT_TRUE(peek_message(m, a_));
    EXPECT_EQ(c, m.window);
    EXPECT_FALSE(peek_message(m, a_, WM_USER, WM_USER + 10));
    // An unknown handle makes get return -1 and post fail.
    EXPECT_EQ(-1, get_message(m, 12345));
    EXPECT_FALSE(post_message(12345, WM_USER, 0, 0));
    destroy_window(c);
}

TEST_F(MessageTest, PaintAndTimerComeAfterPostedAndInput)
{
    FakeClock clock;
    // The timer falls due after 10 ticks of the fake clock. Invalidating b_ makes a paint pending,
    // and the key is input.
    set_timer(a_, 1, 10);
    clock.advance(10);
    invalidate_rect(b_, nullptr, false);
    post_message(a_, WM_USER + 1, 0, 0);
    inject_key(0x41, true, u'a');
    // Posted messages come first, then input, then painting, then timers, whatever order they
    // arose in.
    EXPECT_EQ((std::vector<std::uint32_t>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}),
              take_all());
    kill_timer(a_, 1);
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesWhateverTheFilter)
{
    post_message(a_, WM_USER + 1, 0, 0);
    post_quit_message(3);
    Message m;
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_USER + 1, m.message);
    // WM_QUIT passes a filter that would exclude it, but only once the posted message ahead of it
    // is gone.
    ASSERT_TRUE(peek_message(m, a_, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(WM_QUIT, m.message);
    // get returns 0 for WM_QUIT, with the exit code in wparam; taking it leaves nothing.
    EXPECT_EQ(0, get_message(m, a_, WM_USER + 5, WM_USER + 5));
    EXPECT_EQ(3u, m.wparam);
    EXPECT_FALSE(peek_message(m));
}

TEST_F(MessageTest, SendToOwnThreadIsDirectAndReentrant)
{
    g_max_depth = 0;
    EXPECT_EQ(5, send_message(a_, WM_USER + 9, 5, 0));
    EXPECT_EQ(6, g_max_depth);
    // Sending to an unknown window returns 0.
    EXPECT_EQ(0, send_message(98765, WM_USER, 0, 0));
}

TEST_F(MessageTest, TranslatedCharacterComesRightAfterItsKeyDown)
{
    // A key down with the character a, a posted message, then a key up without a character.
    inject_key(0x41, true, u'a');
    post_message(a_, WM_USER + 1, 0, 0);
    inject_key(0x41, false, 0);
    Message m;
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_USER + 1, m.message); // posted messages come before input
    ASSERT_EQ(1, get_message(m));
    ASSERT_EQ(WM_KEYDOWN, m.message);
    EXPECT_EQ(0x41u, m.wparam);
    EXPECT_EQ(b_, m.window); // the last window created has the focus
    // Translating the key down queues its WM_CHAR ahead of the key up that is already waiting.
    EXPECT_TRUE(translate_message(m));
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_CHAR, m.message);
    EXPECT_EQ(static_cast<WParam>(u'a'), m.wparam);
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_KEYUP, m.message);
    EXPECT_FALSE(translate_message(m));

    inject_key(0x0D, true, 0); // a key without a character
    ASSERT_EQ(1, get_message(m));
    // The key has no character, so translate_message returns false and queues nothing.
    EXPECT_FALSE(translate_message(m));
    EXPECT_FALSE(peek_message(m));
}

// A window that a modal box or form disabled takes no key, nor do its children, and its hot
// keys take none: a key goes to the active window instead, and nowhere while that is the
// disabled one.
TEST_F(MessageTest, NoKeyReachesADisabledWindow)
{
    // The child has the focus and a_ holds a hot key on F1, so a key could reach a_ either way.
    const WindowHandle edit = child_of_a();
    set_focus(edit);
    ASSERT_TRUE(register_hot_key(a_, 1, 0, VK_F1));
    drain();
    // Collects only key downs and hot keys while dispatching everything, so key ups and other
    // messages do not count.
    const auto keys_taken = [] {
        std::vector<std::pair<WindowHandle, std::uint32_t>> taken;
        Message m;
        while (peek_message(m)) {
            if (m.message == WM_KEYDOWN || m.message == WM_HOTKEY)
                taken.emplace_back(m.window, m.message);
            dispatch_message(m);
        }
        return taken;
    };
    using Taken = std::vector<std::pair<WindowHandle, std::uint32_t>>;
    // Pressed and released: a key held down would repeat.
    const auto press = [](std::uint32_t key) {
        inject_key(key, true, 0);
        inject_key(key, false, 0);
    };

    // With a_ disabled, neither the focused child nor a_'s hot key takes A or F1.
    enable_window(a_, false);
    press(0x41);
    press(VK_F1);
    EXPECT_EQ(keys_taken(), Taken{}) << "the focus and the active window are disabled";

    // With b_ active and a_ still disabled, F1 is a plain key of b_ rather than a_'s hot key.
    set_active_window(b_);
    drain();
    press(VK_F1);
    EXPECT_EQ(keys_taken(), (Taken{{b_, WM_KEYDOWN}})) << "a plain key of the window in front";

    // Enabled and active again, a_ takes F1 as its hot key, and no key down for F1 is collected.
    enable_window(a_, true);
    set_active_window(a_);
    drain();
    press(VK_F1);
    EXPECT_EQ(keys_taken(), (Taken{{a_, WM_HOTKEY}}));
    unregister_hot_key(a_, 1);
    destroy_window(edit);
}

// A tap on a child of a window that a modal box or form disabled reaches neither the child nor
// the window, as a key does not.
TEST_F(MessageTest, NoTapReachesAChildOfADisabledWindow)
{
    // The child covers 0 to 20 of a_, so a tap at 10,10 hits it and one at 50,50 hits a_ itself.
    const WindowHandle edit = child_of_a();
    drain();
    const auto presses = [] {
        std::vector<WindowHandle> taken;
        Message m;
        while (peek_message(m)) {
            if (m.message == WM_LBUTTONDOWN)
                taken.push_back(m.window);
            dispatch_message(m);
        }
        return taken;
    };
    const auto tap = [](Point at) {
        inject_pointer(PointerAction::down, at);
        inject_pointer(PointerAction::up, at);
    };

    enable_window(a_, false);
    tap(Point{10, 10});
    tap(Point{50, 50});
    EXPECT_EQ(presses(), std::vector<WindowHandle>{}) << "the child and its disabled parent";

    enable_window(a_, true);
    tap(Point{10, 10});
    EXPECT_EQ(presses(), std::vector<WindowHandle>{edit});
    destroy_window(edit);
}

TEST_F(MessageTest, PointerGoesToTheWindowUnderItOrTheCapture)
{
    // The press lands on a_ at 30,40 and the move over b_ at 150,45. The release comes after a_
    // captured the pointer.
    inject_pointer(PointerAction::down, Point{30, 40});
    inject_pointer(PointerAction::move, Point{150, 45});
    set_capture(a_);
    inject_pointer(PointerAction::up, Point{150, 50});
    release_capture();
    Message m;
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_LBUTTONDOWN, m.message);
    EXPECT_EQ(a_, m.window);
    EXPECT_EQ(30, lparam_x(m.lparam));
    EXPECT_EQ(40, lparam_y(m.lparam));
    EXPECT_EQ(a_, get_active_window()); // the press activated its window
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_MOUSEMOVE, m.message);
    // In b_'s client coordinates, 150 - 100 gives 50; the button still held shows as MK_LBUTTON.
    EXPECT_EQ(b_, m.window);
    EXPECT_EQ(50, lparam_x(m.lparam));
    EXPECT_EQ(MK_LBUTTON, m.wparam);
    ASSERT_EQ(1, get_message(m));
    EXPECT_EQ(WM_LBUTTONUP, m.message);
    EXPECT_EQ(a_, m.window);
    EXPECT_EQ(150, lparam_x(m.lparam)); // client coordinates of the capture window
}

TEST_F(MessageTest, DoubleClicksOnlyForClassesThatAskAndOnlyInTime)
{
    FakeClock clock;
    // This window is of class TestDouble, the one with CS_DBLCLKS, and sits below a_ at y 200 to
    // 300.
    const WindowHandle d = make(u"TestDouble", Rect{0, 200, 100, 300});
    drain();
    struct Case {
        WindowHandle window;
        Point second;
        std::uint64_t gap_ms;
        std::uint32_t expected;
    };
    // Second presses 100 or 500 ms after the first, at the same point or 2 pixels off, make double
    // clicks. 501 ms or 10 pixels off do not. On a_, whose class lacks CS_DBLCLKS, none do.
    const std::vector<Case> cases = {
        {d, Point{10, 210}, 100, WM_LBUTTONDBLCLK}, {d, Point{12, 212}, 500, WM_LBUTTONDBLCLK},
        {d, Point{10, 210}, 501, WM_LBUTTONDOWN},   {d, Point{20, 210}, 100, WM_LBUTTONDOWN},
        {a_, Point{10, 10}, 100, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        // Five seconds between cases keep one case's clicks from pairing with the previous case's.
        clock.advance(5000);
        const Point first = c.window == d ? Point{10, 210} : Point{10, 10};
        inject_pointer(PointerAction::down, first);
        inject_pointer(PointerAction::up, first);
        clock.advance(c.gap_ms);
        inject_pointer(PointerAction::down, c.second);
        inject_pointer(PointerAction::up, c.second);
        // Only mouse messages are taken, so the list is the two clicks with the second press given
        // as c.expected.
        EXPECT_EQ(
            (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.expected, WM_LBUTTONUP}),
            take_all(WM_MOUSEFIRST, WM_MOUSELAST))
            << "gap " << c.gap_ms;
    }
    // A third press right after a double click starts over.
    clock.advance(5000);
    // Three quick clicks give a down, a double click, then a plain down, since a double click does
    // not pair with a third press.
    for (int i = 0; i < 3; ++i) {
        inject_pointer(PointerAction::down, Point{10, 210});
        inject_pointer(PointerAction::up, Point{10, 210});
    }
    EXPECT_EQ((std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                          WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              take_all(WM_MOUSEFIRST, WM_MOUSELAST));
    destroy_window(d);
}

TEST_F(MessageTest, TimersFireWithTheFakeClockAndCoalesce)
{
    FakeClock clock(0xFFFFFF00u); // the tick count wraps while the timer runs
    // set_timer returns the timer's id. b_'s 100 ms timer falls due before a_'s 300 ms one.
    ASSERT_EQ(7u, set_timer(a_, 7, 300));
    ASSERT_EQ(8u, set_timer(b_, 8, 100));
    Message m;
    EXPECT_FALSE(peek_message(m));
    // Nothing fires before the full period: the timer is due at 100 ticks, not at 99.
    clock.advance(99);
    EXPECT_FALSE(peek_message(m));
    clock.advance(1);
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(WM_TIMER, m.message);
    EXPECT_EQ(b_, m.window);
    EXPECT_EQ(8u, m.wparam);
    EXPECT_FALSE(peek_message(m));
    clock.advance(1000); // both overdue, several periods of b: one message each, the earliest first
    EXPECT_TRUE(peek_message(m));
    EXPECT_EQ(b_, m.window);
    EXPECT_TRUE(peek_message(m));
    EXPECT_EQ(a_, m.window);
    EXPECT_FALSE(peek_message(m));
    // Restarting moves the due time; killing stops it.
    set_timer(a_, 7, 50);
    clock.advance(49);
    EXPECT_FALSE(peek_message(m));
    // Killing succeeds once; a second kill of the same id finds no timer.
    EXPECT_TRUE(kill_timer(a_, 7));
    EXPECT_FALSE(kill_timer(a_, 7));
    // Only b_'s timer remains to fire.
    clock.advance(100);
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(b_, m.window);
    EXPECT_FALSE(peek_message(m));
    // Id 0 and an unknown window are both refused with 0.
    EXPECT_EQ(0u, set_timer(a_, 0, 10));
    EXPECT_EQ(0u, set_timer(4242, 1, 10));
}

TEST_F(MessageTest, DestroyedWindowLeavesNoMessagesOrTimers)
{
    FakeClock clock;
    const WindowHandle c = make(u"TestPlain", Rect{0, 0, 10, 10});
    post_message(c, WM_USER + 1, 0, 0);
    set_timer(c, 1, 10);
    // A posted message, a timer and a pending paint are all queued for c before it is destroyed.
    invalidate_rect(c, nullptr, true);
    destroy_window(c);
    // Well past the timer's period, so a timer that outlived c would show.
    clock.advance(100);
    Message m;
    while (peek_message(m)) {
        EXPECT_NE(c, m.window);
        dispatch_message(m);
    }
}

TEST_F(MessageTest, PaintingKeepsOneUpdateRectangle)
{
    drain();
    Rect r{10, 10, 20, 20};
    // The union of 10,10,20,20 and 30,5,40,15 is 10,5,40,20.
    invalidate_rect(a_, &r, false);
    Rect s{30, 5, 40, 15};
    invalidate_rect(a_, &s, true);
    Rect u;
    ASSERT_TRUE(get_update_rect(a_, &u));
    EXPECT_EQ((Rect{10, 5, 40, 20}), u);
    Rect band{0, 0, 100, 10};
    // The band covers the full width of the update rectangle, so only its top is cut, from 5 to
    // 10.
    validate_rect(a_, &band);
    ASSERT_TRUE(get_update_rect(a_, &u));
    EXPECT_EQ((Rect{10, 10, 40, 20}), u);
    Rect outside{500, 500, 600, 600};
    invalidate_rect(a_, &outside, false); // clipped away
    ASSERT_TRUE(get_update_rect(a_, &u));
    EXPECT_EQ((Rect{10, 10, 40, 20}), u);

    Message m;
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(WM_PAINT, m.message);
    ASSERT_TRUE(peek_message(m)); // taking a paint message does not validate
    EXPECT_EQ(WM_PAINT, m.message);
    // begin_paint hands out the update rectangle, and end_paint validates it, so no paint message
    // is left.
    const PaintInfo info = begin_paint(a_);
    EXPECT_EQ((Rect{10, 10, 40, 20}), info.paint);
    EXPECT_FALSE(info.erase); // the default handling of WM_ERASEBKGND erased it
    end_paint(a_, info);
    EXPECT_FALSE(get_update_rect(a_, &u));
    EXPECT_FALSE(peek_message(m));

    // Once a_ is hidden, invalidating it makes no paint for it.
    show_window(a_, SW_HIDE);
    invalidate_rect(a_, nullptr, false);
    while (peek_message(m)) {
        EXPECT_NE(a_, m.window); // hidden windows are not painted
        dispatch_message(m);
    }
}

TEST_F(MessageTest, WaitMessageTimesOutOnTheFakeClockWhenTimersAreDue)
{
    FakeClock clock;
    // With nothing queued or due, a timeout of 0 returns false.
    EXPECT_FALSE(wait_message(0));
    set_timer(a_, 3, 20);
    clock.advance(20);
    // A timer that is due counts as something to take.
    EXPECT_TRUE(wait_message(0));
    kill_timer(a_, 3);
}

} // namespace
