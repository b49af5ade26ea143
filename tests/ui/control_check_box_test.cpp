// Check boxes: their texts and looks per state, toggling by tap, key and program with the
// events it raises, the implementation each edition gives them, the Smartphone's checkable
// menu entry, and a screenshot of check boxes in their states.

#include <gtest/gtest.h>

#include "tests/ui/support/control_screen.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_check_box.h"
#include "ui/controls/control_check_box_impl_menu_smartphone.h"
#include "ui/form/form.h"
#include "ui/menu/menu_item.h"
#include "ui/menu/menu_item_registry.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

using vestro::ButtonEdition;
using vestro::ButtonState;
using vestro::ClickInfo;
using vestro::ControlCheckBox;
using vestro::ControlMode;
using vestro::KeyCode;
using vestro::Point;
using vestro::Size;

namespace {

// Every control takes the box style. Only CheckedNormal sets a font and color for checked states,
// and there is no CheckedPressed picture. preset starts checked, nomenu refuses the menu entry,
// and the shot controls are used only by the screenshot test.
const std::string check_box_skin = R"(skin "Marvento_test"
resolution 240 320
style box
  point Size 120 24
  point BorderMin 28 0
  point BorderMax 4 0
  picture Normal off 0 0 4 4 stretch
  picture Pressed pressed 0 0 4 4 stretch
  picture Disabled disabled 0 0 4 4 stretch
  picture CheckedNormal on 0 0 4 4 stretch
  picture CheckedDisabled disabled 0 0 4 4 stretch
  font Normal "12 0 0 0 Tahoma"
  font CheckedNormal "12 1 0 0 Tahoma"
  color Normal #102030
  color CheckedNormal #F0F0F0
  color CheckedDisabled #C0C0C0
  string HAlignment "LEFT"
form Boxes
  point Size 240 268
  picture Background back 0 0 4 4 stretch
  control sound
    use box
    point Position 10 10
    string Text "Sound off"
    string CheckedText "Sound on"
  control same
    use box
    point Position 10 40
    string Text "Log"
  control preset
    use box
    point Position 10 70
    int Checked 1
    string Text "Off"
    string CheckedText "On"
  control nomenu
    use box
    point Position 10 100
    string Action "BUTTON_NO_MENU"
    string Text "No menu"
  control shotOff
    use box
    point Position 10 10
    string Text "Unchecked"
  control shotOn
    use box
    point Position 10 40
    string Text "Checked"
    int Checked 1
  control shotPressed
    use box
    point Position 10 70
    string Text "Pressed"
  control shotDisabled
    use box
    point Position 10 100
    string Text "Disabled"
    int Checked 1
kind Box
  use box
)";

// The colours of the "off" and "on" pictures the style uses for its Normal and CheckedNormal
// looks.
constexpr std::uint32_t off_color = 0xC8D8E8;
constexpr std::uint32_t on_color = 0x2060C0;

// A form that notes the check box events reaching it.
class BoxesForm : public vestro::Form {
public:
    // The form reads the skin's form named "Boxes".
    explicit BoxesForm(vestro::Properties& skin) : Form(nullptr, skin, u"Boxes") {}

    // The state is read after the change, so a tap that checks the box records "change on".
    void on_change_broadcast(vestro::Control& sender) override
    {
        events.push_back(platform::utf16_to_utf8(sender.id()) + " change " +
                         (static_cast<ControlCheckBox&>(sender).is_checked() ? "on" : "off"));
    }
    // Only the sender is recorded; the click point is not checked here.
    void on_click_broadcast(vestro::Control& sender, const ClickInfo& info) override
    {
        events.push_back(platform::utf16_to_utf8(sender.id()) + " click");
    }

    std::vector<std::string> events;
};

