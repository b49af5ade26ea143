#include "platform/menu/menu_bar.h"

#include "platform/device/device_profile.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/back_key.h"
#include "platform/menu/done_button.h"
#include "platform/menu/popup_menu.h"
#include "platform/menu/title_band.h"
#include "platform/window/hot_key.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include "tests/platform/support/golden.h"
#include "tests/platform/support/headless_screen_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace platform;

namespace {

std::vector<Message>* seen_by_forms = nullptr;
// The user's input while a menu the forms opened is open: posted as the menu opens, so that
// its loop runs it.
constexpr std::uint32_t while_menu_open_message = WM_USER + 60;
std::function<void()> while_menu_open;

// A form window: keeps what the bar and the keys tell it, fills a drop-down as it opens, and
// paints the ground of the skins.
LResult form_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_HOTKEY:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        seen_by_forms->push_back(Message{window, message, wparam, lparam, 0, {}, 0, {}});
        break;
    case WM_PAINT: {
        const PaintDc paint(window);
        const GdiOwner ground(create_solid_brush(rgb(0x0E, 0x14, 0x18)));
        fill_rect(paint.get(), get_client_rect(window), ground.get());
        return 0;
    }
    default:
        break;
    }
    if (message == WM_INITMENUPOPUP && lparam == 0 && while_menu_open)
        post_message(window, while_menu_open_message, 0, 0);
    if (message == while_menu_open_message)
        std::exchange(while_menu_open, nullptr)();
    if (message == WM_INITMENUPOPUP && (lparam & 0xFFFF) >= 100) {
        const MenuHandle menu = static_cast<MenuHandle>(wparam);
        while (remove_menu(menu, 0, MF_BYPOSITION)) {
        }
        append_menu(menu, MF_STRING, 102, u"Settings");
        append_menu(menu, MF_STRING, 103, u"About");
    }
    return default_window_proc(window, message, wparam, lparam);
}

class MenuBarTest : public HeadlessScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenFixture::SetUp());
        seen_by_forms = &seen_;
        register_class(WindowClass{u"MenuBarTestForm", form_proc});
        register_menu_bar_resource(117,
                                   {ToolbarButton{I_IMAGENONE, 40011, TBSTATE_ENABLED,
                                                  TBSTYLE_AUTOSIZE, MenuHandle::none, u"Empty"}});
        register_menu_bar_resource(
            1117, {ToolbarButton{I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE,
                                 MenuHandle::none, u""},
                   ToolbarButton{I_IMAGENONE, 40001, TBSTATE_ENABLED,
                                 TBSTYLE_AUTOSIZE | TBSTYLE_DROPDOWN, MenuHandle::none, u""}});
        form_ = make_form();
        drain();
    }
    void TearDown() override
    {
        set_popup_menu_hook({});
        for (WindowHandle w : top_level_windows())
            destroy_window(w);
        HeadlessScreenFixture::TearDown();
        seen_by_forms = nullptr;
    }

    static WindowHandle make_form(WindowHandle owner = 0)
    {
        CreateInfo info;
        info.class_name = u"MenuBarTestForm";
        info.style = WS_VISIBLE;
        info.parent = owner;
        info.x = info.width = CW_USEDEFAULT;
        return create_window(info);
    }

    WindowHandle bar(int resource, bool soft_buttons = false, WindowHandle parent = 0)
    {
        MenuBarInfo info;
        info.parent = parent ? parent : form_;
        info.resource_id = resource;
        info.soft_buttons = soft_buttons;
        return create_menu_bar(info);
    }
    WindowHandle soft_keys(WindowHandle parent = 0)
    {
        MenuBarInfo info;
        info.parent = parent ? parent : form_;
        info.resource_id = shell_soft_key_resource;
        info.module = shell_soft_key_module;
        return create_menu_bar(info);
    }

    // The form's program fills a plain bar: one button per menu item, commands from 100.
    static void fill_plain(WindowHandle b)
    {
        while (delete_menu_bar_button(b, 0)) {
        }
        insert_menu_bar_button(
            b, 0, {I_IMAGENONE, 100, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, MenuHandle::none, u"&Map"});
        insert_menu_bar_button(b, 1,
                               {I_IMAGENONE, 101, TBSTATE_ENABLED,
                                TBSTYLE_AUTOSIZE | TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN,
                                create_popup_menu(), u"Tools"});
        insert_menu_bar_button(b, 2,
                               {I_IMAGENONE, 104, 0, TBSTYLE_AUTOSIZE, MenuHandle::none, u"Off"});
    }

    // What the forms were told, without the keys.
    std::vector<std::pair<std::uint32_t, LParam>> commands() const
    {
        std::vector<std::pair<std::uint32_t, LParam>> out;
        for (const Message& m : seen_)
            if (m.message == WM_COMMAND)
                out.emplace_back(m.message, static_cast<LParam>(m.wparam));
            else if (m.message == WM_INITMENUPOPUP)
                out.emplace_back(m.message, m.lparam);
        return out;
    }

    std::vector<Message> seen_;
    WindowHandle form_ = 0;
};

