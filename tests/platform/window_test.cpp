/*
 * Checks the window manager through message logs and queries. logging_proc appends each message it
 * cares about to g_log as name:message[:args] lines, naming windows through g_names, which make
 * fills only after creation returns. Most tests clear g_log, act, and compare it with the exact
 * expected sequence, so any change in message order or arguments fails them. SetUp clears the
 * shared globals; TearDown destroys the windows in made_ and drops waiting messages without
 * dispatching them, so nothing reaches the next test.
 */
#include "platform/window/input.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// What the windows of a test were told, as "window-name:message[:wparam]" lines.
std::vector<std::string> g_log;
// Handles without an entry, such as a window still being created, print as their number.
std::map<WindowHandle, std::string> g_names;
// What WM_CREATE answers; -1 makes create_window fail.
LResult g_create_result = 0;

std::string name_of(WindowHandle h)
{
    auto it = g_names.find(h);
    return it == g_names.end() ? std::to_string(h) : it->second;
}

// WM_CREATE returns g_create_result directly; every other message is logged where listed and then
// given to the default procedure.
LResult logging_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    switch (m) {
    case WM_CREATE:
        g_log.push_back(name_of(h) + ":create");
        return g_create_result;
    case WM_DESTROY:
        g_log.push_back(name_of(h) + ":destroy");
        break;
    case WM_ACTIVATE:
        // wparam is the new state and lparam the other window, so b:activate:0:a reads as b
        // deactivated in favour of a.
        g_log.push_back(name_of(h) + ":activate:" + std::to_string(w) + ":" +
                        name_of(static_cast<WindowHandle>(l)));
        break;
    // For both focus messages, wparam is the other window: the one losing the focus here, the one
    // gaining it below.
    case WM_SETFOCUS:
        g_log.push_back(name_of(h) + ":setfocus:" + name_of(static_cast<WindowHandle>(w)));
        break;
    case WM_KILLFOCUS:
        g_log.push_back(name_of(h) + ":killfocus:" + name_of(static_cast<WindowHandle>(w)));
        break;
    // lparam names the window taking the capture, 0 when it is released.
    case WM_CAPTURECHANGED:
        g_log.push_back(name_of(h) + ":capturechanged:" + name_of(static_cast<WindowHandle>(l)));
        break;
    case WM_SHOWWINDOW:
        g_log.push_back(name_of(h) + ":show:" + std::to_string(w));
        break;
    case WM_ENABLE:
        g_log.push_back(name_of(h) + ":enable:" + std::to_string(w));
        break;
    // The new client size is packed in lparam, width as x and height as y.
    case WM_SIZE:
        g_log.push_back(name_of(h) + ":size:" + std::to_string(lparam_x(l)) + "x" +
                        std::to_string(lparam_y(l)));
        break;
    default:
        break;
    }
    return default_window_proc(h, m, w, l);
}

// Windows of other programs on this machine must not show up in these tests.

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is ignored; the class stays registered across tests, so later calls are
        // refused. Its 16 extra bytes are what TextUserDataAndExtraBytes reads and writes.
        register_class(WindowClass{u"TestLogging", logging_proc, CS_DBLCLKS, 16});
        g_log.clear();
        g_names.clear();
        g_create_result = 0;
    }
    void TearDown() override
    {
        for (WindowHandle h : made_)
            destroy_window(h);
        // Messages are dropped rather than dispatched, so no procedure of this test runs during
        // the next one.
        Message m;
        while (peek_message(m)) {
        }
    }

    // By default a visible 100x100 popup at the origin; a popup given a parent is owned by it.
    WindowHandle make(const std::string& name, std::uint32_t style = WS_VISIBLE | WS_POPUP,
                      WindowHandle parent = 0, Rect r = {0, 0, 100, 100})
    {
        CreateInfo info;
        info.class_name = u"TestLogging";
        // Widens each char, so names must be ASCII.
        info.title = std::u16string(name.begin(), name.end());
        info.style = style;
        info.parent = parent;
        info.x = r.left;
        info.y = r.top;
        info.width = r.width();
        info.height = r.height();
        const WindowHandle h = create_window(info);
        // A refused creation returns 0 and is neither named nor destroyed later.
        if (h != 0) {
            g_names[h] = name;
            made_.push_back(h);
        }
        return h;
    }

    std::vector<WindowHandle> made_;
};

