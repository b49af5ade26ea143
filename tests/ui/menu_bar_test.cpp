// The menu bars of the two editions on the headless screen: the Pocket PC bar with soft buttons
// (this program's default device), the plain bar of version 4 and the Smartphone soft keys with
// the Back key (the program runs again as each, see CMakeLists.txt). Entries are chosen by
// taps and keys on the bar and on the drawn menus, and reach the form as menu commands; the
// bar's tool-bar ids run out after five bars; a form with its bar and an open menu is compared
// with its screenshot (tests/ui/support/golden.h).

#include <gtest/gtest.h>

#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/menu/menu_bar.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/edit_window.h"
#include "platform/window/hot_key.h"
#include "platform/window/screen_band.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/menu_fixture.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_assembly.h"
#include "ui/menu/menu_main_button.h"
#include "ui/menu/menu_main_sub_menu.h"
#include "ui/menu/menu_manager_impl_pocket.h"
#include "ui/menu/menu_manager_impl_smartphone.h"

#include <map>
#include <memory>
#include <optional>

using vestro::ControlMenuMain;
using vestro::FormImpl;
using vestro::MenuItem;
using vestro::MenuMainButton;
using vestro::MenuMainSubMenu;
using vestro::Point;
using vestro::Size;
using Events = std::vector<std::string>;

namespace {

constexpr std::uint32_t vk_return = 13, vk_down = 40, vk_back = 27, vk_f1 = 0x70, vk_f2 = 0x71,
                        vk_left = 37, vk_right = 39;

bool soft_buttons()
{
    return !FormImpl::is_smartphone() && FormImpl::is_os_after_4();
}
bool plain_bar()
{
    return !FormImpl::is_os_after_4();
}

// The open popup menu's outer level, 0 when none is open.
platform::WindowHandle open_menu()
{
    for (platform::WindowHandle w : platform::top_level_windows())
        if (platform::get_class_name(w) == u"MarventoShellMenu")
            return w;
    return 0;
}

// The middle of an entry of the open menu, which has `count` entries and no separators.
platform::Point menu_entry(int index, int count)
{
    const platform::Rect r = platform::get_window_rect(open_menu());
    const int height = (r.height() - 2) / count;
    return platform::Point{r.left + r.width() / 2, r.top + 1 + index * height + height / 2};
}

// The levels of popup menus on the screen.
int menus_shown()
{
    int shown = 0;
    for (platform::WindowHandle w : platform::top_level_windows())
        shown +=
            platform::get_class_name(w) == u"MarventoShellMenu" && platform::is_window_visible(w);
    return shown;
}

// A form with the main-menu control, entries made by the test, and its bar.
class MenuBarTest : public ::testing::Test {
protected:
    MenuBarTest()
    {
        platform::use_fixed_metric_fonts(true);
        std::string error;
        display_ = platform::open_display(platform::DisplayKind::headless, &error);
        EXPECT_TRUE(display_) << error;
        const Size screen = FormImpl::get_screen_size();
        skin_ = std::make_unique<MenuSkin>(screen, FormImpl::get_work_area(false).size);
        form_ = std::make_unique<MenuForm>(skin_->properties());
        main_ = std::make_unique<ControlMenuMain>(*form_, u"menuMain");
    }
    ~MenuBarTest() override
    {
        platform::set_popup_menu_hook({});
        entries_.clear();
        main_.reset();
        form_.reset();
        FormImpl::pump_messages();
        display_.reset();
        platform::use_fixed_metric_fonts(false);
    }

    platform::HeadlessDisplay& display()
    {
        return static_cast<platform::HeadlessDisplay&>(*display_);
    }
    MenuForm& form() { return *form_; }
    // What reached the form but the keys, whose releases reach it after a menu took the press.
    Events menu_events() const
    {
        Events events;
        for (const std::string& event : form_->events)
            if (event.rfind("menu ", 0) == 0 || event.rfind("popup ", 0) == 0)
                events.push_back(event);
        return events;
    }

    template <typename T = MenuMainButton>
    T& entry(const std::u16string& id, const std::u16string& caption, int order,
             const std::u16string& action)
    {
        entries_.push_back(std::make_unique<T>(*form_, id, caption, order, action));
        return static_cast<T&>(*entries_.back());
    }