using Told = std::vector<std::pair<std::uint32_t, LParam>>;

TEST_F(MenuBarTest, PlainBarSendsCommandsAndFillsDropDownsBeforeTracking)
{
    const WindowHandle b = bar(117);
    ASSERT_NE(b, 0u);
    ASSERT_EQ(menu_bar_button_count(b), 1);
    EXPECT_EQ(get_menu_bar_button(b, 0)->command, 40011);
    fill_plain(b);
    ASSERT_EQ(menu_bar_button_count(b), 3);

    std::vector<PopupMenuRequest> tracked;
    set_popup_menu_hook([&](const PopupMenuRequest& r) -> std::uintptr_t {
        tracked.push_back(r);
        return get_menu_entry(r.menu, 1)->id;
    });
    // Along the band at the bottom: "Map" 0 to 37, "Tools" 37 to 88, "Off" 88 to 124.
    for (int x : {10, 60, 100, 200})
        display_->tap(Point{x, 310});
    drain();
    EXPECT_EQ(
        commands(),
        (Told{
            {WM_COMMAND, 100}, {WM_INITMENUPOPUP, 101}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 103}}))
        << "a disabled button and the empty band do nothing";
    EXPECT_EQ(seen_[0].lparam, static_cast<LParam>(b)) << "a button's command comes from the bar";
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].owner, form_);
    EXPECT_EQ(tracked[0].point, (Point{37, 320 - 26}));
    EXPECT_EQ(tracked[0].flags, TPM_LEFTALIGN | TPM_BOTTOMALIGN) << "opens above the bar";
    EXPECT_EQ(get_active_window(), form_) << "the bar never takes the activation";
}

TEST_F(MenuBarTest, APressReleasedOutsideItsButtonDoesNothing)
{
    const WindowHandle b = bar(117);
    fill_plain(b);
    display_->drag(Point{10, 310}, Point{60, 310});
    display_->drag(Point{10, 310}, Point{10, 200});
    drain();
    EXPECT_TRUE(commands().empty());
}

// A tap on a button of the bar while a menu is open, a drop-down of the bar or a menu of the
// form: the menu closes and the button acts, except the button whose drop-down is open, which a
// tap only closes.
TEST_F(MenuBarTest, ATapOnAButtonWhileAMenuIsOpenClosesTheMenuAndTheButtonActs)
{
    fill_plain(bar(117));
    const Point map{10, 310};
    const Point tools{60, 310};
    const Point off{100, 310};
    const auto open_form_menu = [&] {
        const MenuHandle menu = create_popup_menu();
        append_menu(menu, MF_STRING, 7, u"Rename");
        track_popup_menu(menu, TPM_RETURNCMD, 20, 40, form_);
        destroy_menu(menu);
    };
    const auto open_tools = [&] { display_->tap(tools); };
    struct Case {
        const char* what;
        std::function<void()> open;
        Point then;
        Told told;
    } cases[] = {
        {"Map under the drop-down",
         open_tools,
         map,
         {{WM_INITMENUPOPUP, 101}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 100}}},
        {"Map under the form's menu",
         open_form_menu,
         map,
         {{WM_INITMENUPOPUP, 0}, {WM_COMMAND, 100}}},
        {"the drop-down's own button",
         open_tools,
         tools,
         {{WM_INITMENUPOPUP, 101}, {WM_INITMENUPOPUP, 0}}},
        {"a disabled button", open_form_menu, off, {{WM_INITMENUPOPUP, 0}}},
        {"the form", open_form_menu, Point{120, 150}, {{WM_INITMENUPOPUP, 0}}},
    };
    for (const Case& c : cases) {
        seen_.clear();
        while_menu_open = [&] { display_->tap(c.then); };
        c.open();
        drain();
        EXPECT_EQ(commands(), c.told) << c.what;
        EXPECT_EQ(find_window(u"MarventoShellMenu"), 0u) << c.what << ": the menu is gone";
        EXPECT_EQ(get_capture(), 0u) << c.what;
    }
}