TEST_F(WindowTest, ClassesRegisterOnceAndNeedAProcedure)
{
    // A duplicate name, an empty name and a null procedure are each refused.
    EXPECT_FALSE(register_class(WindowClass{u"TestLogging", logging_proc, 0, 0}));
    EXPECT_FALSE(register_class(WindowClass{u"", logging_proc, 0, 0}));
    EXPECT_FALSE(register_class(WindowClass{u"NoProc", nullptr, 0, 0}));
    const WindowHandle a = make("a");
    // A class cannot be unregistered while one of its windows exists.
    EXPECT_FALSE(unregister_class(u"TestLogging")); // a window of it exists
    destroy_window(a);
    EXPECT_TRUE(unregister_class(u"TestLogging"));
    EXPECT_TRUE(register_class(WindowClass{u"TestLogging", logging_proc, CS_DBLCLKS, 16}));
    CreateInfo unknown;
    unknown.class_name = u"NeverRegistered";
    EXPECT_EQ(0u, create_window(unknown));
}

TEST_F(WindowTest, CreateSendsCreateSizeAndShowsAndActivates)
{
    const WindowHandle a = make("a", WS_VISIBLE | WS_POPUP, 0, Rect{10, 20, 110, 70});
    ASSERT_NE(0u, a);
    // The name is only entered after create_window returns, so the creation messages log the
    // numeric handle.
    const std::string n = std::to_string(a); // named only once created
    // Creation sends, in this order: create, size (the rect 10,20,110,70 gives 100x50), show,
    // activate with no previous window, and focus coming from no window.
    EXPECT_EQ((std::vector<std::string>{n + ":create", n + ":size:100x50", n + ":show:1",
                                        n + ":activate:1:0", n + ":setfocus:0"}),
              g_log);
    EXPECT_EQ((Rect{10, 20, 110, 70}), get_window_rect(a));
    // The client rect has the window's size at origin 0,0, with no frame taken off.
    EXPECT_EQ((Rect{0, 0, 100, 50}), get_client_rect(a));
    EXPECT_EQ(u"TestLogging", get_class_name(a));
    EXPECT_EQ(u"a", get_window_text(a));
    EXPECT_EQ(a, get_active_window());
    EXPECT_EQ(a, get_focus());
    EXPECT_TRUE(is_window_visible(a));
}

TEST_F(WindowTest, CreateRefusedByItsProcedureLeavesNoWindow)
{
    // When WM_CREATE answers -1, creation fails, WM_DESTROY is still sent, and no window remains.
    g_create_result = -1;
    EXPECT_EQ(0u, make("a"));
    ASSERT_EQ(2u, g_log.size());
    EXPECT_NE(std::string::npos, g_log[0].find(":create"));
    EXPECT_NE(std::string::npos, g_log[1].find(":destroy"));
    EXPECT_TRUE(top_level_windows().empty());
}

TEST_F(WindowTest, DefaultSizeIsTheWorkArea)
{
    set_work_area(Rect{0, 26, 240, 294});
    CreateInfo info;
    info.class_name = u"TestLogging";
    info.style = WS_POPUP;
    // CW_USEDEFAULT in x and width gives the whole work area; without WS_VISIBLE the window stays
    // hidden.
    info.x = CW_USEDEFAULT;
    info.width = CW_USEDEFAULT;
    const WindowHandle h = create_window(info);
    made_.push_back(h);
    EXPECT_EQ((Rect{0, 26, 240, 294}), get_window_rect(h));
    EXPECT_FALSE(is_window_visible(h));
    // Sets the screen back to 240x320 for later tests.
    set_screen_size(240, 320);
}