    // The note entry on the left key, the menu filled with three entries on the right.
    void note_and_menu()
    {
        entry(u"Pushpin", u"Note", 1, vestro::action_smartphone_ok);
        entry<MenuMainSubMenu>(u"Menu", u"Menu", 0, vestro::action_smartphone_menu);
        form().fill = [](MenuItem& item) { add_entries(item, {u"Settings", u"About", u"Exit"}); };
        settle();
        form().events.clear();
    }

    // The bar is rebuilt at the form window's next message.
    void settle()
    {
        platform::post_message(form_->window(), platform::WM_NULL, 0, 0);
        FormImpl::pump_messages();
    }

    platform::WindowHandle bar() const
    {
        vestro::MenuManagerImpl& manager = form_->impl().menu_manager();
        if (auto* pocket = dynamic_cast<vestro::MenuManagerImplPocket*>(&manager))
            return pocket->bar();
        return dynamic_cast<vestro::MenuManagerImplSmartphone&>(manager).bar();
    }
    // A point on the bar's left or right half.
    platform::Point bar_side(bool left) const
    {
        const platform::Rect r = platform::get_window_rect(bar());
        return platform::Point{left ? r.left + 8 : r.right - 8, (r.top + r.bottom) / 2};
    }

    // Runs `open`, then, once the menu it opens is drawn, `choose`; handles messages until the
    // form was told `expected`.
    void choose_in_menu(const std::function<void()>& open, const std::function<void()>& choose,
                        const std::string& expected)
    {
        driver_.arm([&] {
            ASSERT_NE(open_menu(), 0u) << "no menu open";
            choose();
        });
        open();
        wait_until([&] {
            const Events events = menu_events();
            return driver_.done() && !events.empty() && events.back() == expected;
        });
        EXPECT_EQ(open_menu(), 0u);
    }