TEST_F(MenuBarTest, HoldsTheBottomBandWhileShown)
{
    const Rect whole = get_work_area();
    const WindowHandle b = bar(117);
    EXPECT_EQ(get_work_area().bottom, whole.bottom - 26);
    EXPECT_EQ(get_window_rect(b), (Rect{0, 294, 240, 320}));
    show_window(b, SW_HIDE);
    EXPECT_EQ(get_work_area(), whole);
    show_window(b, SW_SHOWNA);
    EXPECT_EQ(get_work_area().bottom, whole.bottom - 26);
    destroy_window(form_);
    EXPECT_FALSE(is_window(b)) << "the bar goes with its form";
    EXPECT_EQ(get_work_area(), whole);
}

bool shows(WindowHandle window)
{
    return is_window_visible(window);
}

// A dialog over the form: the two bars lie in the one bottom band and the active window's alone
// is seen; the other comes back when its window is active again.
TEST_F(MenuBarTest, OnlyTheActiveWindowsBarShowsInTheBand)
{
    const WindowHandle form_bar = bar(117);
    const WindowHandle dialog = make_form(form_);
    const WindowHandle dialog_bar = bar(117, false, dialog);
    ASSERT_EQ(get_active_window(), dialog);
    EXPECT_TRUE(shows(dialog_bar));
    EXPECT_FALSE(shows(form_bar));
    EXPECT_EQ(get_window_rect(dialog_bar), (Rect{0, 294, 240, 320})) << "not stacked above";

    set_active_window(form_);
    EXPECT_TRUE(shows(form_bar));
    EXPECT_FALSE(shows(dialog_bar));
    EXPECT_EQ(get_window_rect(form_bar), (Rect{0, 294, 240, 320}));
    show_window(dialog_bar, SW_SHOWNA);
    EXPECT_FALSE(shows(dialog_bar)) << "its window is not active, whoever shows it";

    set_active_window(dialog);
    show_window(dialog, SW_HIDE);
    EXPECT_EQ(get_active_window(), form_);
    EXPECT_TRUE(shows(form_bar)) << "closing the dialog shows the owner's bar again";
    EXPECT_FALSE(shows(dialog_bar));
    show_window(dialog, SW_SHOW);
    EXPECT_TRUE(shows(dialog_bar));
    destroy_window(dialog);
    EXPECT_TRUE(shows(form_bar));
}

// A bar its program hid stays hidden when its window is active again, and gives the band's
// room back; one that the shell hid keeps it.
TEST_F(MenuBarTest, ABarItsProgramHidStaysHidden)
{
    const Rect whole = get_work_area();
    const WindowHandle form_bar = bar(117);
    const WindowHandle dialog = make_form(form_);
    bar(117, false, dialog);
    show_window(form_bar, SW_HIDE);
    EXPECT_EQ(get_work_area().bottom, whole.bottom - 26) << "the dialog's bar holds the band";
    set_active_window(form_);
    EXPECT_FALSE(shows(form_bar));
    EXPECT_EQ(get_work_area().bottom, whole.bottom - 26) << "a bar the shell hid keeps its room";
    show_window(form_bar, SW_SHOWNA);
    EXPECT_TRUE(shows(form_bar));
}

