#include "platform/menu/popup_menu.h"

#include "platform/device/device_profile.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/menu_owner.h"
#include "platform/window/edit_window.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"
#include "platform/window/owned_loop.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"

#include "tests/platform/support/golden.h"
#include "tests/platform/support/headless_screen_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t drive_message = WM_USER + 50;
constexpr std::uint32_t open_menu_message = WM_USER + 51;
constexpr std::uint32_t end_outer_loop = WM_USER + 52;
constexpr std::uint32_t during_menu = WM_USER + 53;

// What the owner window was told, and what it does when the menu loop dispatches
// `drive_message` to it: the test's input while the menu is open.
struct Owner {
    std::vector<Message> seen;
    std::function<void()> drive;
    std::function<void()> open;
    std::function<void()> timer;
    std::function<void(MenuHandle, LParam)> fill;
};
Owner* owner_of_test = nullptr;

LResult owner_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    Owner& owner = *owner_of_test;
    if (message == WM_INITMENUPOPUP || message == WM_COMMAND || message == during_menu)
        owner.seen.push_back(Message{window, message, wparam, lparam, 0, {}, 0, {}});
    if (message == WM_INITMENUPOPUP && owner.fill)
        owner.fill(static_cast<MenuHandle>(wparam), lparam);
    if (message == drive_message && owner.drive)
        owner.drive();
    if (message == open_menu_message && owner.open)
        owner.open();
    if (message == WM_TIMER && owner.timer)
        owner.timer();
    if (message == WM_PAINT) {
        // The ground of the skins, so that what the menus leave behind shows.
        const PaintDc paint(window);
        const GdiOwner ground(create_solid_brush(rgb(0x0E, 0x14, 0x18)));
        fill_rect(paint.get(), get_client_rect(window), ground.get());
        return 0;
    }
    return default_window_proc(window, message, wparam, lparam);
}

// The fixed-metric font of the shell's menus is 13 pixels high: every entry is 25 high,
// separators 7, inside a one-pixel frame.
constexpr int entry_height = 25;

class PopupMenuTest : public HeadlessScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenFixture::SetUp());
        owner_of_test = &owner_;
        register_class(WindowClass{u"PopupMenuTestOwner", owner_proc});
        CreateInfo info;
        info.class_name = u"PopupMenuTestOwner";
        info.style = WS_POPUP | WS_VISIBLE;
        info.x = info.width = CW_USEDEFAULT;
        window_ = create_window(info);
        ASSERT_NE(window_, 0u);
        drain();
    }
    void TearDown() override
    {
        destroy_window(window_);
        HeadlessScreenFixture::TearDown();
        owner_of_test = nullptr;
    }

    // A menu: "Open", "Save" (grey), separator, "Recent" with two entries, "Quit".
    static MenuOwner sample_menu()
    {
        MenuOwner menu(create_popup_menu());
        MenuOwner recent(create_popup_menu());
        append_menu(recent.get(), MF_STRING, 21, u"First");
        append_menu(recent.get(), MF_STRING | MF_CHECKED, 22, u"Second");
        append_menu(menu.get(), MF_STRING, 11, u"Open\tCtrl+O");
        append_menu(menu.get(), MF_GRAYED, 12, u"Save");
        append_menu(menu.get(), MF_SEPARATOR, 0, u"");
        append_menu(menu.get(), MF_POPUP, static_cast<std::uintptr_t>(recent.release()), u"Recent");
        append_menu(menu.get(), MF_STRING | MF_CHECKED, 14, u"Quit");
        return menu;
    }

    static WindowHandle open_level(int n = 0)
    {
        std::vector<WindowHandle> levels;
        for (WindowHandle w : top_level_windows())
            if (get_class_name(w) == u"MarventoShellMenu")
                levels.insert(levels.begin(), w);
        return n < int(levels.size()) ? levels[n] : 0;
    }

    // The middle of an entry of an open level, the tops of the entries given.
    static Point entry_point(WindowHandle level, int top)
    {
        const Rect r = get_window_rect(level);
        return Point{r.left + r.width() / 2, r.top + top + entry_height / 2};
    }

    // The user's input that opens the menu, taken before it opens: a tap on the owner, a key, a
    // key registered as the owner's hot key (a soft key), or a key and then a move of the
    // pointer.
    enum class Opening { tap, key, hot_key, key_then_move };
    void open_by(Opening opening)
    {
        const Point on_owner{200, 300};
        if (opening == Opening::hot_key)
            register_hot_key(window_, 1, 0, VK_F1);
        if (opening == Opening::tap)
            display_->tap(on_owner);
        else
            display_->press_key(VK_F1);
        if (opening == Opening::key_then_move)
            inject_pointer(PointerAction::move, on_owner);
        drain();
        unregister_hot_key(window_, 1);
    }

    // Runs the menu, opened by `opening`, with `drive` as the user's input once it is open.
    std::uintptr_t track(MenuHandle menu, std::function<void()> drive, unsigned flags = 0,
                         Point at = {10, 20}, Opening opening = Opening::tap)
    {
        open_by(opening);
        owner_.drive = std::move(drive);
        post_message(window_, drive_message, 0, 0);
        return track_popup_menu(menu, flags | TPM_RETURNCMD, at.x, at.y, window_);
    }

    Owner owner_;
    WindowHandle window_ = 0;
};