    std::unique_ptr<platform::Display> display_;
    std::unique_ptr<MenuSkin> skin_;
    std::unique_ptr<MenuForm> form_;
    std::unique_ptr<ControlMenuMain> main_;
    std::vector<std::unique_ptr<MenuMainButton>> entries_;
    MenuDriver driver_;
};

// --- Pocket PC with soft buttons -----------------------------------------------------------------

TEST_F(MenuBarTest, SoftButtonsChooseTheNoteAtOnceAndOpenTheMenuFilledByItsOwner)
{
    if (!soft_buttons())
        GTEST_SKIP() << "soft buttons: Pocket PC above version 4";
    note_and_menu();
    ASSERT_NE(bar(), 0u);
    ASSERT_EQ(platform::menu_bar_button_count(bar()), 2);
    const platform::ToolbarButton left = *platform::get_menu_bar_button(bar(), 0);
    const platform::ToolbarButton right = *platform::get_menu_bar_button(bar(), 1);
    EXPECT_EQ(left.command, 100);
    EXPECT_EQ(left.text, u"Note");
    EXPECT_EQ(left.menu, platform::MenuHandle::none);
    EXPECT_EQ(right.command, 101);
    EXPECT_EQ(right.text, u"Menu");
    EXPECT_NE(right.menu, platform::MenuHandle::none);
    EXPECT_TRUE(right.style & platform::TBSTYLE_DROPDOWN);

    display().tap(bar_side(true));
    FormImpl::pump_messages();
    EXPECT_EQ(form().events, (Events{"menu Pushpin"}));

    form().events.clear();
    std::vector<std::uintptr_t> commands;
    choose_in_menu([&] { display().tap(bar_side(false)); },
                   [&] {
                       for (int i = 0; i < platform::get_menu_item_count(right.menu); ++i)
                           commands.push_back(platform::get_menu_entry(right.menu, i)->id);
                       display().tap(menu_entry(1, 3));
                   },
                   "menu About");
    EXPECT_EQ(menu_events(), (Events{"popup Menu", "menu About"}));
    EXPECT_EQ(commands, (std::vector<std::uintptr_t>{102, 103, 104}));

    // Keys: F1 is the left button, F2 opens the menu on its first entry, Down twice and Return
    // choose.
    form().events.clear();
    display().press_key(vk_f1);
    FormImpl::pump_messages();
    choose_in_menu([&] { display().press_key(vk_f2); },
                   [&] {
                       for (std::uint32_t key : {vk_down, vk_down, vk_return})
                           display().press_key(key);
                   },
                   "menu Exit");
    EXPECT_EQ(menu_events(), (Events{"menu Pushpin", "popup Menu", "menu Exit"}));
}

TEST_F(MenuBarTest, ASoftButtonWithoutEntriesIsEmptyAndDoesNothing)
{
    if (!soft_buttons())
        GTEST_SKIP() << "soft buttons: Pocket PC above version 4";
    settle();
    ASSERT_EQ(platform::menu_bar_button_count(bar()), 2);
    for (int i = 0; i < 2; ++i) {
        const platform::ToolbarButton button = *platform::get_menu_bar_button(bar(), i);
        EXPECT_EQ(button.text, u"");
        EXPECT_EQ(button.state, platform::TBSTATE_ENABLED);
        EXPECT_EQ(button.menu, platform::MenuHandle::none);
    }
    display().tap(bar_side(true));
    display().tap(bar_side(false));
    display().press_key(vk_f1);
    FormImpl::pump_messages();
    EXPECT_TRUE(form().events.empty());
}

// --- Pocket PC 4: the plain bar ------------------------------------------------------------------

TEST_F(MenuBarTest, APlainBarHasAButtonPerEntryAndItsDropDownsFilledByTheirOwners)
{
    if (!plain_bar())
        GTEST_SKIP() << "the plain bar: Pocket PC of version 4";
    MenuMainButton& go = entry(u"Go", u"&Go", 0, u"");
    entry<MenuMainSubMenu>(u"Me", u"Me", 1, u"");
    entry(u"No", u"No", 2, u"").set_enabled(false);
    form().fill = [](MenuItem& item) { add_entries(item, {u"X", u"Y"}); };
    settle();
    ASSERT_EQ(platform::menu_bar_button_count(bar()), 3);
    const char16_t* texts[] = {u"Go", u"Me", u"No"};
    for (int i = 0; i < 3; ++i) {
        const platform::ToolbarButton button = *platform::get_menu_bar_button(bar(), i);
        EXPECT_EQ(button.command, 100 + i);
        EXPECT_EQ(button.text, texts[i]) << "captions lose their ampersands";
        EXPECT_EQ(button.image, platform::I_IMAGENONE);
        EXPECT_EQ(button.menu != platform::MenuHandle::none, i == 1);
        EXPECT_EQ(button.state, i == 2 ? 0 : platform::TBSTATE_ENABLED);
    }

    // Buttons of short captions are 36 pixels wide, side by side from the left.
    const int y = bar_side(true).y;
    display().tap(platform::Point{18, y});
    display().tap(platform::Point{90, y});
    FormImpl::pump_messages();
    EXPECT_EQ(form().events, (Events{"menu Go"})) << "the disabled button does nothing";
    choose_in_menu(
        [&] {
            display().tap(platform::Point{54, y});
        },
        [&] { display().tap(menu_entry(1, 2)); }, "menu Y");
    EXPECT_EQ(menu_events(), (Events{"menu Go", "popup Me", "menu Y"}));

    go.set_visible(false);
    settle();
    ASSERT_EQ(platform::menu_bar_button_count(bar()), 2);
    EXPECT_EQ(platform::get_menu_bar_button(bar(), 0)->text, u"Me");
    go.set_visible(true);
    settle();
    ASSERT_EQ(platform::menu_bar_button_count(bar()), 3);
    EXPECT_EQ(platform::get_menu_bar_button(bar(), 0)->text, u"Go") << "back at its order";
}

// --- Both Pocket PC bars -------------------------------------------------------------------------

// Timers run while a drop-down is open; a menu button shown, hidden or disabled meanwhile
// rebuilds the bar and its command numbers. The entry chosen is the one the drop-down showed,
// or nothing when the bar no longer offers it; never the entry that took its number.
TEST_F(MenuBarTest, ADropDownChoiceRunsTheEntryShownOrNothingWhenTheBarChangedMeanwhile)
{
    if (FormImpl::is_smartphone())
        GTEST_SKIP() << "Pocket PC bars";
    struct Case {
        const char* what;
        const char16_t* hidden_before; // hidden before the drop-down opens
        std::function<void(std::map<std::u16string, MenuMainButton*>&)> meanwhile;
        int chosen;           // position in the drop-down as shown
        int count;            // entries shown
        const char* expected; // the command run, "" for none
    };
    using Buttons = std::map<std::u16string, MenuMainButton*>;
    // With soft buttons the drop-down is the Menu button's, of A, B and C. On the plain bar it
    // is the sub-menu Me's, of X and Y; A, B and C are buttons after it.
    const bool soft = soft_buttons();
    const auto hide = [](const char16_t* id) {
        return [id](Buttons& b) { b[id]->set_visible(false); };
    };
    const std::vector<Case> cases =
        soft ? std::vector<Case>{
                   {"an entry above hidden", u"", hide(u"A"), 1, 3, "menu B"},
                   {"the entry chosen hidden", u"", hide(u"B"), 1, 3, ""},
                   {"the entry chosen disabled", u"",
                    [](Buttons& b) { b[u"B"]->set_enabled(false); }, 1, 3, ""},
                   {"an entry above shown", u"A", [](Buttons& b) { b[u"A"]->set_visible(true); }, 0,
                    2, "menu B"},
               }
             : std::vector<Case>{
                   {"buttons shown take the entries' numbers", u"B",
                    [](Buttons& b) {
                        b[u"B"]->set_visible(true);
                        b[u"C"]->set_visible(true);
                    },
                    1, 2, "menu Y"},
                   {"the drop-down's button hidden", u"", hide(u"Me"), 1, 2, ""},
               };
    for (const Case& c : cases) {
        entries_.clear();
        Buttons buttons;
        if (!soft)
            buttons[u"Me"] = &entry<MenuMainSubMenu>(u"Me", u"Me", 0, u"");
        for (const char16_t* id : {u"A", u"B", u"C"})
            buttons[id] = &entry(id, id, static_cast<int>(entries_.size()), u"");
        if (!soft)
            buttons[u"C"]->set_visible(false);
        if (*c.hidden_before)
            buttons[c.hidden_before]->set_visible(false);
        form().fill = [](MenuItem& item) { add_entries(item, {u"X", u"Y"}); };
        settle();
        form().events.clear();
        // The soft buttons' Menu at the right; the plain bar's Me at the left.
        driver_.arm([&] {
            ASSERT_NE(open_menu(), 0u) << c.what << ": no menu open";
            c.meanwhile(buttons);
            settle();
            display().tap(menu_entry(c.chosen, c.count));
        });
        display().tap(bar_side(!soft));
        wait_until([&] { return driver_.done() && open_menu() == 0; });
        settle();
        Events chosen;
        for (const std::string& event : menu_events())
            if (event.rfind("menu ", 0) == 0)
                chosen.push_back(event);
        EXPECT_EQ(chosen, *c.expected ? Events{c.expected} : Events{}) << c.what;
    }
}

TEST_F(MenuBarTest, FiveBarsOfAKindAtOnceAndNoMore)
{
    if (FormImpl::is_smartphone())
        GTEST_SKIP() << "Pocket PC bars";
    settle();
    ASSERT_NE(bar(), 0u);
    expect_fatal(
        [&] {
            std::vector<std::unique_ptr<MenuForm>> forms;
            std::vector<std::unique_ptr<ControlMenuMain>> mains;
            const auto open_form = [&] {
                forms.push_back(std::make_unique<MenuForm>(skin_->properties(), u"Other"));
                mains.push_back(std::make_unique<ControlMenuMain>(*forms.back(), u"menuMain"));
                platform::post_message(forms.back()->window(), platform::WM_NULL, 0, 0);
                FormImpl::pump_messages();
            };
            for (int i = 0; i < 4; ++i)
                open_form();
            // A closed form gives its id back.
            mains.erase(mains.begin());
            forms.erase(forms.begin());
            open_form();
            std::fprintf(stderr, "five bars\n");
            open_form();
        },
        "ControlMenuMainImpl", "Add more tolbar ids to the resource file! :)", "five bars");
}

// The drop-down is filled as it opens; over a form that is ending it stays empty, and an empty
// menu does not open.
TEST_F(MenuBarTest, AFormThatIsEndingOpensNoDropDown)
{
    if (FormImpl::is_smartphone())
        GTEST_SKIP() << "Pocket PC bars";
    entry<MenuMainSubMenu>(u"Me", u"Me", 0, u"");
    entry(u"Go", u"Go", 1, u"");
    form().fill = [](MenuItem& item) { add_entries(item, {u"X", u"Y"}); };
    settle();
    std::optional<platform::ToolbarButton> drop_down;
    for (int i = 0; i < platform::menu_bar_button_count(bar()); ++i)
        if (platform::get_menu_bar_button(bar(), i)->menu != platform::MenuHandle::none)
            drop_down = platform::get_menu_bar_button(bar(), i);
    ASSERT_TRUE(drop_down);
    vestro::MenuManagerImpl& manager = form().impl().menu_manager();
    const auto open = [&] {
        manager.on_init_menu_popup(form(), static_cast<platform::WParam>(drop_down->menu),
                                   drop_down->command);
        return platform::get_menu_item_count(drop_down->menu);
    };
    EXPECT_GT(open(), 0);
    form().close();
    ASSERT_TRUE(form().is_ending());
    EXPECT_EQ(open(), 0);
}

TEST_F(MenuBarTest, FullScreenFormsGetNoBarAndHidingTheBarKeepsIt)
{
    if (FormImpl::is_smartphone())
        GTEST_SKIP() << "Pocket PC bars";
    MenuForm other(skin_->properties(), u"Other");
    other.set_full_screen(true);
    ControlMenuMain other_main(other, u"menuMain");
    platform::post_message(other.window(), platform::WM_NULL, 0, 0);
    settle();
    auto& manager = dynamic_cast<vestro::MenuManagerImplPocket&>(other.impl().menu_manager());
    EXPECT_EQ(manager.bar(), 0u) << "a full-screen form shows no bar";

    ASSERT_NE(bar(), 0u);
    // Only the active form's bar is seen.
    platform::set_active_window(form().window());
    auto& own = dynamic_cast<vestro::MenuManagerImplPocket&>(form().impl().menu_manager());
    own.set_visible(form(), false);
    EXPECT_FALSE(platform::is_window_visible(bar()));
    own.set_visible(form(), true);
    EXPECT_TRUE(platform::is_window_visible(bar()));
}

// --- Smartphone ----------------------------------------------------------------------------------

TEST_F(MenuBarTest, SoftKeysShowTheirEntriesAndChooseByKeysAndTaps)
{
    if (!FormImpl::is_smartphone())
        GTEST_SKIP() << "Smartphone soft keys";
    note_and_menu();
    ASSERT_NE(bar(), 0u);
    const platform::ToolbarButton left = *platform::get_menu_bar_button(bar(), 0);
    const platform::ToolbarButton right = *platform::get_menu_bar_button(bar(), 1);
    EXPECT_EQ(left.command, platform::soft_key_left_command);
    EXPECT_EQ(left.text, u"Note");
    EXPECT_EQ(left.state, platform::TBSTATE_ENABLED);
    EXPECT_EQ(right.command, platform::soft_key_right_command);
    EXPECT_EQ(right.text, u"Menu");

    display().press_key(vk_f1);
    display().tap(bar_side(true));
    FormImpl::pump_messages();
    EXPECT_EQ(form().events, (Events{"menu Pushpin", "menu Pushpin"}));

    form().events.clear();
    choose_in_menu([&] { display().press_key(vk_f2); },
                   [&] {
                       // The menu opens above the right key, at the screen's right edge, its
                       // bottom at the point one row below the work area, on its first entry.
                       const platform::Rect menu = platform::get_window_rect(open_menu());
                       EXPECT_EQ(menu.right, platform::get_screen_size().x);
                       EXPECT_EQ(menu.bottom, platform::get_window_rect(bar()).top + 1);
                       for (std::uint32_t key : {vk_down, vk_return})
                           display().press_key(key);
                   },
                   "menu About");
    choose_in_menu([&] { display().tap(bar_side(false)); },
                   [&] { display().tap(menu_entry(2, 3)); }, "menu Exit");
    EXPECT_EQ(menu_events(), (Events{"popup Menu", "menu About", "popup Menu", "menu Exit"}));

    // Menu, then the action key: its first entry. A menu left open is dismissed by a tap
    // outside it.
    form().events.clear();
    driver_.arm([&] {
        display().press_key(vk_return);
        driver_.arm([&] {
            if (open_menu() != 0)
                display().tap(platform::Point{1, 1});
        });
    });
    display().press_key(vk_f2);
    wait_until([&] { return driver_.done(); });
    EXPECT_EQ(menu_events(), (Events{"popup Menu", "menu Settings"}));
}

TEST_F(MenuBarTest, SoftKeyMenusOpenAboveTheirKeyAtTheWorkAreasBottomCorners)
{
    if (!FormImpl::is_smartphone())
        GTEST_SKIP() << "Smartphone soft keys";
    entry(u"Done", u"Done", 0, vestro::action_smartphone_ok);
    entry(u"Save", u"Save", 1, vestro::action_smartphone_ok);
    entry(u"Help", u"Help", 2, u"");
    entry(u"Quit", u"Quit", 3, u"");
    settle();
    EXPECT_EQ(platform::get_menu_bar_button(bar(), 0)->text, u"Action");
    EXPECT_EQ(platform::get_menu_bar_button(bar(), 1)->text, u"Menu");

    std::vector<platform::PopupMenuRequest> requests;
    std::vector<std::uintptr_t> answers{2, 1, 0};
    platform::set_popup_menu_hook([&](const platform::PopupMenuRequest& r) {
        requests.push_back(r);
        return answers[(requests.size() - 1) % answers.size()];
    });
    for (std::uint32_t key : {vk_f1, vk_f2, vk_f2})
        display().press_key(key);
    FormImpl::pump_messages();
    EXPECT_EQ(menu_events(), (Events{"menu Save", "menu Help"})) << "the last chose nothing";

    const Size work = FormImpl::get_work_area(true).size;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].flags,
              platform::TPM_RETURNCMD | platform::TPM_LEFTALIGN | platform::TPM_BOTTOMALIGN);
    EXPECT_EQ(requests[0].point, platform::client_to_screen(form().window(), {0, work.y + 1}));
    EXPECT_EQ(requests[1].flags,
              platform::TPM_RETURNCMD | platform::TPM_RIGHTALIGN | platform::TPM_BOTTOMALIGN);
    EXPECT_EQ(requests[1].point, platform::client_to_screen(form().window(), {work.x, work.y + 1}));
}