TEST_F(WindowTest, DestroyTakesOwnedWindowsFirstThenTheWindowAndItsChildren)
{
    const WindowHandle main = make("main");
    const WindowHandle child = make("child", WS_CHILD | WS_VISIBLE, main);
    const WindowHandle grandchild = make("grandchild", WS_CHILD | WS_VISIBLE, child);
    const WindowHandle dialog = make("dialog", WS_POPUP | WS_VISIBLE, main);
    // For a popup, get_parent returns its owner.
    EXPECT_EQ(main, get_parent(dialog));
    EXPECT_EQ(main, get_owner(dialog));
    EXPECT_EQ(child, get_parent(grandchild));
    EXPECT_EQ(main, get_top_level(grandchild));
    EXPECT_TRUE(is_child_window(child));
    EXPECT_FALSE(is_child_window(dialog));
    g_log.clear();
    ASSERT_TRUE(destroy_window(main));
    std::vector<std::string> destroys;
    for (const auto& line : g_log)
        if (line.find(":destroy") != std::string::npos)
            destroys.push_back(line);
    // Owned windows go first, then the window itself, then its children parent before child.
    EXPECT_EQ((std::vector<std::string>{"dialog:destroy", "main:destroy", "child:destroy",
                                        "grandchild:destroy"}),
              destroys);
    for (WindowHandle h : {main, child, grandchild, dialog})
        EXPECT_FALSE(is_window(h));
    EXPECT_EQ(0u, get_active_window());
    EXPECT_EQ(0u, get_focus());
    // A second destroy of the same handle fails.
    EXPECT_FALSE(destroy_window(main));
}

TEST_F(WindowTest, ActivationFollowsThePlatformOrder)
{
    const WindowHandle a = make("a");
    const WindowHandle b = make("b");
    g_log.clear();
    // Returns the previously active window. The old window is deactivated first, then the new one
    // activated, and then the focus moves.
    EXPECT_EQ(b, set_active_window(a));
    EXPECT_EQ((std::vector<std::string>{"b:activate:0:a", "a:activate:1:b", "b:killfocus:a",
                                        "a:setfocus:b"}),
              g_log);
    // Activation also brings the window to the top of the z-order.
    EXPECT_EQ(a, top_level_windows().front());
    g_log.clear();
    // Activating the window that is already active sends nothing and returns that window.
    EXPECT_EQ(a, set_active_window(a)); // already active: nothing is sent
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowTest, FocusMovesActivationToItsTopLevelWindow)
{
    const WindowHandle a = make("a");
    const WindowHandle edit = make("edit", WS_CHILD | WS_VISIBLE, a);
    const WindowHandle b = make("b");
    ASSERT_EQ(b, get_active_window());
    g_log.clear();
    // Returns a rather than b, because activating a gave a the focus before it moved on to edit.
    EXPECT_EQ(a, set_focus(edit)); // activating a gave it the focus first
    EXPECT_EQ((std::vector<std::string>{"b:activate:0:a", "a:activate:1:b", "b:killfocus:a",
                                        "a:setfocus:b", "a:killfocus:edit", "edit:setfocus:a"}),
              g_log);
    EXPECT_EQ(edit, get_focus());
    g_log.clear();
    // Clearing the focus only tells edit; no window gets WM_SETFOCUS.
    EXPECT_EQ(edit, set_focus(0));
    EXPECT_EQ((std::vector<std::string>{"edit:killfocus:0"}), g_log);
}

TEST_F(WindowTest, HidingOrDestroyingTheActiveWindowActivatesItsOwner)
{
    const WindowHandle main = make("main");
    const WindowHandle other = make("other");
    const WindowHandle dialog = make("dialog", WS_POPUP | WS_VISIBLE, main);
    ASSERT_EQ(dialog, get_active_window());
    // The activation goes to the owner, main, rather than to other, even though other was created
    // after main.
    show_window(dialog, SW_HIDE);
    EXPECT_EQ(main, get_active_window());
    EXPECT_FALSE(is_window_visible(dialog));
    show_window(dialog, SW_SHOW);
    EXPECT_EQ(dialog, get_active_window());
    destroy_window(dialog);
    EXPECT_EQ(main, get_active_window());
    (void)other;
}