// Entry tops in the sample menu: Open 1, Save 26, separator 51, Recent 58, Quit 83.
constexpr int top_open = 1, top_save = 26, top_recent = 58, top_quit = 83;

TEST_F(PopupMenuTest, TapsChooseDismissAndOpenSubMenus)
{
    struct Tap {
        int level; // 0 the menu, 1 the sub-menu of "Recent"
        int top;   // of the entry in its level
    };
    struct Case {
        const char* what;
        std::vector<Tap> taps;
        bool tap_outside;
        std::uintptr_t chosen;
    } cases[] = {
        {"a command", {{0, top_quit}}, false, 14},
        {"the first", {{0, top_open}}, false, 11},
        {"grey does nothing, outside dismisses", {{0, top_save}}, true, 0},
        {"into the sub-menu", {{0, top_recent}, {1, 26}}, false, 22},
        {"outside at once", {}, true, 0},
    };
    for (const Case& c : cases) {
        const MenuOwner menu = sample_menu();
        const auto chosen = track(menu.get(), [&] {
            const Rect outer = get_window_rect(open_level(0));
            for (const Tap& tap : c.taps) {
                // The sub-menu opens right beside the menu, its first entry level with
                // "Recent".
                const Point origin = tap.level == 0
                                         ? Point{outer.left, outer.top}
                                         : Point{outer.right, outer.top + top_recent - 1};
                display_->tap(Point{origin.x + 30, origin.y + tap.top + entry_height / 2});
            }
            if (c.tap_outside)
                display_->tap(Point{200, 300});
        });
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(open_level(), 0u) << c.what << ": the menu's windows are gone";
    }
}

TEST_F(PopupMenuTest, KeysMoveChooseAndClose)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> keys;
        std::uintptr_t chosen;
    } cases[] = {
        {"first entry", {40, 13}, 11},
        {"down passes the separator", {40, 40, 40, 40, 13}, 14},
        {"up wraps to the last", {38, 13}, 14},
        {"grey is highlighted but not chosen", {40, 40, 13, 27}, 0},
        {"right opens, return chooses in the sub-menu", {38, 38, 39, 40, 13}, 22},
        {"left closes the sub-menu only", {38, 38, 13, 37, 40, 13}, 14},
        {"escape twice", {38, 38, 39, 27, 27}, 0},
    };
    for (const Case& c : cases) {
        const MenuOwner menu = sample_menu();
        const auto chosen = track(menu.get(), [&] {
            for (std::uint32_t key : c.keys)
                display_->press_key(key);
        });
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(open_level(), 0u) << c.what;
    }
    for (const Message& m : owner_.seen)
        EXPECT_NE(m.message, WM_COMMAND) << "keys reached the owner";
}