// A box (About, a message) has a window smaller than the screen and lower than its top: its
// soft-key menus still open above the keys, not over the bar.
TEST_F(MenuBarTest, SoftKeyMenusOfABoxOpenAboveTheKeysAsAFullFormsDo)
{
    if (!FormImpl::is_smartphone())
        GTEST_SKIP() << "Smartphone soft keys";
    entry(u"Done", u"Done", 0, vestro::action_smartphone_ok);
    entry(u"Save", u"Save", 1, vestro::action_smartphone_ok);
    entry(u"Help", u"Help", 2, u"");
    entry(u"Quit", u"Quit", 3, u"");
    settle();
    const platform::Point box = platform::client_to_screen(form().window(), {0, 0});
    ASSERT_TRUE(platform::move_window(form().window(), box.x + 8, box.y + 40,
                                      FormImpl::get_screen_size().x - 16, 100, true));

    std::vector<platform::PopupMenuRequest> requests;
    platform::set_popup_menu_hook([&](const platform::PopupMenuRequest& r) {
        requests.push_back(r);
        return std::uintptr_t{0};
    });
    for (std::uint32_t key : {vk_f1, vk_f2})
        display().press_key(key);
    FormImpl::pump_messages();

    const int below_work_area = platform::get_window_rect(bar()).top + 1;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].point, (platform::Point{0, below_work_area}));
    EXPECT_EQ(requests[1].point, (platform::Point{FormImpl::get_screen_size().x, below_work_area}));
}