class BoxesScreen {
public:
    // The five pictures named by the skin are written before the skin is loaded, and the form is
    // built from the loaded skin on the given device's screen.
    explicit BoxesScreen(const char* device) : screen_(device)
    {
        screen_.write_picture("back", solid(4, 4, 0xF0F0F0));
        screen_.write_picture("off", solid(4, 4, off_color));
        screen_.write_picture("on", solid(4, 4, on_color));
        screen_.write_picture("pressed", solid(4, 4, 0x8090A0));
        screen_.write_picture("disabled", solid(4, 4, 0xA0A0A0));
        form_ = std::make_unique<BoxesForm>(screen_.load_skin(check_box_skin));
    }
    // As in the button tests, the form goes first and then the queue is drained.
    ~BoxesScreen()
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    // The caller owns the box and must drop it before this screen's form is destroyed.
    std::unique_ptr<ControlCheckBox> box(const std::u16string& id)
    {
        return std::make_unique<ControlCheckBox>(*form_, id, ControlMode::BY_ID);
    }
    BoxesForm& form() { return *form_; }
    platform::Surface shown() { return screen_.shown(); }

private:
    ControlScreen screen_;
    std::unique_ptr<BoxesForm> form_;
};

class CheckBoxTest : public ::testing::Test {
protected:
    std::unique_ptr<ControlCheckBox> box(const std::u16string& id) { return screen_.box(id); }
    BoxesForm& form() { return screen_.form(); }

    // All but the screenshot tests run on one 240x320 Pocket PC screen.
    BoxesScreen screen_{"pocketpc:240x320"};
};

const vestro::Bitmap* look(const ControlCheckBox& box, ButtonState state)
{
    // The state skins depend on the checked state, so the same state can give a different bitmap
    // before and after set_checked.
    return box.get_state_skins()[static_cast<int>(state)].picture.get_bitmap();
}

TEST_F(CheckBoxTest, ReadsBothTextsAndTheStateWithoutChangingTheShownText)
{
    const auto sound = box(u"sound");
    EXPECT_FALSE(sound->is_checked());
    EXPECT_EQ(sound->unchecked_text(), u"Sound off");
    EXPECT_EQ(sound->checked_text(), u"Sound on");

    const auto same = box(u"same");
    // Without a CheckedText, the checked text is the plain Text.
    EXPECT_EQ(same->checked_text(), u"Log") << "no CheckedText: the text of both states";

    const auto preset = box(u"preset");
    EXPECT_TRUE(preset->is_checked());
    // Loading shows the Text "Off" even though preset starts checked with a CheckedText "On".
    EXPECT_EQ(preset->text(), u"Off") << "loading shows the skin's Text";
    // Reading the properties again keeps the checked state.
    preset->load_properties();
    EXPECT_TRUE(preset->is_checked());
}

TEST_F(CheckBoxTest, TheCheckedLooksFallBackAsTheButtonLooksDo)
{
    const auto sound = box(u"sound");
    const vestro::Bitmap* unchecked = look(*sound, ButtonState::normal);
    const vestro::Bitmap* pressed = look(*sound, ButtonState::pressed);
    ASSERT_NE(unchecked, nullptr);
    sound->set_checked(true);
    const vestro::Bitmap* checked = look(*sound, ButtonState::normal);
    ASSERT_NE(checked, nullptr);
    EXPECT_NE(checked, unchecked);
    // No CheckedPressed or other checked looks are given, so these states fall back to the
    // CheckedNormal bitmap, while Disabled takes CheckedDisabled.
    for (ButtonState state : {ButtonState::normal_focus, ButtonState::pressed,
                              ButtonState::highlighted, ButtonState::highlighted_focus})
        EXPECT_EQ(look(*sound, state), checked) << "falls back to CheckedNormal";
    EXPECT_NE(look(*sound, ButtonState::disabled), checked);
    // The color of state 0 is now CheckedNormal's #F0F0F0, whose red part is 0xF0.
    EXPECT_EQ(sound->get_state_skins()[0].color.red, 0xF0);
    sound->set_checked(false);
    EXPECT_EQ(look(*sound, ButtonState::pressed), pressed);
}