// The title band and one, two or three forms with a bar each: the work area stays between the
// two bands.
TEST_F(MenuBarTest, TheWorkAreaStaysBetweenTheTwoBandsWithEveryBar)
{
    const TitleBand title;
    std::vector<WindowHandle> bars{bar(117)};
    for (int forms = 1; forms <= 3; ++forms) {
        EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 294})) << forms << " forms";
        int shown = 0;
        for (WindowHandle b : bars)
            shown += shows(b) ? 1 : 0;
        EXPECT_EQ(shown, 1) << forms << " forms";
        EXPECT_TRUE(shows(bars.back())) << "the newest form is active";
        bars.push_back(bar(117, false, make_form()));
    }
}

// A rotation of the screen: every bar, the shown one and those the shell cloaked or their
// program hid, lies in the bottom band of the new screen, the title band with its OK button at
// the top, the work area between them, and taps at the new bottom reach the shown bar.
TEST_F(MenuBarTest, ANewScreenSizeMovesEveryBarToTheNewBottomBand)
{
    const TitleBand title;
    const WindowHandle form_bar = bar(117);
    fill_plain(form_bar);
    const WindowHandle dialog = make_form(form_);
    const WindowHandle dialog_bar = bar(117, false, dialog);
    fill_plain(dialog_bar);
    ASSERT_TRUE(shell_done_button(dialog, SHDB_SHOW));
    const WindowHandle hidden = make_form(form_);
    const WindowHandle hidden_bar = bar(117, false, hidden);
    show_window(hidden_bar, SW_HIDE);
    set_active_window(dialog);

    set_screen_size(320, 240);
    for (WindowHandle b : {form_bar, dialog_bar, hidden_bar})
        EXPECT_EQ(get_window_rect(b), (Rect{0, 214, 320, 240})) << b;
    EXPECT_TRUE(shows(dialog_bar));
    EXPECT_FALSE(shows(form_bar));
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 320, 214}));
    EXPECT_EQ(get_window_rect(title.window()), (Rect{0, 0, 320, 26}));
    EXPECT_EQ(get_window_rect(done_button_of(dialog)), (Rect{320 - 36, 0, 320, 26}));
    display_->tap(Point{10, 230});
    drain();
    ASSERT_EQ(commands(), (Told{{WM_COMMAND, 100}}));
    EXPECT_EQ(seen_[0].window, dialog);

    seen_.clear();
    destroy_window(dialog);
    destroy_window(hidden);
    ASSERT_EQ(get_active_window(), form_);
    display_->tap(Point{10, 230});
    drain();
    ASSERT_EQ(commands(), (Told{{WM_COMMAND, 100}}));
    EXPECT_EQ(seen_[0].window, form_);

    show_window(form_bar, SW_HIDE);
    set_screen_size(240, 320);
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 320})) << "a bar its program hid holds no room";
    show_window(form_bar, SW_SHOWNA);
    EXPECT_EQ(get_window_rect(form_bar), (Rect{0, 294, 240, 320}));
    EXPECT_EQ(get_work_area(), (Rect{0, 26, 240, 294}));
}

// Taps in the band and the soft keys reach the bar that shows, and no bar while the active
// window has none.
TEST_F(MenuBarTest, TapsAndSoftKeysReachTheShownBarOnly)
{
    fill_plain(bar(117));
    const WindowHandle dialog = make_form(form_);
    const WindowHandle dialog_bar = bar(1117, true, dialog);
    set_menu_bar_button(dialog_bar, 40000, {TBIF_COMMAND, 200, 0, u""});
    set_menu_bar_button(dialog_bar, 40001, {TBIF_COMMAND, 201, 0, u""});
    display_->tap(Point{10, 310});
    display_->press_key(0x70);
    drain();
    ASSERT_EQ(commands(), (Told{{WM_COMMAND, 200}, {WM_COMMAND, 200}}));
    EXPECT_EQ(seen_[0].window, dialog);
    EXPECT_EQ(seen_[1].window, dialog);

    seen_.clear();
    const WindowHandle box = make_form(dialog);
    ASSERT_EQ(get_active_window(), box);
    display_->tap(Point{10, 310});
    display_->press_key(0x70);
    drain();
    EXPECT_TRUE(commands().empty()) << "the bars of the windows below are hidden";

    seen_.clear();
    destroy_window(box);
    destroy_window(dialog);
    ASSERT_EQ(get_active_window(), form_);
    display_->tap(Point{10, 310});
    drain();
    ASSERT_EQ(commands(), (Told{{WM_COMMAND, 100}}));
    EXPECT_EQ(seen_[0].window, form_);
}