TEST_F(MenuBarTest, BackIsEscapeAndBackspaceThenClosesAnOwnedFormOrGoesBackFromOneWithout)
{
    if (!FormImpl::is_smartphone())
        GTEST_SKIP() << "the Back key of the Smartphone";
    auto& manager = dynamic_cast<vestro::MenuManagerImplSmartphone&>(form().impl().menu_manager());
    settle();
    const Events both_keys{"down 8", "down 11", "up 8", "up 11"};

    // Used by the form: the keys only.
    form().consumes_keys = true;
    display().press_key(vk_back);
    FormImpl::pump_messages();
    EXPECT_EQ(form().events, both_keys);
    EXPECT_EQ(platform::get_active_window(), form().window());

    // Unused, on an owned form: the keys, then the release closes the form as its Close does;
    // used, the form stays.
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "unused");
        MenuForm dialog(skin_->properties(), u"Other", &form());
        ControlMenuMain dialog_main(dialog, u"menuMain");
        dialog.consumes_keys = used;
        platform::post_message(dialog.window(), platform::WM_NULL, 0, 0);
        FormImpl::pump_messages();
        ASSERT_EQ(platform::get_active_window(), dialog.window());
        display().press_key(vk_back);
        FormImpl::pump_messages();
        EXPECT_EQ(dialog.events, both_keys);
        EXPECT_EQ(platform::is_window_visible(dialog.window()), used);
        EXPECT_EQ(platform::get_active_window() == dialog.window(), used);
    }

    // Unused, without owner: the press asks to go back, the release goes back to the window
    // used before.
    platform::register_class(
        platform::WindowClass{u"MenuTestOther", platform::default_window_proc});
    platform::CreateInfo other_info;
    other_info.class_name = u"MenuTestOther";
    other_info.style = platform::WS_POPUP | platform::WS_VISIBLE;
    other_info.width = other_info.height = 20;
    const platform::WindowHandle other = platform::create_window(other_info);
    form().consumes_keys = false;
    form().events.clear();
    FormImpl::pump_messages();
    platform::set_active_window(form().window());
    const platform::LParam back = static_cast<platform::LParam>(vk_back) << 16;
    platform::send_message(form().window(), platform::WM_HOTKEY, vk_back, back);
    EXPECT_TRUE(manager.wants_to_go_back());
    EXPECT_EQ(form().events, (Events{"down 8", "down 11"}));
    platform::send_message(form().window(), platform::WM_HOTKEY, vk_back,
                           back | platform::MOD_KEYUP);
    EXPECT_FALSE(manager.wants_to_go_back());
    EXPECT_EQ(form().events, both_keys);
    EXPECT_EQ(platform::get_active_window(), other) << "went back";
    platform::destroy_window(other);
}

