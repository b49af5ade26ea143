// Menus of a form: the program's menu entries and the registry they join, the soft-key menus
// assembled from it, the platform popup menu that shows an entry tree, and the fatal misuse of
// the main-menu control and of entry lists.

#include <gtest/gtest.h>

#include "platform/menu/popup_menu.h"
#include "tests/ui/support/menu_fixture.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_assembly.h"
#include "ui/menu/menu_main_button.h"
#include "ui/menu/menu_main_sub_menu.h"
#include "ui/menu/popup_menu.h"

#include <memory>

using vestro::ControlMenuMain;
using vestro::MenuItem;
using vestro::MenuMainButton;
using vestro::MenuMainSubMenu;
using vestro::Point;
using vestro::Size;

namespace {

class Recipient : public vestro::Listener {};

// Shorthands for the action strings that send an entry to the left soft key (ok) or the right soft
// key (menu); per the separator test, tab entries land in the right menu as their own group.
const std::u16string ok = vestro::action_smartphone_ok;
const std::u16string menu = vestro::action_smartphone_menu;
const std::u16string tab = vestro::action_smartphone_tab;

// Only the direct children of root are visited, and " |" is appended when separator_after is set,
// so one vector comparison checks both order and separators; grandchildren are never listed.
std::vector<std::string> ids_of(const MenuItem& root)
{
    std::vector<std::string> ids;
    for (const MenuItem& entry : root.sub_items)
        ids.push_back(platform::utf16_to_utf8(entry.id) + (entry.separator_after ? " |" : ""));
    return ids;
}

// One line per platform menu entry: "text command", "text >" for a sub-menu, "-" for a
// separator, with "grey" and "checked" when so.
void describe_platform_menu(platform::MenuHandle handle, const std::string& indent,
                            std::vector<std::string>& lines)
{
    // Entries are read by position; a separator produces only "-" and skips the text and flag
    // checks.
    for (int i = 0; i < platform::get_menu_item_count(handle); ++i) {
        const platform::MenuEntry entry = *platform::get_menu_entry(handle, i);
        if (entry.separator()) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + platform::utf16_to_utf8(entry.text);
        // A sub-menu shows " >" in place of its command id and is then described recursively with
        // two more spaces of indent, so nesting is visible in the lines.
        line +=
            entry.sub_menu != platform::MenuHandle::none ? " >" : " " + std::to_string(entry.id);
        if (entry.flags & platform::MF_GRAYED)
            line += " grey";
        if (entry.flags & platform::MF_CHECKED)
            line += " checked";
        lines.push_back(line);
        if (entry.sub_menu != platform::MenuHandle::none)
            describe_platform_menu(entry.sub_menu, indent + "  ", lines);
    }
}

// Each test gets a 240x320 screen, a form built from the skin's properties, and that form's single
// main-menu control.
class MenuTest : public ::testing::Test {
protected:
    MenuTest()
    {
        platform::set_screen_size(240, 320);
        form_ = std::make_unique<MenuForm>(skin_.properties());
        main_ = std::make_unique<ControlMenuMain>(*form_, u"menuMain");
    }
    // Teardown runs in reverse: the popup hook is cleared so no later popup calls a lambda whose
    // captures are gone, entries are destroyed while the form they were built on still exists, and
    // pending messages are pumped once everything is gone.
    ~MenuTest() override
    {
        platform::set_popup_menu_hook({});
        entries_.clear();
        main_.reset();
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    MenuForm& form() { return *form_; }
    // build_ok_menu and build_menu_menu both read the entries from this registry.
    const vestro::MenuItemRegistry& registry() { return form_->menu_items(); }

    // T must be MenuMainButton or derive from it, since entries_ stores it as one; entries_ keeps
    // ownership until the test ends or erases it, and the static_cast only restores the type just
    // created.
    template <typename T = MenuMainButton>
    T& entry(const std::u16string& id, const std::u16string& caption, int order,
             const std::u16string& action)
    {
        entries_.push_back(std::make_unique<T>(*form_, id, caption, order, action));
        return static_cast<T&>(*entries_.back());
    }

    // The placeholder id "#FakeId#" and the empty text show whether the builder replaced the root,
    // which the ok-key test relies on.
    MenuItem ok_root()
    {
        MenuItem root(u"#FakeId#", u"");
        vestro::build_ok_menu(registry(), root);
        return root;
    }
    MenuItem menu_root()
    {
        MenuItem root(u"#FakeId#", u"");
        vestro::build_menu_menu(registry(), root);
        return root;
    }

    // skin_ is declared before form_, so it exists when the constructor builds the form from its
    // properties.
    MenuSkin skin_{Size{240, 320}, Size{240, 268}};
    std::unique_ptr<MenuForm> form_;
    std::unique_ptr<ControlMenuMain> main_;
    // Erasing an element destroys the entry, and per the registry test this also removes it from
    // the registry.
    std::vector<std::unique_ptr<MenuMainButton>> entries_;
};

// --- Entries and the registry --------------------------------------------------------------------

TEST_F(MenuTest, AnEntryDescribesItselfWithItsTranslatedCaption)
{
    // Each language line is "id text"; "Empty Never" is present so the test can show that an empty
    // caption is never looked up.
    ASSERT_TRUE(skin_.load_language("Pushpin Note\nEmpty Never\n"));
    // The given caption ":)" is replaced by the language text for the id Pushpin.
    MenuMainButton& pushpin = entry(u"Pushpin", u":)", 1, ok);
    MenuMainButton& plain = entry(u"Plain", u"Plain text", 0, u"");
    MenuMainButton& empty = entry(u"Empty", u"", 2, u"");

    EXPECT_EQ(pushpin.caption(), u"Note");
    EXPECT_EQ(plain.caption(), u"Plain text") << "no language text: the given caption";
    EXPECT_EQ(empty.caption(), u"") << "an empty caption is not translated";
    EXPECT_EQ(pushpin.get_action(), ok);
    // With an empty action, get_action falls back to the entry's id.
    EXPECT_EQ(plain.get_action(), u"Plain") << "no action: the id";
    EXPECT_FALSE(pushpin.want_focus());
    EXPECT_FALSE(pushpin.is_popup());
    // Only the sub-menu type reports itself as a popup.
    EXPECT_TRUE(entry<MenuMainSubMenu>(u"Sub", u"Sub", 3, menu).is_popup());

    // The entry is disabled before describe, so the snapshot carries enabled false.
    pushpin.set_enabled(false);
    // describe returns a value holding the id, the translated text, the entry itself as listener
    // and its enabled state; a plain button has no sub-items.
    const MenuItem described = pushpin.describe();
    EXPECT_EQ(described.id, u"Pushpin");
    EXPECT_EQ(described.text, u"Note");
    EXPECT_EQ(described.listener, &pushpin);
    EXPECT_FALSE(described.enabled);
    EXPECT_TRUE(described.sub_items.empty());

    // The second language replaces the first, and caption() picks up the new text on the next
    // call.
    ASSERT_TRUE(skin_.load_language("Pushpin Pin\n"));
    EXPECT_EQ(pushpin.caption(), u"Pin") << "a new language renames the entry";

    // The entry's choice goes on to the form.
    described.listener->on_menu_item_click_broadcast(described.id);
    // The form records the forwarded click as "menu <id>".
    EXPECT_EQ(form().events, (std::vector<std::string>{"menu Pushpin"}));
}

TEST_F(MenuTest, HiddenEntriesLeaveTheRegistryAndComeBackAtTheirOrder)
{
    // Entries are created out of order (2, 1, 3), yet the registry lists them by their order
    // value.
    MenuMainButton& second = entry(u"Second", u"2", 2, u"");
    entry(u"First", u"1", 1, u"");
    entry(u"Third", u"3", 3, u"");
    // Ids are read back through each registered item's describe().
    const auto registered = [&] {
        std::vector<std::string> ids;
        for (const vestro::MenuManager::Item* item : registry().items())
            ids.push_back(platform::utf16_to_utf8(item->describe().id));
        return ids;
    };
    EXPECT_EQ(registered(), (std::vector<std::string>{"First", "Second", "Third"}));
    second.set_visible(false);
    // Hiding an already hidden entry has no further effect.
    second.set_visible(false);
    EXPECT_EQ(registered(), (std::vector<std::string>{"First", "Third"}));
    // The right soft-key menu is built from the registry, so a hidden entry is missing there as
    // well.
    EXPECT_EQ(ids_of(menu_root()), (std::vector<std::string>{"First", "Third"}));
    second.set_visible(true);
    // Showing twice adds the entry only once, and it goes back between First and Third because its
    // order is 2.
    second.set_visible(true);
    EXPECT_EQ(registered(), (std::vector<std::string>{"First", "Second", "Third"}))
        << "once, at its order";
    // The first element of entries_ is Second; destroying it takes it out of the registry.
    entries_.erase(entries_.begin());
    EXPECT_EQ(registered(), (std::vector<std::string>{"First", "Third"})) << "gone with it";
}

// --- Soft-key menus ------------------------------------------------------------------------------

TEST_F(MenuTest, SeveralOkEntriesShareTheLeftKeyOneStandsForIt)
{
    // Two entries carry the ok action and one carries the menu action; only the ok ones reach the
    // left key.
    MenuMainButton& done = entry(u"Done", u"Done", 0, ok);
    MenuMainButton& save = entry(u"Save", u"Save", 1, ok);
    entry(u"Other", u"Other", 2, menu);

    MenuItem left = ok_root();
    // With two or more ok entries, the left key becomes a sub-menu titled "Action", which the
    // language id menuSoftButtonOk can rename.
    EXPECT_EQ(left.text, u"Action");
    EXPECT_EQ(ids_of(left), (std::vector<std::string>{"Done", "Save"}));
    // Each child keeps its own entry as listener, so a choice reaches the entry that was picked.
    EXPECT_EQ(left.sub_items[1].listener, &save);
    ASSERT_TRUE(skin_.load_language("menuSoftButtonOk Choose\n"));
    EXPECT_EQ(ok_root().text, u"Choose");

    // With a single ok entry left, the root takes that entry's id, text and listener and has no
    // children.
    save.set_visible(false);
    left = ok_root();
    EXPECT_EQ(left.id, u"Done") << "the key is the entry itself";
    EXPECT_EQ(left.text, u"Done");
    EXPECT_EQ(left.listener, &done);
    EXPECT_TRUE(left.sub_items.empty());

    // With no ok entries, build_ok_menu leaves the root untouched.
    done.set_visible(false);
    left = ok_root();
    EXPECT_EQ(left.id, u"#FakeId#") << "nothing offered: the root stays as it was";
    EXPECT_EQ(left.text, u"");
    EXPECT_EQ(left.listener, nullptr);
}

TEST_F(MenuTest, AMenuSubMenuMergesTheEntriesItsOwnerFills)
{
    // A sub-menu with the menu action becomes the right soft key itself.
    entry<MenuMainSubMenu>(u"Menu", u"Extras", 0, menu);
    // The form calls fill when the sub-menu pops up, which it records as "popup Menu"; add_entries
    // appends children by id.
    form().fill = [](MenuItem& item) { add_entries(item, {u"Settings", u"About", u"Exit"}); };

    const MenuItem right = menu_root();
    // Building the right menu raised exactly one popup event on the form.
    EXPECT_EQ(form().events, (std::vector<std::string>{"popup Menu"}));
    EXPECT_EQ(right.text, u"Extras");
    EXPECT_EQ(ids_of(right), (std::vector<std::string>{"Settings", "About", "Exit"}));
    // The entries the form made report through the sub-menu control, which passes them on.
    for (const MenuItem& item : right.sub_items)
        EXPECT_EQ(item.listener, entries_[0].get());
    // A second build yields the same title, because the title comes from the sub-menu's caption.
    EXPECT_EQ(menu_root().text, u"Extras");
}

TEST_F(MenuTest, PlainItemsStaySubMenusAndTabItemsAreFramedBySeparators)
{
    // Orders 0 to 3: a plain button, a tab sub-menu, a sub-menu with an unrecognised action, and
    // the menu sub-menu.
    entry(u"Help", u"Help", 0, u"");
    entry<MenuMainSubMenu>(u"Tabs", u"Tabs", 1, tab);
    entry<MenuMainSubMenu>(u"Tools", u"Tools", 2, u"#other#");
    entry<MenuMainSubMenu>(u"Menu", u"Menu", 3, menu);
    // fill is called once per sub-menu with that sub-menu's own item, so each one gets different
    // children.
    form().fill = [](MenuItem& item) {
        if (item.id == u"Tabs")
            add_entries(item, {u"T1", u"T2"});
        if (item.id == u"Tools")
            add_entries(item, {u"Ruler"});
        if (item.id == u"Menu")
            add_entries(item, {u"M1"});
    };

    const MenuItem right = menu_root();
    // Help comes first at order 0, and Tools stays a single nested item. The menu sub-menu's
    // children are merged flat and end with a separator. Here the tab children come last as their
    // own group, also ending with a separator, even though Tabs has a lower order.
    EXPECT_EQ(ids_of(right), (std::vector<std::string>{"Help", "Tools", "M1 |", "T1", "T2 |"}));
    // Tools keeps its single child, Ruler.
    EXPECT_EQ(right.sub_items[1].sub_items.count(), 1) << "a plain popup stays a sub-menu";
    EXPECT_EQ(right.text, u"Menu");

    // Shown as a popup, no separator follows the last entry.
    std::vector<std::string> shown;
    // The hook stands in for the platform popup: it records the built menu and returns 0, which
    // per the popup test means nothing was chosen.
    platform::set_popup_menu_hook([&](const platform::PopupMenuRequest& r) -> std::uintptr_t {
        describe_platform_menu(r.menu, "", shown);
        return 0;
    });
    vestro::show_popup_menu(form(), right, Point{0, 0});
    // Command ids run 1, 2, 3 and on in display order, nested entries included (Ruler is 2). The
    // separator after T2 is dropped because T2 is the last entry.
    EXPECT_EQ(shown, (std::vector<std::string>{"Help 1", "Tools >", "  Ruler 2", "M1 3", "-",
                                               "T1 4", "T2 5"}));
}

// --- The popup menu
// --------------------------------------------------------------------------------

TEST_F(MenuTest, APopupShowsTheTreeAndGivesBackTheChosenEntry)
{
    // The tree covers a shortcut, a disabled entry, a checked entry with a separator after it, and
    // a sub-menu whose first child has a separator. It ends with an entry whose trailing separator
    // is set.
    MenuItem root(u"root", u"");
    MenuItem a(u"a", u"Alpha");
    a.shortcut = u"Ctrl+A";
    MenuItem b(u"b", u"Beta");
    b.enabled = false;
    MenuItem c(u"c", u"Gamma");
    c.checked = true;
    c.separator_after = true;
    MenuItem sub(u"sub", u"More");
    MenuItem x(u"x", u"X");
    x.separator_after = true;
    MenuItem y(u"y", u"Y");
    Recipient y_listener;
    y.listener = &y_listener;
    sub.sub_items.add(x);
    sub.sub_items.add(y);
    MenuItem last(u"last", u"Last");
    last.separator_after = true;
    for (const MenuItem& item : {a, b, c, sub, last})
        root.sub_items.add(item);

    // Each case gives the alignment passed in, the flags the platform request must carry, and the
    // command the hook returns. It also gives the id and listener popup_menu must hand back.
    struct Case {
        vestro::HAlignment h;
        vestro::VAlignment v;
        unsigned flags;
        std::uintptr_t chosen;
        const char16_t* id;
        vestro::Listener* listener;
    };
    // Command 5 is Y, the fifth entry in display order, and returns Y's listener. Command 1 is
    // Alpha, which has no listener, so the out-parameter becomes nullptr. Both 0 and the unknown
    // 99 give an empty id and nullptr.
    const Case cases[] = {
        {vestro::HAlignment::LEFT, vestro::VAlignment::TOP, 0x100, 5, u"y", &y_listener},
        {vestro::HAlignment::CENTER, vestro::VAlignment::VCENTER, 0x114, 1, u"a", nullptr},
        {vestro::HAlignment::RIGHT, vestro::VAlignment::BOTTOM, 0x128, 0, u"", nullptr},
        {vestro::HAlignment::LEFT, vestro::VAlignment::TOP, 0x100, 99, u"", nullptr},
    };
    const Point at{12, 34};
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        platform::PopupMenuRequest request;
        platform::set_popup_menu_hook([&](const platform::PopupMenuRequest& r) -> std::uintptr_t {
            request = r;
            describe_platform_menu(r.menu, "", shown);
            return c.chosen;
        });
        // The out-parameter starts non-null each round, so the checks show popup_menu overwrites
        // it even when nothing is chosen.
        vestro::Listener* listener = &y_listener;
        const std::u16string id = vestro::popup_menu(form(), root, at, c.h, c.v, &listener);
        EXPECT_EQ(id, c.id) << c.chosen;
        EXPECT_EQ(listener, c.listener) << c.chosen;
        EXPECT_EQ(request.flags, c.flags);
        EXPECT_EQ(request.owner, form().window());
        // The point is given in form client coordinates and reaches the platform converted to
        // screen coordinates.
        EXPECT_EQ(request.point, platform::client_to_screen(form().window(), {12, 34}));
        // The shortcut is joined to the text by a tab. The last entry's separator is dropped, but
        // the one after X stays because X is not last in its sub-menu.
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"Alpha\tCtrl+A 1", "Beta 2 grey", "Gamma 3 checked",
                                            "-", "More >", "  X 4", "  -", "  Y 5", "Last 6"}));
    }
}