// A closed dialog whose control takes the focus back activates it while hidden; its
// destruction still gives the activation to its owner.
TEST_F(WindowTest, DestroyingAHiddenActiveWindowActivatesItsOwner)
{
    const WindowHandle main = make("main");
    const WindowHandle dialog = make("dialog", WS_POPUP | WS_VISIBLE, main);
    const WindowHandle edit = make("edit", WS_CHILD | WS_VISIBLE, dialog);
    show_window(dialog, SW_HIDE);
    ASSERT_EQ(main, get_active_window());
    // Focusing a child activates its hidden dialog.
    set_focus(edit);
    ASSERT_EQ(dialog, get_active_window());
    destroy_window(dialog);
    EXPECT_EQ(main, get_active_window());
}

// The shell cloaks its own windows that are not to be seen: neither drawn nor hit, with their
// show state left to their program.
TEST_F(WindowTest, ACloakedWindowIsNotSeenAndKeepsItsShowState)
{
    const WindowHandle below = make("below");
    const WindowHandle bar = make("bar");
    EXPECT_EQ(bar, window_from_point(Point{5, 5}));
    EXPECT_TRUE(cloak_window(bar, true));
    // cloak_window returns true only when the cloaked state changes.
    EXPECT_FALSE(cloak_window(bar, true)) << "nothing changed";
    EXPECT_FALSE(is_window_visible(bar));
    EXPECT_EQ(below, window_from_point(Point{5, 5}));
    EXPECT_TRUE(cloak_window(bar, false));
    EXPECT_EQ(bar, window_from_point(Point{5, 5}));

    cloak_window(bar, true);
    show_window(bar, SW_HIDE);
    cloak_window(bar, false);
    // Uncloaking does not show again a window that its program hid while it was cloaked.
    EXPECT_FALSE(is_window_visible(bar)) << "its program hid it meanwhile";
    show_window(bar, SW_SHOWNA);
    EXPECT_TRUE(is_window_visible(bar));
}

// Each window of this class shows its bar (a window it owns) as it is activated, as a form
// shows its menu bar; showing the bar activates it.
std::map<WindowHandle, WindowHandle> g_bars;

LResult bar_showing_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    // Only the low word of wparam holds the activation state.
    if (m == WM_ACTIVATE && (w & 0xFFFF) != WA_INACTIVE && g_bars.count(h) != 0)
        show_window(g_bars[h], SW_SHOW);
    return logging_proc(h, m, w, l);
}

TEST_F(WindowTest, AnActivationPassedOnByTheActivatedWindowIsNotTakenBack)
{
    register_class(WindowClass{u"TestBarShowing", bar_showing_proc});
    auto make_form = [&](const std::string& name) {
        CreateInfo info;
        info.class_name = u"TestBarShowing";
        info.style = WS_POPUP | WS_VISIBLE;
        info.width = 100;
        info.height = 100;
        const WindowHandle form = create_window(info);
        g_names[form] = name;
        made_.push_back(form);
        // Each bar is a hidden popup owned by its form.
        g_bars[form] = make(name + "-bar", WS_POPUP, form);
        return form;
    };
    const WindowHandle first = make_form("first");
    const WindowHandle second = make_form("second");
    g_log.clear();

    // Each form shows its bar and so passes the activation on; its default handling, which
    // comes after, leaves the activation there.
    for (const WindowHandle form : {first, second, first}) {
        // Activating the form shows its bar from WM_ACTIVATE, and the bar takes the activation;
        // the form's default handling afterwards must not take it back.
        set_active_window(form);
        EXPECT_EQ(get_active_window(), g_bars[form]);
        EXPECT_EQ(get_focus(), g_bars[form]);
    }
    // first is activated from second-bar only on the third pass; the count is exactly 1 if the
    // activation never bounced.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "first:activate:1:second-bar"), 1);
    // Cleared because g_bars is global and bar_showing_proc reads it.
    g_bars.clear();
}