TEST_F(CheckBoxTest, ATapTogglesReportsTheChangeThenClicks)
{
    const auto sound = box(u"sound");
    // 20,20 lies inside sound, which spans 10..129 by 10..33. Releasing there toggles the box and
    // switches the shown text.
    sound->on_pointer_down(Point{20, 20}, false);
    sound->on_pointer_up(Point{20, 20}, false);
    EXPECT_TRUE(sound->is_checked());
    EXPECT_EQ(sound->text(), u"Sound on");
    sound->on_key_down(KeyCode::enter);
    sound->on_key_up(KeyCode::enter);
    EXPECT_FALSE(sound->is_checked());
    EXPECT_EQ(sound->text(), u"Sound off");
    // Each toggle reports its change before its click, and the Enter key toggles just as the tap
    // does.
    EXPECT_EQ(form().events, (std::vector<std::string>{"sound change on", "sound click",
                                                       "sound change off", "sound click"}));
}

TEST_F(CheckBoxTest, TheProgramSetsTheStateAndTextsOnlyWhenTheyChange)
{
    const auto sound = box(u"sound");
    // The box is already unchecked, so nothing is raised.
    sound->set_checked(false);
    EXPECT_TRUE(form().events.empty()) << "an unchanged state raises nothing";
    sound->set_checked(true);
    EXPECT_EQ(form().events, (std::vector<std::string>{"sound change on"}));

    // set_state_text sets one state's text; the shown text changes only when that state is
    // current.
    sound->set_state_text(u"Loud", true);
    EXPECT_EQ(sound->text(), u"Loud");
    sound->set_state_text(u"Quiet", false);
    EXPECT_EQ(sound->text(), u"Loud") << "the shown text is the current state's";
    sound->set_checked(false);
    EXPECT_EQ(sound->text(), u"Quiet");

    // set_text sets the text of both states, so checking the box still shows "Both".
    sound->set_text(u"Both");
    sound->set_checked(true);
    EXPECT_EQ(sound->text(), u"Both");
    EXPECT_EQ(sound->checked_text(), u"Both");

    const auto same = box(u"same");
    same->set_checked(true);
    // same has no CheckedText, so checking it keeps "Log".
    EXPECT_EQ(same->text(), u"Log");
}

TEST_F(CheckBoxTest, ADisabledCheckBoxNeverToggles)
{
    const auto sound = box(u"sound");
    sound->set_enabled(false);
    sound->on_pointer_down(Point{20, 20}, false);
    sound->on_pointer_up(Point{20, 20}, false);
    sound->set_pressed(true);
    sound->set_pressed(false);
    EXPECT_FALSE(sound->is_checked());
    EXPECT_TRUE(form().events.empty());
}

// A description, a maker for the box, the edition, and the expected implementation type and flags.
struct FactoryCase {
    const char* what;
    std::unique_ptr<ControlCheckBox> (*make)(BoxesForm&);
    ButtonEdition edition;
    std::type_index type;
    bool draws;
    bool can_focus;
};

std::unique_ptr<ControlCheckBox> by_id(BoxesForm& form)
{
    return std::make_unique<ControlCheckBox>(form, u"sound", ControlMode::BY_ID);
}
std::unique_ptr<ControlCheckBox> unfocusable(BoxesForm& form)
{
    auto box = by_id(form);
    // Focus is refused before the implementation is made, so the factory sees an unfocusable box.
    box->set_want_focus(false);
    return box;
}
std::unique_ptr<ControlCheckBox> by_kind(BoxesForm& form)
{
    return std::make_unique<ControlCheckBox>(form, u"Box", ControlMode::BY_KIND);
}
std::unique_ptr<ControlCheckBox> no_menu(BoxesForm& form)
{
    // nomenu's Action is BUTTON_NO_MENU.
    return std::make_unique<ControlCheckBox>(form, u"nomenu", ControlMode::BY_ID);
}