TEST_F(MenuBarTest, RefusesUnknownResourcesAndParents)
{
    EXPECT_EQ(bar(999), 0u);
    EXPECT_EQ(bar(117, false, 9999), 0u);
    MenuBarInfo info;
    info.parent = form_;
    info.resource_id = 18100;
    EXPECT_EQ(create_menu_bar(info), 0u) << "the shell's bar is not one of the program's";
    EXPECT_EQ(menu_bar_button_count(form_), -1);
    EXPECT_FALSE(set_menu_bar_button(form_, 1, {}));
}

TEST_F(MenuBarTest, SoftButtonsTakeTheSoftKeysOfTheActiveForm)
{
    const WindowHandle b = bar(1117, true);
    ASSERT_EQ(menu_bar_button_count(b), 2);
    // The program's update: captions, and its own commands 100 and 101.
    ASSERT_TRUE(set_menu_bar_button(
        b, 40000, {TBIF_TEXT | TBIF_STATE | TBIF_COMMAND, 100, TBSTATE_ENABLED, u"Done"}));
    ASSERT_TRUE(set_menu_bar_button(
        b, 40001, {TBIF_TEXT | TBIF_STATE | TBIF_COMMAND, 101, TBSTATE_ENABLED, u"Menu"}));
    set_popup_menu_hook([](const PopupMenuRequest& r) -> std::uintptr_t {
        EXPECT_EQ(r.flags, TPM_RIGHTALIGN | TPM_BOTTOMALIGN);
        EXPECT_EQ(r.point, (Point{240, 294}));
        return 102;
    });
    display_->press_key(0x70);
    display_->press_key(0x71);
    display_->tap(Point{20, 300});
    drain();
    EXPECT_EQ(commands(), (Told{{WM_COMMAND, 100},
                                {WM_INITMENUPOPUP, 101},
                                {WM_INITMENUPOPUP, 0},
                                {WM_COMMAND, 102},
                                {WM_COMMAND, 100}}));
    for (const Message& m : seen_)
        EXPECT_FALSE(m.message == WM_KEYDOWN || m.message == WM_KEYUP) << "F1 and F2 are the bar's";

    // A second form with a bar of its own, active over the first: the keys go to it.
    seen_.clear();
    const WindowHandle dialog = make_form();
    const WindowHandle dialog_bar = bar(1117, true, dialog);
    set_menu_bar_button(dialog_bar, 40000, {TBIF_COMMAND, 200, 0, u""});
    ASSERT_EQ(get_active_window(), dialog);
    display_->press_key(0x70);
    drain();
    ASSERT_EQ(commands(), (Told{{WM_COMMAND, 200}}));
    EXPECT_EQ(seen_[0].window, dialog);
}

// However long a key is held, its button acts once for the press: the key's repeats are no
// presses of their own.
TEST_F(MenuBarTest, AHeldSoftButtonKeyActsOncePerPress)
{
    const WindowHandle b = bar(1117, true);
    ASSERT_TRUE(set_menu_bar_button(
        b, 40000, {TBIF_TEXT | TBIF_STATE | TBIF_COMMAND, 100, TBSTATE_ENABLED, u"Done"}));
    ASSERT_TRUE(set_menu_bar_button(
        b, 40001, {TBIF_TEXT | TBIF_STATE | TBIF_COMMAND, 101, TBSTATE_ENABLED, u"Menu"}));
    set_popup_menu_hook([](const PopupMenuRequest&) -> std::uintptr_t { return 0; });
    display_->hold_key(0x71, 6);
    drain();
    display_->hold_key(0x70, 6);
    drain();
    display_->press_key(0x70);
    drain();
    EXPECT_EQ(
        commands(),
        (Told{
            {WM_INITMENUPOPUP, 101}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 100}, {WM_COMMAND, 100}}));
}