TEST_F(WindowTest, DisabledWindowsAreNotActivatedAndGetNoPointer)
{
    const WindowHandle a = make("a", WS_VISIBLE | WS_POPUP, 0, Rect{0, 0, 50, 50});
    const WindowHandle b = make("b", WS_VISIBLE | WS_POPUP, 0, Rect{100, 0, 150, 50});
    g_log.clear();
    // Returns whether the window was disabled before the call; a change sends one WM_ENABLE and a
    // repeat sends none.
    EXPECT_FALSE(enable_window(a, false));
    EXPECT_TRUE(enable_window(a, false)); // already disabled: no message
    EXPECT_EQ((std::vector<std::string>{"a:enable:0"}), g_log);
    EXPECT_FALSE(is_window_enabled(a));
    // Activating a disabled window fails with 0 and leaves b active.
    EXPECT_EQ(0u, set_active_window(a));
    EXPECT_EQ(b, get_active_window());
    // A disabled window is not hit, and nothing lies below it at (10, 10).
    EXPECT_EQ(0u, window_from_point(Point{10, 10}));
    EXPECT_EQ(b, window_from_point(Point{110, 10}));
    enable_window(a, true);
    EXPECT_EQ(a, window_from_point(Point{10, 10}));
}

TEST_F(WindowTest, ZOrderAndHitTestingDescendIntoChildren)
{
    const WindowHandle low = make("low", WS_VISIBLE | WS_POPUP, 0, Rect{0, 0, 100, 100});
    const WindowHandle high = make("high", WS_VISIBLE | WS_POPUP, 0, Rect{50, 50, 150, 150});
    // The button's rect is in high's client coordinates, so on screen it spans 60,60 to 80,80.
    const WindowHandle button = make("button", WS_CHILD | WS_VISIBLE, high, Rect{10, 10, 30, 30});
    EXPECT_EQ((std::vector<WindowHandle>{high, low}), top_level_windows());
    EXPECT_EQ(button, window_from_point(Point{65, 65}));
    // (75, 90) is inside high but below the button.
    EXPECT_EQ(high, window_from_point(Point{75, 90}));
    EXPECT_EQ(low, window_from_point(Point{10, 10}));
    EXPECT_EQ((Point{60, 60}), client_to_screen(button, Point{0, 0}));
    EXPECT_EQ((Point{5, 5}), screen_to_client(button, Point{65, 65}));
    bring_window_to_top(low);
    EXPECT_EQ(low, window_from_point(Point{75, 75}));
    // Sending low to the bottom puts high and its button above it again.
    send_window_to_bottom(low);
    EXPECT_EQ(button, window_from_point(Point{65, 65}));
    show_window(high, SW_HIDE);
    // A hidden window is skipped by hit testing.
    EXPECT_EQ(low, window_from_point(Point{65, 65}));
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner)
{
    const WindowHandle main = make("main");
    const WindowHandle dialog = make("dialog", WS_POPUP | WS_VISIBLE, main);
    const WindowHandle other = make("other");
    set_active_window(main);
    // Activating main keeps its owned dialog above it; other falls below both.
    const auto order = top_level_windows();
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(dialog, order[0]);
    EXPECT_EQ(main, order[1]);
    EXPECT_EQ(other, order[2]);
}

TEST_F(WindowTest, CaptureChangesAreAnnounced)
{
    const WindowHandle a = make("a");
    const WindowHandle b = make("b");
    g_log.clear();
    // set_capture returns the previous holder, and each change tells that holder who took the
    // capture.
    EXPECT_EQ(0u, set_capture(a));
    EXPECT_EQ(a, set_capture(b));
    EXPECT_TRUE(release_capture());
    EXPECT_EQ(0u, get_capture());
    EXPECT_EQ((std::vector<std::string>{"a:capturechanged:b", "b:capturechanged:0"}), g_log);
}

TEST_F(WindowTest, FindAndEnumerateTopLevelWindowsOnly)
{
    const WindowHandle a = make("a");
    make("inner", WS_CHILD | WS_VISIBLE, a);
    const WindowHandle b = make("b", WS_POPUP); // hidden windows are enumerated too
    std::vector<WindowHandle> seen;
    enum_windows([&](WindowHandle h) {
        seen.push_back(h);
        return true;
    });
    // Top-level windows only, topmost first: b was made last; the child inner is left out.
    EXPECT_EQ((std::vector<WindowHandle>{b, a}), seen);
    seen.clear();
    enum_windows([&](WindowHandle h) {
        seen.push_back(h);
        return false;
    });
    // A callback returning false stops the enumeration after the first window.
    EXPECT_EQ(1u, seen.size());
    // Searching by class alone returns the topmost match.
    EXPECT_EQ(b, find_window(u"TestLogging"));
    const std::u16string title = u"a";
    EXPECT_EQ(a, find_window(u"TestLogging", &title));
    const std::u16string inner = u"inner";
    // Child windows are not found even when their class and title match.
    EXPECT_EQ(0u, find_window(u"TestLogging", &inner));
    EXPECT_EQ(0u, find_window(u"Nothing"));
}