TEST_F(MenuBarTest, BackInAnEditWindowDeletesACharacterThere)
{
    if (!FormImpl::is_smartphone())
        GTEST_SKIP() << "the Back key of the Smartphone";
    settle();
    platform::CreateInfo info;
    info.class_name = platform::edit_window_class;
    info.style = platform::WS_CHILD | platform::WS_VISIBLE;
    info.width = 80;
    info.height = 20;
    info.parent = form().window();
    info.title = u"abc";
    const platform::WindowHandle edit = platform::create_window(info);
    ASSERT_NE(edit, 0u);
    platform::set_focus(edit);
    platform::send_message(edit, platform::EM_SETSEL, 3, 3);
    display().press_key(vk_back);
    FormImpl::pump_messages();
    EXPECT_EQ(platform::get_window_text(edit), u"ab");
    EXPECT_TRUE(form().events.empty());
    platform::destroy_window(edit);
}

// The Menu key opens a menu whose first entry, "Settings", opens a sub-menu; each step presses
// its keys and, once they were taken, finds that many levels of menus on the screen. On the
// Smartphone and on the Pocket PC's soft buttons alike, Back (Escape on the Pocket PC) goes
// back one level; the key that opened the menu closes it and does nothing more; the other key
// closes every level and then acts, with no menu left behind it; and a menu that is gone takes
// no key.
TEST_F(MenuBarTest, BackAndTheSoftKeysCloseTheirMenus)
{
    if (plain_bar())
        GTEST_SKIP() << "soft keys";
    struct Step {
        std::vector<std::uint32_t> keys;
        int levels;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Events events;
    } cases[] = {
        {"Back through the sub-menu and the menu",
         {{{vk_right}, 2}, {{vk_back}, 1}, {{vk_back}, 0}, {{vk_return}, 0}},
         {"popup Menu"}},
        {"Back in the menu", {{{vk_back}, 0}, {{vk_return}, 0}}, {"popup Menu"}},
        {"Menu in the sub-menu", {{{vk_right}, 2}, {{vk_f2}, 0}, {{vk_return}, 0}}, {"popup Menu"}},
        {"Menu in the menu", {{{vk_f2}, 0}, {{vk_return}, 0}}, {"popup Menu"}},
        {"Pushpin in the sub-menu",
         {{{vk_right}, 2}, {{vk_f1}, 0}, {{vk_return}, 0}},
         {"popup Menu", "menu Pushpin"}},
        {"Pushpin in the menu", {{{vk_f1}, 0}}, {"popup Menu", "menu Pushpin"}},
        {"Left and Right as before",
         {{{vk_right}, 2}, {{vk_left}, 1}, {{vk_down, vk_return}, 0}},
         {"popup Menu", "menu About"}},
    };
    note_and_menu();
    form().fill = [](MenuItem& item) {
        MenuItem settings(u"Settings", u"Settings");
        add_entries(settings, {u"Units", u"Language"});
        item.sub_items.add(settings);
        add_entries(item, {u"About", u"Exit"});
    };
    int menus_at_command = -1;
    form().chosen = [&] { menus_at_command = menus_shown(); };
    for (const Case& c : cases) {
        form().events.clear();
        menus_at_command = -1;
        bool finished = false;
        std::function<void(std::size_t)> step = [&](std::size_t i) {
            if (i > 0) {
                EXPECT_EQ(menus_shown(), c.steps[i - 1].levels) << c.what << ", step " << i;
            }
            if (i == c.steps.size()) {
                finished = true;
                if (open_menu() != 0)
                    display().tap(platform::Point{1, 1});
                return;
            }
            for (std::uint32_t key : c.steps[i].keys)
                display().press_key(key);
            driver_.arm([&step, i] { step(i + 1); });
        };
        driver_.arm([&] { step(0); });
        display().press_key(vk_f2);
        wait_until([&] { return finished && driver_.done() && open_menu() == 0; });
        FormImpl::pump_messages();
        EXPECT_EQ(menu_events(), c.events) << c.what;
        if (c.events.size() > 1) {
            EXPECT_EQ(menus_at_command, 0) << c.what << ": a menu was left on the screen";
        }
    }
}