class SoftKeysTest : public MenuBarTest {
protected:
    SoftKeysTest() { profile_ = parse_device_profile("smartphone:176x220").value(); }
};

TEST_F(SoftKeysTest, KeysAndTapsGiveTheirCommands)
{
    const WindowHandle keys = soft_keys();
    ASSERT_NE(keys, 0u);
    ASSERT_EQ(menu_bar_button_count(keys), 2);
    EXPECT_EQ(get_menu_bar_button(keys, 0)->command, soft_key_left_command);
    EXPECT_EQ(get_menu_bar_button(keys, 1)->command, soft_key_right_command);
    EXPECT_EQ(get_window_rect(keys), (Rect{0, 200, 176, 220}));
    set_menu_bar_button(keys, soft_key_left_command, {TBIF_TEXT, 0, 0, u"Done"});
    display_->press_key(0x70);
    display_->press_key(0x71);
    display_->tap(Point{170, 210});
    display_->tap(Point{5, 210});
    drain();
    EXPECT_EQ(
        commands(),
        (Told{{WM_COMMAND, 18201}, {WM_COMMAND, 18200}, {WM_COMMAND, 18200}, {WM_COMMAND, 18201}}));
}

TEST_F(SoftKeysTest, AHeldSoftKeyActsOncePerPress)
{
    const WindowHandle keys = soft_keys();
    ASSERT_NE(keys, 0u);
    display_->hold_key(0x70, 6);
    display_->hold_key(0x71, 6);
    display_->press_key(0x71);
    drain();
    EXPECT_EQ(commands(), (Told{{WM_COMMAND, 18201}, {WM_COMMAND, 18200}, {WM_COMMAND, 18200}}));
}

// The soft keys are as high as the shell's bands at the screen's width: 27 at 240, and at 320,
// a width of no device in the table, the 27 of the nearest width below; the work area stays
// between the title band and the keys, which answer F1 and F2 and taps.
TEST_F(SoftKeysTest, ARotationGivesTheKeysTheBandOfTheNewWidth)
{
    const TitleBand title;
    set_screen_size(240, 320);
    const WindowHandle keys = soft_keys();
    EXPECT_EQ(get_window_rect(keys), (Rect{0, 293, 240, 320}));
    set_screen_size(320, 240);
    EXPECT_EQ(get_window_rect(keys), (Rect{0, 213, 320, 240}));
    EXPECT_EQ(get_window_rect(title.window()), (Rect{0, 0, 320, 27}));
    EXPECT_EQ(get_work_area(), (Rect{0, 27, 320, 213}));
    display_->press_key(0x70);
    display_->tap(Point{310, 230});
    drain();
    EXPECT_EQ(commands(), (Told{{WM_COMMAND, 18201}, {WM_COMMAND, 18200}}));

    seen_.clear();
    set_screen_size(240, 320);
    EXPECT_EQ(get_window_rect(keys), (Rect{0, 293, 240, 320}));
    EXPECT_EQ(get_work_area(), (Rect{0, 27, 240, 293}));
    display_->tap(Point{230, 305});
    drain();
    EXPECT_EQ(commands(), (Told{{WM_COMMAND, 18200}}));
}