TEST_F(WindowTest, TextUserDataAndExtraBytes)
{
    const WindowHandle a = make("a");
    EXPECT_TRUE(set_window_text(a, u"Loading..."));
    EXPECT_EQ(u"Loading...", get_window_text(a));
    char16_t buffer[5];
    // A buffer of 5 takes 4 characters and the terminator; the count copied is returned.
    EXPECT_EQ(4, send_message(a, WM_GETTEXT, 5, reinterpret_cast<LParam>(buffer)));
    EXPECT_EQ(u"Load", std::u16string(buffer));
    // The length of Loading..., without the terminator.
    EXPECT_EQ(10, send_message(a, WM_GETTEXTLENGTH, 0, 0));
    // Each setter returns the value it replaces, 0 at first.
    EXPECT_EQ(0, set_window_user_data(a, 42));
    EXPECT_EQ(42, get_window_user_data(a));
    EXPECT_EQ(0, set_window_extra(a, 8, 7));
    EXPECT_EQ(7, get_window_extra(a, 8));
    // Offset 16 lies past the class's 16 extra bytes, so nothing is stored there and it reads 0;
    // offset 3 was never written and also reads 0.
    EXPECT_EQ(0, set_window_extra(a, 16, 7)); // outside the 16 bytes of the class
    EXPECT_EQ(0, get_window_extra(a, 16));
    EXPECT_EQ(0, get_window_extra(a, 3));
}

TEST_F(WindowTest, CloseByDefaultDestroysTheWindow)
{
    const WindowHandle a = make("a");
    // With no handler, WM_CLOSE destroys the window.
    send_message(a, WM_CLOSE, 0, 0);
    EXPECT_FALSE(is_window(a));
}

TEST_F(WindowTest, MoveSendsSizeOnlyWhenItChanges)
{
    const WindowHandle a = make("a", WS_VISIBLE | WS_POPUP, 0, Rect{0, 0, 100, 100});
    g_log.clear();
    // The position changes from 0,0 to 5,5 but the size does not, so no WM_SIZE is sent.
    move_window(a, 5, 5, 100, 100, true);
    EXPECT_TRUE(g_log.empty());
    move_window(a, 5, 5, 120, 90, true);
    EXPECT_EQ((std::vector<std::string>{"a:size:120x90"}), g_log);
    EXPECT_EQ((Rect{5, 5, 125, 95}), get_window_rect(a));
}

// Records each display notification in order, naming windows through name_of.
struct RecordingDisplay : DisplayEvents {
    std::vector<std::string> events;
    void window_created(WindowHandle h) override { events.push_back("created " + name_of(h)); }
    void window_destroyed(WindowHandle h) override { events.push_back("destroyed " + name_of(h)); }
    void window_changed(WindowHandle h) override { events.push_back("changed " + name_of(h)); }
    void window_painted(WindowHandle h, const Rect& r) override
    {
        events.push_back("painted " + name_of(h) + " " + std::to_string(r.width()) + "x" +
                         std::to_string(r.height()));
    }
};