// The display settings change from 240x320 to 320x240 and back, as a rotation does: the form's
// bar lies in the bottom band of each screen, full width and as high as the shell's bands at
// that width (a Smartphone 320 wide has the bands of the 240 one), the work area ends above it,
// and the bar takes taps.
TEST_F(MenuBarTest, ARotationPutsTheBarInTheBottomBandOfTheNewScreen)
{
    note_and_menu();
    platform::set_popup_menu_hook([](const platform::PopupMenuRequest&) { return 0; });
    const std::string left_entry = plain_bar() ? "popup Menu" : "menu Pushpin";
    for (const Size screen : {Size{240, 320}, Size{320, 240}, Size{240, 320}}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        platform::set_screen_size(screen.x, screen.y);
        platform::send_message(form().window(), platform::WM_SETTINGCHANGE,
                               vestro::SETTING_DISPLAY_RESOLUTION, 0);
        settle();
        const int band = platform::shell_band_height();
        EXPECT_EQ(platform::get_window_rect(bar()),
                  (platform::Rect{0, screen.y - band, screen.x, screen.y}));
        EXPECT_EQ(platform::get_work_area().bottom, screen.y - band);
        const FormImpl::Area work = FormImpl::get_work_area(false);
        EXPECT_EQ(work.origin, (Point{0, band}));
        EXPECT_EQ(work.size, (Size{screen.x, screen.y - 2 * band}));

        EXPECT_GT(band, 0);

        form().events.clear();
        display().tap(bar_side(true));
        FormImpl::pump_messages();
        EXPECT_EQ(menu_events(), (Events{left_entry}));
    }
}

// --- The look
// --------------------------------------------------------------------------------------

// The form under its bar with the right key's (or button's) menu open on its second entry.
TEST_F(MenuBarTest, AFormWithItsBarAndAnOpenMenuMatchesItsScreenshot)
{
    note_and_menu();
    const Size screen = FormImpl::get_screen_size();
    const std::string name = std::string("menus_") +
                             (FormImpl::is_smartphone() ? "smartphone_"
                              : plain_bar()             ? "pocketpc4_"
                                                        : "pocketpc_") +
                             std::to_string(screen.x) + "x" + std::to_string(screen.y) + ".png";
    platform::Surface shot;
    const bool row = plain_bar();
    choose_in_menu(
        [&] {
            if (row)
                display().tap(platform::Point{18, bar_side(true).y});
            else
                display().press_key(vk_f2);
        },
        [&] {
            // Opened by its key, the menu is on its first entry already; by a tap, on none.
            if (row)
                display().press_key(vk_down);
            display().press_key(vk_down);
            driver_.arm([&] {
                shot = display().shown();
                display().press_key(vk_return);
            });
        },
        "menu About");
    expect_matches_golden(shot, name);
}

} // namespace