TEST_F(SoftKeysTest, BackIsAHotKeyOfTheFormOnceOverridden)
{
    const WindowHandle keys = soft_keys();
    set_focus(form_);
    display_->press_key(27);
    drain();
    ASSERT_EQ(seen_.size(), 2u) << "without the override Back is a key of the focus window";
    EXPECT_EQ(seen_[0].message, WM_KEYDOWN);
    EXPECT_EQ(seen_[0].wparam, 27u);

    seen_.clear();
    const unsigned both = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
    ASSERT_TRUE(override_menu_bar_key(keys, 27, both | both << 16));
    EXPECT_FALSE(override_menu_bar_key(keys, 0x70, both)) << "only Back";
    display_->press_key(27);
    drain();
    ASSERT_EQ(seen_.size(), 2u);
    for (const Message& m : seen_) {
        EXPECT_EQ(m.window, form_);
        EXPECT_EQ(m.message, WM_HOTKEY);
        EXPECT_EQ(m.lparam >> 16, 0x1B);
    }
    EXPECT_EQ(seen_[0].lparam & MOD_KEYUP, 0);
    EXPECT_EQ(seen_[1].lparam & MOD_KEYUP, static_cast<LParam>(MOD_KEYUP));

    // Handed back to the focus window, it is a Backspace there.
    seen_.clear();
    const Message press{form_, WM_HOTKEY, 0x1B, static_cast<LParam>(0x1B << 16), 0, {}, 0, {}};
    const Message release{form_, WM_HOTKEY, 0x1B, static_cast<LParam>(0x1B << 16 | MOD_KEYUP),
                          0,     {},        0,    {}};
    ASSERT_TRUE(send_back_to_focus_window(press.message, press.wparam, press.lparam));
    ASSERT_TRUE(send_back_to_focus_window(release.message, release.wparam, release.lparam));
    EXPECT_FALSE(send_back_to_focus_window(WM_KEYDOWN, 0, 0));
    drain();
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].message, WM_KEYDOWN);
    EXPECT_EQ(seen_[1].message, WM_CHAR);
    EXPECT_EQ(seen_[2].message, WM_KEYUP);
    for (const Message& m : seen_)
        EXPECT_EQ(m.wparam, 8u);

    seen_.clear();
    destroy_window(keys);
    display_->press_key(27);
    drain();
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_[0].message, WM_KEYDOWN) << "the override ends with the bar";
}

TEST_F(SoftKeysTest, NavigatingBackActivatesTheProgramBefore)
{
    const WindowHandle other = make_form();
    ASSERT_EQ(get_active_window(), other);
    soft_keys(other);
    EXPECT_TRUE(navigate_back());
    EXPECT_EQ(get_active_window(), form_);
    EXPECT_EQ(top_level_windows().back(), other) << "the program left goes below";
    destroy_window(form_);
    EXPECT_EQ(get_active_window(), other) << "not its bar";
    EXPECT_FALSE(navigate_back()) << "nothing else to go back to";
    EXPECT_EQ(get_active_window(), other);
}

struct LookCase {
    const char* device;
    const char* golden;
    int kind; // 0 plain bar, 1 soft buttons, 2 soft keys
};

class MenuBarLook : public MenuBarTest, public ::testing::WithParamInterface<LookCase> {
protected:
    MenuBarLook() { profile_ = parse_device_profile(GetParam().device).value(); }
};

// The plain bar with a disabled button, soft buttons with the left one held down, and the
// soft keys.
TEST_P(MenuBarLook, MatchesItsScreenshot)
{
    const LookCase& c = GetParam();
    WindowHandle b = 0;
    if (c.kind == 0) {
        b = bar(117);
        fill_plain(b);
    } else {
        b = c.kind == 1 ? bar(1117, true) : soft_keys();
        const int left = c.kind == 1 ? 40000 : soft_key_left_command;
        const int right = c.kind == 1 ? 40001 : soft_key_right_command;
        set_menu_bar_button(b, left, {TBIF_TEXT | TBIF_STATE, 0, TBSTATE_ENABLED, u"Done"});
        set_menu_bar_button(b, right, {TBIF_TEXT | TBIF_STATE, 0, TBSTATE_ENABLED, u"Menu"});
    }
    ASSERT_NE(b, 0u);
    drain();
    if (c.kind == 1) {
        inject_key(0x70, true, 0);
        drain();
    }
    expect_golden(display_->shown(), c.golden);
    if (c.kind == 1)
        inject_key(0x70, false, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Editions, MenuBarLook,
    ::testing::Values(LookCase{"pocketpc:240x320:4.2", "menu_bar_pocketpc_240x320.png", 0},
                      LookCase{"pocketpc:480x640", "menu_bar_soft_buttons_480x640.png", 1},
                      LookCase{"smartphone:176x220", "soft_keys_smartphone_176x220.png", 2},
                      LookCase{"smartphone:240x320", "soft_keys_smartphone_240x320.png", 2}));

} // namespace