// Opened by a key, a soft key among them, the menu has its first entry that can be chosen
// highlighted, so that the action key chooses it at once; opened by a tap, it has none, and the
// action key does nothing.
TEST_F(PopupMenuTest, AMenuOpenedByAKeyHasItsFirstEnabledEntryReady)
{
    struct Case {
        const char* what;
        Opening opening;
        bool grey_first;
        std::vector<std::uint32_t> keys;
        std::uintptr_t chosen;
    } cases[] = {
        {"a key, then the action key", Opening::key, false, {VK_RETURN}, 11},
        {"a soft key, then the action key", Opening::hot_key, false, {VK_RETURN}, 11},
        {"a key and a move of the pointer", Opening::key_then_move, false, {VK_RETURN}, 11},
        {"down goes on from the first",
         Opening::key,
         false,
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
         14},
        {"over a grey entry and a separator", Opening::key, true, {VK_RETURN}, 11},
        {"a tap, then the action key", Opening::tap, false, {VK_RETURN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        MenuOwner menu = sample_menu();
        if (c.grey_first) {
            menu.reset(create_popup_menu());
            append_menu(menu.get(), MF_GRAYED, 12, u"Save");
            append_menu(menu.get(), MF_SEPARATOR, 0, u"");
            append_menu(menu.get(), MF_STRING, 11, u"Open");
        }
        // A menu the keys left open is dismissed once they were taken.
        owner_.timer = [&] {
            kill_timer(window_, 9);
            if (open_level() != 0)
                display_->press_key(VK_ESCAPE);
        };
        const auto chosen = track(
            menu.get(),
            [&] {
                for (std::uint32_t key : c.keys)
                    display_->press_key(key);
                set_timer(window_, 9, 1);
            },
            0, {10, 20}, c.opening);
        EXPECT_EQ(chosen, c.chosen) << c.what;
    }
}

// The owner's close comes through a message the menu's loop dispatches; an unrelated window's
// close leaves the menu to the user.
TEST_F(PopupMenuTest, ClosingTheOwnerEndsTheMenuAtOnceWithNothingChosen)
{
    CreateInfo info;
    info.class_name = u"PopupMenuTestOwner";
    const WindowHandle other = create_window(info);
    struct Case {
        const char* what;
        bool owner_closed;
        std::uintptr_t chosen;
    } cases[] = {{"the owner closed", true, 0}, {"another window closed", false, 11}};
    for (const Case& c : cases) {
        const MenuOwner menu = sample_menu();
        owner_.seen.clear();
        open_by(Opening::tap);
        post_message(window_, drive_message, 0, 0);
        owner_.drive = [&] {
            OwnedLoop::end_loops_of(c.owner_closed ? window_ : other);
            display_->press_key(40);
            display_->press_key(13);
        };
        EXPECT_EQ(track_popup_menu(menu.get(), 0, 10, 20, window_), 1u) << c.what;
        EXPECT_EQ(open_level(), 0u) << c.what;
        drain();
        const bool command_posted =
            !owner_.seen.empty() && owner_.seen.back().message == WM_COMMAND;
        EXPECT_EQ(command_posted ? owner_.seen.back().wparam : 0u, c.chosen) << c.what;
    }
    destroy_window(other);
}

// Another window activated over an open menu (a form or box opened meanwhile) ends the menu and
// takes it off the screen at once; the action key, once the owner is active again, chooses
// nothing the user can no longer see.
TEST_F(PopupMenuTest, AMenuCoveredByAnotherWindowIsGoneAndTakesNoKey)
{
    CreateInfo info;
    info.class_name = u"PopupMenuTestOwner";
    info.style = WS_POPUP | WS_VISIBLE;
    info.width = info.height = 50;
    const MenuOwner menu = sample_menu();
    bool shown_while_covered = true;
    const auto chosen = track(
        menu.get(),
        [&] {
            const WindowHandle cover = create_window(info);
            set_active_window(cover);
            shown_while_covered = is_window_visible(open_level(0));
            destroy_window(cover);
            set_active_window(window_);
            display_->press_key(VK_RETURN);
        },
        0, {10, 20}, Opening::key);
    EXPECT_FALSE(shown_while_covered);
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(open_level(), 0u);
}

// Text the input method commits while a menu is open is key input of the menu: the edit under
// the menu never gets it, then or later.
TEST_F(PopupMenuTest, CommittedTextWithAMenuOpenNeverReachesTheEditBeneath)
{
    CreateInfo info;
    info.class_name = edit_window_class;
    info.style = WS_CHILD | WS_VISIBLE;
    info.width = 80;
    info.height = 20;
    info.parent = window_;
    const WindowHandle edit = create_window(info);
    ASSERT_NE(edit, 0u);
    set_focus(edit);
    const MenuOwner menu = sample_menu();
    const auto chosen = track(
        menu.get(),
        [&] {
            EXPECT_TRUE(inject_composition_result(u"\U0001F600\u65E5\u672C"));
            display_->press_key(VK_ESCAPE);
        },
        0, {10, 20}, Opening::key);
    EXPECT_EQ(chosen, 0u);
    drain();
    EXPECT_EQ(get_window_text(edit), u"");
    EXPECT_TRUE(inject_composition_result(u"ok"));
    drain();
    EXPECT_EQ(get_window_text(edit), u"ok");
    destroy_window(edit);
}

TEST_F(PopupMenuTest, OwnerFillsEachLevelBeforeItOpens)
{
    MenuOwner menu(create_popup_menu());
    MenuOwner sub(create_popup_menu());
    const MenuHandle sub_handle = sub.get();
    append_menu(menu.get(), MF_POPUP, static_cast<std::uintptr_t>(sub.release()), u"More");
    owner_.fill = [&](MenuHandle filled, LParam position) {
        if (filled == sub_handle && get_menu_item_count(filled) == 0)
            append_menu(filled, MF_STRING, 77, u"Filled late");
        EXPECT_EQ(position, 0) << "each menu is the first entry of its parent";
    };
    EXPECT_EQ(track(menu.get(),
                    [&] {
                        display_->press_key(40);
                        display_->press_key(13);
                        display_->press_key(13);
                    }),
              77u);
    ASSERT_EQ(owner_.seen.size(), 2u);
    EXPECT_EQ(owner_.seen[0].wparam, static_cast<WParam>(menu.get()));
    EXPECT_EQ(owner_.seen[1].wparam, static_cast<WParam>(sub_handle));
}

TEST_F(PopupMenuTest, WithoutReturnCommandTheChoiceIsPostedToTheOwner)
{
    const MenuOwner menu = sample_menu();
    owner_.drive = [&] {
        display_->press_key(40);
        display_->press_key(13);
    };
    open_by(Opening::tap);
    post_message(window_, drive_message, 0, 0);
    EXPECT_EQ(track_popup_menu(menu.get(), 0, 10, 20, window_), 1u);
    drain();
    ASSERT_FALSE(owner_.seen.empty());
    EXPECT_EQ(owner_.seen.back().message, WM_COMMAND);
    EXPECT_EQ(owner_.seen.back().wparam, 11u);
}

TEST_F(PopupMenuTest, HookAnswersWithoutWindowsOrWaiting)
{
    const MenuOwner menu = sample_menu();
    PopupMenuRequest asked;
    int windows_while_asked = -1;
    set_popup_menu_hook([&](const PopupMenuRequest& request) -> std::uintptr_t {
        asked = request;
        windows_while_asked = open_level() != 0;
        return 22;
    });
    EXPECT_EQ(track_popup_menu(menu.get(), TPM_RETURNCMD | TPM_RIGHTALIGN, 100, 50, window_), 22u);
    EXPECT_EQ(track_popup_menu(menu.get(), 0, 100, 50, window_), 1u);
    set_popup_menu_hook({});
    drain();
    EXPECT_EQ(asked.menu, menu.get());
    EXPECT_EQ(asked.owner, window_);
    EXPECT_EQ(asked.point, (Point{100, 50}));
    EXPECT_EQ(asked.flags, 0u);
    EXPECT_EQ(windows_while_asked, 0);
    ASSERT_EQ(owner_.seen.size(), 3u) << "two fills and one command";
    EXPECT_EQ(owner_.seen[0].message, WM_INITMENUPOPUP);
    EXPECT_EQ(owner_.seen[2].message, WM_COMMAND);
    EXPECT_EQ(owner_.seen[2].wparam, 22u);
}

TEST_F(PopupMenuTest, RefusesWhatCannotBeShown)
{
    MenuOwner empty(create_popup_menu());
    const MenuOwner menu = sample_menu();
    EXPECT_EQ(track_popup_menu(empty.get(), TPM_RETURNCMD, 0, 0, window_), 0u);
    EXPECT_EQ(track_popup_menu(MenuHandle(9999), TPM_RETURNCMD, 0, 0, window_), 0u);
    EXPECT_EQ(track_popup_menu(menu.get(), TPM_RETURNCMD, 0, 0, 9999), 0u);
    // A menu inside a menu of the same thread is refused; the outer one goes on.
    MenuOwner inner(create_popup_menu());
    append_menu(inner.get(), MF_STRING, 5, u"Inner");
    std::uintptr_t inner_result = 99;
    EXPECT_EQ(track(menu.get(),
                    [&] {
                        inner_result = track_popup_menu(inner.get(), TPM_RETURNCMD, 0, 0, window_);
                        display_->press_key(38);
                        display_->press_key(13);
                    }),
              14u);
    EXPECT_EQ(inner_result, 0u);
}

TEST_F(PopupMenuTest, PlacedByAlignmentAndKeptOnTheScreen)
{
    struct Case {
        unsigned flags;
        Point at;
        Point origin;
    } cases[] = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, {10, 20}, {10, 20}},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {200, 300}, {200 - 128, 300 - 109}},
        {TPM_CENTERALIGN | TPM_VCENTERALIGN, {120, 160}, {120 - 64, 160 - 54}},
        {TPM_LEFTALIGN | TPM_TOPALIGN, {230, 310}, {240 - 128, 320 - 109}},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {5, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        const MenuOwner menu = sample_menu();
        Rect seen;
        track(
            menu.get(),
            [&] {
                seen = get_window_rect(open_level(0));
                display_->press_key(27);
            },
            c.flags, c.at);
        EXPECT_EQ(seen, (Rect{c.origin.x, c.origin.y, c.origin.x + 128, c.origin.y + 109}))
            << c.flags << " at " << c.at.x << "," << c.at.y;
    }
}