// --- Misuse
// ----------------------------------------------------------------------------------------

TEST_F(MenuTest, MisuseEndsTheProcessThroughTheFatalReporter)
{
    // The fixture already registered a main-menu control, so constructing a second one on the same
    // form is fatal.
    expect_fatal([&] { ControlMenuMain second(form(), u"second", vestro::ControlMode::NO_SKIN); },
                 "Form::register_menu_main", "Menu main is already exists");
    // Unregistering a main menu that belongs to another form is fatal.
    expect_fatal(
        [&] {
            MenuForm other(skin_.properties(), u"Other");
            ControlMenuMain theirs(other, u"menuMain");
            form().unregister_menu_main(theirs);
        },
        "Form::unregister_menu_main", "Menus do not match");
    // sub_items is indexed from 0, as sub_items[1] giving the second entry shows elsewhere. With
    // one entry, index 1 is out of range, and so is -1 on an empty list.
    expect_fatal(
        [] {
            MenuItem root(u"root", u"");
            root.sub_items.add(MenuItem(u"a", u"A"));
            (void)root.sub_items[1];
        },
        "VBCollection::operator[]", "pos is invalid");
    expect_fatal(
        [] {
            const MenuItem root(u"root", u"");
            (void)root.sub_items[-1];
        },
        "VBCollection::operator[]", "pos is invalid");
}

TEST_F(MenuTest, TheMainMenuControlIsNeverSeenAndSwitchesTheMenuOn)
{
    // Constructing the control registers it with the form, and destroying it unregisters it.
    EXPECT_EQ(form().menu_main(), main_.get());
    EXPECT_FALSE(main_->want_focus());
    // The control does not claim the origin as its own.
    EXPECT_FALSE(main_->contains(Point{0, 0}));
    main_.reset();
    EXPECT_EQ(form().menu_main(), nullptr);
    // Once the old control is gone, a new one registers without the duplicate fatal.
    main_ = std::make_unique<ControlMenuMain>(form(), u"menuMain");
    EXPECT_EQ(form().menu_main(), main_.get()) << "a form may take a new one";
}

} // namespace