TEST_F(CheckBoxTest, EachEditionGivesCheckBoxesTheirImplementation)
{
    const ButtonEdition smartphone{true, true};
    const ButtonEdition pocket{false, true};
    const std::type_index plain = typeid(vestro::ControlButtonImpl);
    const std::type_index entry = typeid(vestro::ControlCheckBoxImplMenuSmartphone);
    // On Smartphone only a focusable box found by id becomes the non-drawing menu entry. The
    // BUTTON_NO_MENU box stays plain and focusable. The unfocusable and by-kind boxes draw but
    // take no focus. On Pocket PC every box is plain, drawing and focusable.
    const FactoryCase cases[] = {
        {"Smartphone, by id, focusable", by_id, smartphone, entry, false, false},
        {"Smartphone, not focusable", unfocusable, smartphone, plain, true, false},
        {"Smartphone, by kind", by_kind, smartphone, plain, true, false},
        {"Smartphone, no menu", no_menu, smartphone, plain, true, true},
        {"Pocket PC", by_id, pocket, plain, true, true},
        {"Pocket PC, by kind", by_kind, pocket, plain, true, true},
        {"Pocket PC 4", by_id, ButtonEdition{false, false}, plain, true, true},
    };
    for (const FactoryCase& c : cases) {
        const auto checked = c.make(form());
        const auto impl = ControlCheckBox::create_impl(*checked, c.edition);
        const vestro::ControlButtonImpl& made = *impl;
        EXPECT_EQ(std::type_index(typeid(made)), c.type) << c.what;
        EXPECT_EQ(impl->draws(), c.draws) << c.what;
        EXPECT_EQ(impl->can_focus(), c.can_focus) << c.what;
    }
}

TEST_F(CheckBoxTest, TheSmartphoneMenuEntryIsCheckedWithTheBox)
{
    const auto sound = box(u"sound");
    // Building the entry registers it with the form as its only menu item; it is declared after
    // sound, so it is destroyed first.
    const vestro::ControlCheckBoxImplMenuSmartphone entry(*sound);
    ASSERT_EQ(form().menu_items().items().size(), 1u);
    EXPECT_EQ(form().menu_items().items()[0], &entry);
    EXPECT_EQ(entry.get_action(), u"");
    // The entry's checked mark and text follow the box: unchecked at first, then checked with the
    // text "Sound on".
    EXPECT_FALSE(entry.describe().checked);
    sound->set_checked(true);
    const vestro::MenuItem described = entry.describe();
    EXPECT_TRUE(described.checked);
    EXPECT_EQ(described.id, u"sound");
    EXPECT_EQ(described.text, u"Sound on");
}

// The device string for the screen and the golden picture it must match.
struct ScreenshotCase {
    const char* device;
    const char* golden;
};

class CheckBoxScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(CheckBoxScreenshot, CheckBoxesInTheirStatesMatchTheirScreenshot)
{
    BoxesScreen screen(GetParam().device);
    std::vector<std::unique_ptr<ControlCheckBox>> boxes;
    for (const char16_t* id : {u"shotOff", u"shotOn", u"shotPressed", u"shotDisabled"})
        boxes.push_back(screen.box(id));
    // shotPressed is shown pressed, and shotDisabled is shown disabled while checked; shotOff and
    // shotOn keep their skin states.
    boxes[2]->set_pressed(true);
    boxes[3]->set_enabled(false);
    screen.form().reset_paint();
    expect_matches_golden(screen.shown(), GetParam().golden);
}

// The same skin is drawn at two scales, each compared with its own golden picture.
INSTANTIATE_TEST_SUITE_P(
    Scales, CheckBoxScreenshot,
    ::testing::Values(ScreenshotCase{"pocketpc:240x320", "check_box_240x320.png"},
                      ScreenshotCase{"pocketpc:480x640", "check_box_480x640.png"}));

} // namespace