// A dialog's modal loop, and inside it a menu: the menu's loop dispatches what the outer loop
// is waiting for, and the outer loop ends on its own message after the menu.
TEST_F(PopupMenuTest, NestsInsideAnotherModalLoop)
{
    const MenuOwner menu = sample_menu();
    std::uintptr_t chosen = 0;
    owner_.open = [&] {
        chosen = track(menu.get(), [&] {
            post_message(window_, during_menu, 1, 0);
            display_->press_key(40);
            display_->press_key(13);
        });
        post_message(window_, end_outer_loop, 0, 0);
    };
    post_message(window_, open_menu_message, 0, 0);
    Message m;
    int loops_end = 0;
    while (get_message(m) > 0) {
        if (m.message == end_outer_loop) {
            ++loops_end;
            break;
        }
        dispatch_message(m);
    }
    EXPECT_EQ(chosen, 11u);
    EXPECT_EQ(loops_end, 1);
    bool posted_seen = false;
    for (const Message& s : owner_.seen)
        posted_seen = posted_seen || s.message == during_menu;
    EXPECT_TRUE(posted_seen) << "the menu's loop dispatched the posted message";
}

TEST_F(PopupMenuTest, QuitEndsTheMenuAndReachesTheOuterLoop)
{
    const MenuOwner menu = sample_menu();
    EXPECT_EQ(track(menu.get(), [] { post_quit_message(3); }), 0u);
    Message m;
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(PopupMenuTest, DestroyingTheOwnerEndsTheMenu)
{
    const MenuOwner menu = sample_menu();
    EXPECT_EQ(track(menu.get(),
                    [&] {
                        destroy_window(window_);
                        post_message(0, WM_NULL, 0, 0);
                    }),
              0u);
    EXPECT_EQ(open_level(), 0u);
}

class PopupMenuLook : public PopupMenuTest, public ::testing::WithParamInterface<const char*> {
protected:
    PopupMenuLook() { profile_ = parse_device_profile(GetParam()).value(); }
};

// Drawn with the sub-menu open on "Recent" and its checked entry highlighted.
TEST_P(PopupMenuLook, OpenMenuMatchesItsScreenshot)
{
    const DeviceProfile* profile = &profile_;
    const MenuOwner menu = sample_menu();
    Surface shot;
    // A timer comes after the keys and the paints they cause: the menu is drawn then.
    owner_.timer = [&] {
        kill_timer(window_, 9);
        shot = display_->shown();
        display_->press_key(27);
        display_->press_key(27);
    };
    track(menu.get(), [&] {
        for (std::uint32_t key : {38, 38, 39, 40})
            display_->press_key(key);
        set_timer(window_, 9, 1);
    });
    const std::string name = std::string("popup_menu_") +
                             (profile->is_smartphone() ? "smartphone_" : "pocketpc_") +
                             std::to_string(profile->screen_width) + "x" +
                             std::to_string(profile->screen_height) + ".png";
    expect_golden(shot, name);
}

INSTANTIATE_TEST_SUITE_P(Editions, PopupMenuLook,
                         ::testing::Values("pocketpc:240x320", "pocketpc:480x640",
                                           "smartphone:176x220"));

} // namespace