TEST_F(WindowTest, DisplayBackendIsToldWhatChangedAndDamageBecomesUpdateAreas)
{
    const WindowHandle below = make("below", WS_VISIBLE | WS_POPUP, 0, Rect{0, 0, 100, 100});
    const WindowHandle top = make("top", WS_POPUP, 0, Rect{50, 50, 150, 150});
    // Creation messages are dispatched first, so recording only sees the steps below.
    Message m;
    while (peek_message(m))
        dispatch_message(m);
    RecordingDisplay display;
    set_display_events(&display);
    show_window(top, SW_SHOWNA);
    move_window(top, 60, 60, 100, 100, true);
    update_window(top);
    show_window(top, SW_HIDE);
    Rect u;
    // below spans 0..100 and top first spanned 50..150, so the part of below the move and the
    // hiding uncovered is 50,50 to 100,100.
    ASSERT_TRUE(get_update_rect(below, &u)); // what the move and the hiding uncovered
    EXPECT_EQ((Rect{50, 50, 100, 100}), u);
    validate_rect(below, nullptr);
    // The damage is clipped to below's 100 columns: 90..100 by 0..10 goes to below, and the
    // remaining 100..200 strip (100x10) is painted on the desktop.
    invalidate_screen(Rect{90, 0, 200, 10});
    ASSERT_TRUE(get_update_rect(below, &u));
    EXPECT_EQ((Rect{90, 0, 100, 10}), u);
    destroy_window(top);
    set_display_events(nullptr);
    // Window 0 is the desktop, shown where the move, the hiding and the damage left no window.
    EXPECT_EQ((std::vector<std::string>{"changed top", "painted 0 100x100", "changed top",
                                        "painted top 100x100", "painted 0 100x100", "changed top",
                                        "painted 0 100x10", "destroyed top"}),
              display.events);
}

// --- Subclassing --------------------------------------------------------------------------------

std::vector<std::string> g_chain;
// The procedure each hook replaced, called for every message the hook passes on.
WindowProc g_previous_first = nullptr;
WindowProc g_previous_second = nullptr;

// Passes everything on to the procedure it replaced except WM_USER + 2.
LResult first_hook(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    if (m == WM_USER + 1)
        g_chain.push_back("first");
    if (m == WM_USER + 2)
        return 11; // handled here, nothing below sees it
    return call_window_proc(g_previous_first, h, m, w, l);
}

LResult second_hook(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    if (m == WM_USER + 1)
        g_chain.push_back("second");
    return call_window_proc(g_previous_second, h, m, w, l);
}

// The class procedure at the end of the chain: it answers WM_USER + 1 with 5 and WM_USER + 2 with
// 99.
LResult base_proc(WindowHandle h, std::uint32_t m, WParam w, LParam l)
{
    if (m == WM_USER + 1) {
        g_chain.push_back("base");
        return 5;
    }
    if (m == WM_USER + 2)
        return 99;
    return default_window_proc(h, m, w, l);
}

TEST(Subclass, ProceduresChainNewestFirstAndRestoreInOrder)
{
    register_class(WindowClass{u"TestBase", base_proc, 0, 0});
    CreateInfo info;
    info.class_name = u"TestBase";
    const WindowHandle h = create_window(info);
    ASSERT_EQ(base_proc, get_window_proc(h));
    // set_window_proc returns the procedure it replaces, so each hook saves its predecessor.
    g_previous_first = set_window_proc(h, first_hook);
    g_previous_second = set_window_proc(h, second_hook);
    EXPECT_EQ(base_proc, g_previous_first);
    EXPECT_EQ(first_hook, g_previous_second);

    // The newest hook runs first, and base's answer of 5 comes back up through both hooks.
    EXPECT_EQ(5, send_message(h, WM_USER + 1, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"second", "first", "base"}), g_chain);
    EXPECT_EQ(11, send_message(h, WM_USER + 2, 0, 0));
    // A posted message that is dispatched also goes through the current chain, so first_hook
    // answers 11.
    post_message(h, WM_USER + 2, 0, 0);
    Message m;
    ASSERT_TRUE(peek_message(m, h));
    EXPECT_EQ(11, dispatch_message(m));

    // Restoring in reverse order: each call returns the hook it takes off.
    EXPECT_EQ(second_hook, set_window_proc(h, g_previous_second));
    EXPECT_EQ(first_hook, set_window_proc(h, g_previous_first));
    // With the hooks removed, base answers WM_USER + 2 itself with 99.
    EXPECT_EQ(99, send_message(h, WM_USER + 2, 0, 0));
    // Calling a null procedure returns 0.
    EXPECT_EQ(0, call_window_proc(nullptr, h, WM_USER + 1, 0, 0));
    destroy_window(h);
    // Once the window is destroyed, set_window_proc returns nullptr.
    EXPECT_EQ(nullptr, set_window_proc(h, first_hook));
}

} // namespace
