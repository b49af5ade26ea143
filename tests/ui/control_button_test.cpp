// Skinned buttons: their properties and looks, the three press sources that give one click,
// the hit test through the picture's transparency, menu commands, and the implementation each
// edition gives each action, with what the standard form buttons do on the form window.

#include <gtest/gtest.h>

#include "platform/font/font_engine.h"
#include "platform/gdi/text_cuts.h"
#include "platform/menu/done_button.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/picture_files.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_button_close_smartphone.h"
#include "ui/controls/control_button_impl_caption_pocket.h"
#include "ui/controls/control_button_impl_caption_smartphone.h"
#include "ui/controls/control_button_impl_close_pocket.h"
#include "ui/controls/control_button_impl_menu5_pocket.h"
#include "ui/controls/control_button_impl_menu5_pocket_ok.h"
#include "ui/controls/control_button_impl_menu_smartphone.h"
#include "ui/controls/control_button_impl_ok_pocket.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

#include <algorithm>
#include <memory>
#include <typeindex>

using vestro::ButtonAction;
using vestro::ButtonEdition;
using vestro::ButtonState;
using vestro::ClickInfo;
using vestro::ControlButton;
using vestro::ControlButtonImpl;
using vestro::ControlMode;
using vestro::KeyCode;
using vestro::Point;
using vestro::Size;

namespace {

// A tap released over the shell's OK button of `window`; false when it shows none.
bool tap_shell_ok(platform::WindowHandle window)
{
    // A zero handle means the window shows no shell OK button, so nothing is sent and the caller
    // learns of it from the false result.
    const platform::WindowHandle ok = platform::done_button_of(window);
    if (ok == 0)
        return false;
    const platform::Rect area = platform::get_client_rect(ok);
    // Both the press and the release land on the centre of the OK button's client area, so the
    // release falls inside it and counts as a tap; a 60x26 area, for one, gives the point 30,13.
    const platform::LParam centre = platform::make_lparam(area.width() / 2, area.height() / 2);
    platform::send_message(ok, platform::WM_LBUTTONDOWN, 0, centre);
    platform::send_message(ok, platform::WM_LBUTTONUP, 0, centre);
    return true;
}

// One control per action name, "act0" to "act17", then the controls of the other tests.
std::string button_skin()
{
    // Each row of the action table adds a 10x10 control "act<value>" at 0,200 whose Text is
    // "T<value>" and whose Action is the row's name, so a test finds action 14 as "act14" and
    // expects its text to be "T14".
    std::string source = "skin \"Marvento_test\"\nresolution 240 320\nform Buttons\n"
                         "  point Size 240 260\n";
    for (const vestro::NamedValue& row : vestro::button_action_names())
        source += "  control act" + std::to_string(row.value) +
                  "\n    point Position 0 200\n    point Size 10 10\n    string Text \"T" +
                  std::to_string(row.value) + "\"\n    string Action \"" +
                  platform::utf16_to_utf8(std::u16string(row.name)) + "\"\n";
    // The lower-case "left" and "button_ok" of btn match no table entry and fall back to their
    // defaults. ring takes its Normal look from ring.png and its Disabled look from the opaque
    // plain.png. bare has no picture at all. The kind Plain serves the BY_KIND construction.
    source += R"(  control btn
    point Position 10 10
    point Size 40 20
    point BorderMin 4 4
    string Text "Go"
    string HAlignment "left"
    string VAlignment "BOTTOM"
    string Action "button_ok"
  control ring
    point Position 60 10
    point Size 20 20
    picture Normal ring 0 0 20 20 stretch
    picture Disabled plain 0 0 20 20 stretch
  control bare
    point Position 100 10
    point Size 20 20
    point BorderMin 3 2
    point BorderMax 5 6
  control plainText
    point Position 130 10
    point Size 40 20
    font Normal "12 0 0 0 Tahoma"
    string Text "A long caption"
  control shortText
    point Position 130 40
    point Size 40 20
    font Normal "12 0 0 0 Tahoma"
    int Ellipsis 1
    string Text "A long caption"
  control timeBelow
    point Position 0 0
    point Size 64 40
    font Normal "9 1 0 0 DejaVu Sans"
    color Normal #FFFFFF
    int Ellipsis 1
    int EllipsisKeepsLastWord 1
    int KeptWordsBelow 1
kind Plain
  point Size 10 10
)";
    return source;
}

// A form that notes the button events reaching it.
class EventForm : public vestro::Form {
public:
    // The form is built with no parent and reads the skin's form named "Buttons".
    explicit EventForm(vestro::Properties& skin) : Form(nullptr, skin, u"Buttons") {}

    // Key and menu clicks report the button's centre in form coordinates: btn at 10,10 sized 40x20
    // gives "30,20", and act14 at 0,200 sized 10x10 gives "5,205". Pointer clicks report their own
    // point.
    void on_click_broadcast(vestro::Control& sender, const ClickInfo& info) override
    {
        events.push_back(platform::utf16_to_utf8(sender.id()) + " click " +
                         std::to_string(info.repeated) + " " + std::to_string(info.x) + "," +
                         std::to_string(info.y));
    }
    void on_press_change_broadcast(vestro::Control& sender) override
    {
        // The cast assumes the sender is a button, which holds for every control these tests make.
        const auto& button = static_cast<vestro::ControlButtonBase&>(sender);
        events.push_back(platform::utf16_to_utf8(sender.id()) +
                         (button.is_pressed() ? " pressed" : " released"));
    }
    void on_menu_item_click_broadcast(const std::u16string& id) override
    {
        events.push_back("menu " + platform::utf16_to_utf8(id));
    }

    // Events are kept in arrival order, and the tests compare whole sequences, so order and
    // duplicates both matter.
    std::vector<std::string> events;
};

class ControlButtonTest : public ::testing::Test {
protected:
    ControlButtonTest()
    {
        // The screen size matches the skin's "resolution 240 320".
        platform::set_screen_size(240, 320);
        // A ring: opaque but for a transparent middle, which the mask "ring_1" marks black.
        write_png(folder_.file("ring.png"), solid(20, 20, 0x3060C0));
        // The mask starts white over all 20x20 pixels, and the loop blackens x and y from 5 to 14.
        // With ring at 60,10, form points 65..74 by 15..24 are transparent, so 70,20 misses and
        // 61,11 hits.
        PixelRows mask = solid(20, 20, 0xFFFFFF);
        for (int y = 5; y < 15; ++y)
            for (int x = 5; x < 15; ++x)
                mask[y][x] = 0;
        write_png(folder_.file("ring_1.png"), mask);
        write_png(folder_.file("plain.png"), solid(20, 20, 0x808080));
        // An empty compile result fails the test and prints the compiler's error file; the skin is
        // still written and loaded so the fixture completes.
        const auto bytes = folder_.compile(button_skin());
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        skin_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), Size{240, 320},
                        Size{240, 268});
        // The form is made only after load_skin, since it takes its layout from skin_.
        form_ = std::make_unique<EventForm>(skin_);
    }
    ~ControlButtonTest() override
    {
        // The form is destroyed first and then the message queue is pumped, so messages queued
        // during teardown are handled before the next test builds its form.
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    EventForm& form() { return *form_; }
    // The caller owns the button. Buttons made in a test body are destroyed at its end, before the
    // fixture destructor drops the form they were built on.
    std::unique_ptr<ControlButton> button(const std::u16string& id)
    {
        return std::make_unique<ControlButton>(form(), id, ControlMode::BY_ID);
    }

    SkinTestFolder folder_;
    // form_ holds a reference to skin_, and form_ is reset in the destructor before skin_ and the
    // folder go.
    vestro::Properties skin_;
    std::unique_ptr<EventForm> form_;
};

TEST_F(ControlButtonTest, ReadsBordersAlignmentsAndActionWithTheirDefaults)
{
    const auto btn = button(u"btn");
    EXPECT_EQ(btn->border_min(), (Point{4, 4}));
    // btn sets only BorderMin, so both corners read 4,4.
    EXPECT_EQ(btn->border_max(), (Point{4, 4})) << "BorderMax defaults to BorderMin";
    EXPECT_EQ(btn->h_alignment(), vestro::HAlignment::CENTER) << "names are case-sensitive";
    EXPECT_EQ(btn->v_alignment(), vestro::VAlignment::BOTTOM);
    EXPECT_EQ(btn->action(), ButtonAction::NOTHING) << "an unknown action is ignored";
    EXPECT_EQ(btn->text(), u"Go");

    const auto bare = button(u"bare");
    EXPECT_EQ(bare->border_min(), (Point{3, 2}));
    EXPECT_EQ(bare->border_max(), (Point{5, 6}));
    EXPECT_EQ(bare->h_alignment(), vestro::HAlignment::CENTER);
    EXPECT_EQ(bare->v_alignment(), vestro::VAlignment::VCENTER);
    // bare names no picture, so every state's look has a null bitmap.
    for (const vestro::StateSkin& look : bare->get_state_skins())
        EXPECT_EQ(look.picture.get_bitmap(), nullptr);

    // Reading each "act<value>" control back as its table value checks every name in the action
    // table against its enumerator.
    for (const vestro::NamedValue& row : vestro::button_action_names())
        EXPECT_EQ(button(u"act" + platform::utf8_to_utf16(std::to_string(row.value)))->action(),
                  static_cast<ButtonAction>(row.value));
}

// A text wider than its button is cut at both ends of its centred line, unless the skin's
// "Ellipsis" asks for the part that fits followed by U+2026.
TEST_F(ControlButtonTest, EllipsisEndsATextTooWideInsteadOfCuttingBothEnds)
{
    platform::use_fixed_metric_fonts(true);
    for (const char16_t* id : {u"plainText", u"shortText"}) {
        const auto shown = button(id);
        BackBuffer back(240, 100);
        // The recorder is made before painting, so it catches the single cut that paint makes for
        // each of the two buttons.
        platform::TextCutRecorder cuts;
        shown->paint(back.canvas(), Point{0, 0}, Size{240, 100});
        ASSERT_EQ(cuts.cuts().size(), 1u) << platform::utf16_to_utf8(id);
        EXPECT_EQ(cuts.cuts()[0].text, u"A long caption");
        // Only shortText sets "Ellipsis 1", so only it expects the ellipsis kind; plainText
        // expects a plain clip.
        EXPECT_EQ(cuts.cuts()[0].kind, std::u16string(id) == u"shortText"
                                           ? platform::TextCutKind::ellipsis
                                           : platform::TextCutKind::clipped);
    }
    platform::use_fixed_metric_fonts(false);
}

// With "KeptWordsBelow" a text too wide for one line shows the words the ellipsis keeps (a
// time) on a line below the rest, which alone takes the ellipsis; a text that fits stays one
// line. The button is as wide as the widest of "Go 10:05", "Resumed" and "10:05:00".
TEST_F(ControlButtonTest, KeptWordsGoBelowATextTooWideForOneLine)
{
    struct Case {
        const char16_t* text;
        int ink_lines;       // lines that show ink
        const char16_t* cut; // the text that takes the ellipsis, or none
    };
    // "Go 10:05" fits on one line. "Resumed 10:05:00" needs two lines but needs no cut. In the
    // third case the first line still overflows and takes the ellipsis. "Pushpinpassed" is a
    // single word, so it stays on one line and is cut whole.
    const Case cases[] = {
        {u"Go 10:05", 1, nullptr},
        {u"Resumed 10:05:00", 2, nullptr},
        {u"Pushpin passed 10:05:00", 2, u"Pushpin passed"},
        {u"Pushpinpassed", 1, u"Pushpinpassed"},
    };
    const auto shown = button(u"timeBelow");
    const vestro::Font& font = shown->get_state_skins()[0].font;
    int width = 0;
    // The width is the widest of the three parts, so "Go 10:05", "Resumed" and "10:05:00" each fit
    // on a line but "Resumed 10:05:00" does not. The +2 and +4 leave a small margin around two
    // lines.
    for (const char16_t* part : {u"Go 10:05", u"Resumed", u"10:05:00"})
        width = std::max(width, font.get_text_size(part).x);
    const int line = font.get_text_size(u"Go").y;
    const Size size{width + 2, 2 * line + 4};
    shown->set_rect(Point{0, 0}, size);
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.text));
        shown->set_text(c.text);
        BackBuffer back(size.x, size.y);
        platform::TextCutRecorder cuts;
        shown->paint(back.canvas(), Point{0, 0}, size);
        // first and last are the top and bottom rows holding any non-zero pixel; -1 means no ink
        // was seen.
        int first = -1;
        int last = -1;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (back.at(x, y) != 0) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        ASSERT_GE(first, 0);
        // The row span is turned into a line count. With a 12-pixel line, ink from 3 to 10 gives
        // 0/12+1 = 1, and ink from 3 to 22 gives 10/12+1 = 1+... that is, (22-3)/12+1 = 2.
        EXPECT_EQ((last - first) / line + 1, c.ink_lines) << "ink from " << first << " to " << last;
        if (c.cut == nullptr) {
            // A text that fits, even one spread over two lines, records no cut.
            EXPECT_TRUE(cuts.cuts().empty());
        } else {
            ASSERT_EQ(cuts.cuts().size(), 1u);
            EXPECT_EQ(cuts.cuts()[0].text, c.cut);
        }
    }
}

TEST_F(ControlButtonTest, NameTablesMatchWholeNamesOnly)
{
    // lookup_name returns the table value for an exact match: "RIGHT" is 2, "VCENTER" is 1 and
    // "BUTTON_NO_MENU" is 17.
    EXPECT_EQ(vestro::lookup_name(vestro::h_alignment_names(), u"RIGHT"), 2);
    EXPECT_EQ(vestro::lookup_name(vestro::v_alignment_names(), u"VCENTER"), 1);
    EXPECT_EQ(vestro::lookup_name(vestro::button_action_names(), u"BUTTON_NO_MENU"), 17);
    // The lookup yields a false result for the empty text, wrong case, a trailing space, a prefix
    // and a longer word alike.
    for (const char16_t* text : {u"", u"left", u"LEFT ", u"CENTE", u"BUTTON_OKAY"}) {
        EXPECT_FALSE(vestro::lookup_name(vestro::h_alignment_names(), text));
        EXPECT_FALSE(vestro::lookup_name(vestro::button_action_names(), text));
    }
}

TEST_F(ControlButtonTest, StatesFallBackAndDisabledWinsOverPressed)
{
    const auto ring = button(u"ring");
    const auto& looks = ring->get_state_skins();
    const auto* normal = looks[0].picture.get_bitmap();
    ASSERT_NE(normal, nullptr);
    // With only a Normal picture, these four states share the very same bitmap object as normal,
    // which the pointer comparison checks.
    for (ButtonState state : {ButtonState::normal_focus, ButtonState::pressed,
                              ButtonState::highlighted, ButtonState::highlighted_focus})
        EXPECT_EQ(looks[static_cast<int>(state)].picture.get_bitmap(), normal);
    EXPECT_NE(looks[static_cast<int>(ButtonState::disabled)].picture.get_bitmap(), normal);

    // The states climb in priority. Focus counts only on an active form. Hover with focus gives
    // highlighted_focus. Pressed beats both. Disabled beats pressed.
    EXPECT_EQ(ring->current_state(), ButtonState::normal);
    form().set_active(true);
    ring->set_focus();
    EXPECT_EQ(ring->current_state(), ButtonState::normal_focus);
    form().set_hovered(ring.get());
    EXPECT_EQ(ring->current_state(), ButtonState::highlighted_focus);
    ring->set_pressed(true);
    EXPECT_EQ(ring->current_state(), ButtonState::pressed);
    ring->set_enabled(false);
    EXPECT_EQ(ring->current_state(), ButtonState::disabled);
    // Hover is cleared so the form no longer refers to ring when ring is destroyed at the end of
    // the test.
    form().set_hovered(nullptr);
}

TEST_F(ControlButtonTest, HitTestFollowsTheTransparencyOfTheShownLook)
{
    const auto ring = button(u"ring");
    // 61,11 is pixel 1,1 of the ring and is opaque.
    EXPECT_TRUE(ring->contains(Point{61, 11}));
    EXPECT_FALSE(ring->contains(Point{70, 20})) << "transparent middle of the ring";
    // 80 is x = 20 within a 20-wide control, one past its last column, so the right edge is
    // outside.
    EXPECT_FALSE(ring->contains(Point{80, 11})) << "right edge is outside";
    ring->set_enabled(false);
    EXPECT_TRUE(ring->contains(Point{70, 20})) << "the Disabled look is opaque";

    const auto bare = button(u"bare");
    // 110,20 is the centre of bare, which spans 100..119 by 10..29; without a picture the whole
    // rectangle hits.
    EXPECT_TRUE(bare->contains(Point{110, 20})) << "no picture: hit everywhere inside";
}

TEST_F(ControlButtonTest, ThreePressSourcesGiveOneClickWhenTheLastLetsGo)
{
    const auto btn = button(u"btn");
    // The pointer, the Enter key and set_pressed are three separate press sources. Only the first
    // press raises "pressed", and the click comes only when the last of them lets go.
    btn->on_pointer_down(Point{12, 12}, false);
    EXPECT_TRUE(btn->on_key_down(KeyCode::enter));
    btn->set_pressed(true);
    // The pointer is released inside the button while Enter is still down, so no click and no
    // release are reported yet.
    btn->on_pointer_up(Point{12, 12}, false);
    btn->set_pressed(false);
    EXPECT_EQ(form().events, (std::vector<std::string>{"btn pressed"}));
    // Enter is the last source to let go, so "released" and then a click at the centre 30,20
    // follow, with repeated 0.
    EXPECT_TRUE(btn->on_key_up(KeyCode::enter));
    EXPECT_EQ(form().events,
              (std::vector<std::string>{"btn pressed", "btn released", "btn click 0 30,20"}));
    // Space is not a press key here: both handlers return false and raise nothing.
    EXPECT_FALSE(btn->on_key_down(KeyCode::space));
    EXPECT_FALSE(btn->on_key_up(KeyCode::space));
}

TEST_F(ControlButtonTest, PointerClicksCarryTheirPointAndDoubleTap)
{
    const auto btn = button(u"btn");
    btn->on_pointer_down(Point{15, 12}, true);
    // A double tap reports repeated 1 and the release point 15,12, not the centre.
    btn->on_pointer_up(Point{15, 12}, true);
    EXPECT_EQ(form().events.back(), "btn click 1 15,12");
}

TEST_F(ControlButtonTest, ReleaseOutsideOrOnTransparencyDoesNotClick)
{
    const auto ring = button(u"ring");
    // 200,100 is outside the ring and 70,20 is its transparent middle. Either release ends the
    // press without a click.
    for (Point release : {Point{200, 100}, Point{70, 20}}) {
        form().events.clear();
        ring->on_pointer_down(Point{61, 11}, false);
        ring->on_pointer_up(release, false);
        EXPECT_EQ(form().events, (std::vector<std::string>{"ring pressed", "ring released"}));
    }
}

TEST_F(ControlButtonTest, ADisabledButtonNeverClicks)
{
    const auto btn = button(u"btn");
    btn->set_enabled(false);
    // Every click path is tried while disabled: pointer, key, program, menu command and
    // fire_action. No event may contain "click".
    btn->on_pointer_down(Point{12, 12}, false);
    btn->on_pointer_up(Point{12, 12}, false);
    btn->on_key_down(KeyCode::enter);
    btn->on_key_up(KeyCode::enter);
    btn->set_pressed(true);
    btn->set_pressed(false);
    btn->on_menu_item_click_broadcast(u"btn");
    btn->fire_action();
    for (const std::string& event : form().events)
        EXPECT_EQ(event.find("click"), std::string::npos) << event;
}

TEST_F(ControlButtonTest, LosingTheFocusReleasesTheKeyWithoutClick)
{
    const auto btn = button(u"btn");
    btn->on_key_down(KeyCode::enter);
    // Losing focus ends the key press and reports "released" but no click.
    btn->on_focus_lost();
    EXPECT_FALSE(btn->is_pressed());
    EXPECT_EQ(form().events, (std::vector<std::string>{"btn pressed", "btn released"}));
}

TEST_F(ControlButtonTest, MenuCommandsClickOnlyTheirOwnButtonAndStopThere)
{
    const auto btn = button(u"btn");
    // Only an exact, case-sensitive match of the button's id clicks, so "other" and "BTN" raise
    // nothing.
    btn->on_menu_item_click_broadcast(u"other");
    btn->on_menu_item_click_broadcast(u"BTN");
    EXPECT_TRUE(form().events.empty());
    btn->on_menu_item_click_broadcast(u"btn");
    // A menu click reports the button's centre, 30,20, with repeated 0.
    EXPECT_EQ(form().events, (std::vector<std::string>{"btn click 0 30,20"}));
}

TEST_F(ControlButtonTest, SetTextTellsTheImplementationOnlyOfAChange)
{
    const auto caption = button(u"act1");
    // For action 1 a Pocket PC edition after version 4 gives the caption implementation, whose
    // creation titles the form window with "T1". impl stays alive so it hears the later text
    // changes.
    const auto impl = ControlButtonImpl::create(*caption, ButtonEdition{false, true});
    EXPECT_EQ(platform::get_window_text(form().window()), u"T1");
    platform::set_window_text(form().window(), u"elsewhere");
    // The text is unchanged, so the implementation is not told, and the title set by hand stays.
    caption->set_text(u"T1");
    EXPECT_EQ(platform::get_window_text(form().window()), u"elsewhere");
    caption->set_text(u"New");
    EXPECT_EQ(platform::get_window_text(form().window()), u"New");
}

// --- The factory ------------------------------------------------------------------------------

struct Made {
    // The expected dynamic type of the implementation and its two flags.
    std::type_index type;
    bool draws;
    bool can_focus;
};

// An action number with its expectation for the three editions: Smartphone {true, true}, Pocket PC
// after 4 {false, true} and Pocket PC 4 {false, false}.
struct FactoryRow {
    int action;
    Made smartphone;
    Made pocket_after_4;
    Made pocket_4;
};

template <typename T>
Made made(bool draws, bool can_focus)
{
    // The 0 and 1 written in the table rows convert to these bool flags.
    return Made{typeid(T), draws, can_focus};
}

TEST_F(ControlButtonTest, TheFactoryGivesEachActionItsImplementationPerEdition)
{
    using namespace vestro;
    using Plain = ControlButtonImpl;
    using MenuSp = ControlButtonImplMenuSmartphone;
    // Actions 2 to 9 and 13 are plain, non-drawing and unfocusable everywhere; action 17 is plain,
    // drawing and focusable everywhere. Action 15, for one, becomes a non-drawing Smartphone menu
    // entry, a drawing and focusable Menu5 button after 4, and a plain one on 4.
    const FactoryRow rows[] = {
        {0, made<MenuSp>(0, 0), made<Plain>(1, 1), made<Plain>(1, 1)},
        {1, made<ControlButtonImplCaptionSmartphone>(0, 0),
         made<ControlButtonImplCaptionPocket>(0, 0), made<ControlButtonImplCaptionPocket>(0, 0)},
        {2, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {3, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {4, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {5, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {6, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {7, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {8, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {9, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {10, made<ControlButtonCloseSmartphone>(0, 0), made<ControlButtonImplClosePocket>(1, 1),
         made<ControlButtonImplClosePocket>(1, 1)},
        {11, made<Plain>(0, 0), made<Plain>(1, 1), made<Plain>(1, 1)},
        {12, made<Plain>(0, 0), made<Plain>(1, 1), made<Plain>(1, 1)},
        {13, made<Plain>(0, 0), made<Plain>(0, 0), made<Plain>(0, 0)},
        {14, made<MenuSp>(0, 0), made<ControlButtonImplMenu5PocketOK>(0, 0),
         made<ControlButtonImplOKPocket>(0, 0)},
        {15, made<MenuSp>(0, 0), made<ControlButtonImplMenu5Pocket>(1, 1), made<Plain>(1, 1)},
        {16, made<MenuSp>(0, 0), made<ControlButtonImplMenu5PocketOK>(1, 1),
         made<ControlButtonImplOKPocket>(1, 1)},
        {17, made<Plain>(1, 1), made<Plain>(1, 1), made<Plain>(1, 1)},
    };
    // Actions 14 and 16 expect the first menu action and 15 the second; any other implementation
    // that is a menu item must have an empty action.
    const std::u16string menu_actions[] = {u"#smartphone_ok#", u"#smartphone_menu#"};
    for (const FactoryRow& row : rows) {
        const auto btn = button(u"act" + platform::utf8_to_utf16(std::to_string(row.action)));
        const std::pair<ButtonEdition, Made> cases[] = {{{true, true}, row.smartphone},
                                                        {{false, true}, row.pocket_after_4},
                                                        {{false, false}, row.pocket_4}};
        for (const auto& [edition, expected] : cases) {
            // Each edition makes its own implementation on the same button, and that
            // implementation is destroyed at the end of the iteration before the next is made.
            const auto impl = ControlButtonImpl::create(*btn, edition);
            const std::string where = "action " + std::to_string(row.action) + " smartphone " +
                                      std::to_string(edition.smartphone) + " after 4 " +
                                      std::to_string(edition.os_after_4);
            // Binding a reference to a polymorphic object makes typeid report the type actually
            // made, not ControlButtonImpl.
            const ControlButtonImpl& made_impl = *impl;
            EXPECT_EQ(std::type_index(typeid(made_impl)), expected.type) << where;
            EXPECT_EQ(impl->draws(), expected.draws) << where;
            EXPECT_EQ(impl->can_focus(), expected.can_focus) << where;
            // Only implementations that are also menu items are checked for their action string.
            if (const auto* item = dynamic_cast<const MenuManager::Item*>(impl.get())) {
                const std::u16string action = item->get_action();
                if (row.action == 14 || row.action == 16)
                    EXPECT_EQ(action, menu_actions[0]) << where;
                else if (row.action == 15)
                    EXPECT_EQ(action, menu_actions[1]) << where;
                else
                    EXPECT_EQ(action, u"") << where;
            }
        }
    }
}

TEST_F(ControlButtonTest, OnSmartphoneOnlyAFocusableButtonByIdBecomesAMenuEntry)
{
    const ButtonEdition smartphone{true, true};
    // The control comes from the skin's kind Plain, not from a control id.
    const auto by_kind = std::make_unique<ControlButton>(form(), u"Plain", ControlMode::BY_KIND);
    const auto unfocusable = button(u"act0");
    // Focus is refused before create runs, so the factory sees an unfocusable button.
    unfocusable->set_want_focus(false);
    for (ControlButton* btn : {by_kind.get(), unfocusable.get()}) {
        const auto impl = ControlButtonImpl::create(*btn, smartphone);
        const ControlButtonImpl& made_impl = *impl;
        // The table gives act0 a Smartphone menu implementation, but the by-kind and unfocusable
        // buttons both get the plain one, which draws and takes no focus.
        EXPECT_EQ(std::type_index(typeid(made_impl)), std::type_index(typeid(ControlButtonImpl)));
        EXPECT_TRUE(impl->draws());
        EXPECT_FALSE(impl->can_focus());
    }
}

// --- Standard form buttons ----------------------------------------------------------------------

TEST_F(ControlButtonTest, CaptionButtonsTitleTheFormWindow)
{
    const auto caption = button(u"act1");
    for (const ButtonEdition edition : {ButtonEdition{true, true}, ButtonEdition{false, false}}) {
        // The title is cleared first, so a "T1" afterwards can only come from creating the
        // implementation.
        platform::set_window_text(form().window(), u"");
        const auto impl = ControlButtonImpl::create(*caption, edition);
        EXPECT_EQ(platform::get_window_text(form().window()), u"T1");
        // The caption implementation copies a changed text straight into the window title.
        impl->on_text_changed(u"Renamed");
        EXPECT_EQ(platform::get_window_text(form().window()), u"Renamed");
    }
}

TEST_F(ControlButtonTest, CloseButtonsPostCloseToTheFormWindow)
{
    const auto close = button(u"act10");
    for (const ButtonEdition edition : {ButtonEdition{true, true}, ButtonEdition{false, true}}) {
        // Draining the queue first leaves only the WM_CLOSE posted by this implementation for the
        // peek below.
        vestro::FormImpl::pump_messages();
        const auto impl = ControlButtonImpl::create(*close, edition);
        impl->on_action(ClickInfo{});
        platform::Message msg;
        // The peek filters on WM_CLOSE alone and removes the message, so the next edition cannot
        // see this one's message.
        ASSERT_TRUE(platform::peek_message(msg, form().window(), platform::WM_CLOSE,
                                           platform::WM_CLOSE, platform::PM_REMOVE));
        EXPECT_EQ(msg.wparam, 0u);
        EXPECT_EQ(msg.lparam, 0);
    }
}

// The button's own implementation on Pocket PC shows the shell's OK button.
TEST_F(ControlButtonTest, TheShellOkButtonClicksItsButtonWhileEnabled)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "Smartphone has no shell OK button";
    for (const char16_t* id : {u"act14", u"act16"}) {
        form().events.clear();
        auto ok = button(id);
        const std::string name = platform::utf16_to_utf8(id);
        EXPECT_TRUE((platform::done_button_of(form().window()) != 0)) << name;
        ASSERT_TRUE(tap_shell_ok(form().window()));
        vestro::FormImpl::pump_messages();
        // The shell tap clicks the button at its centre, 5,205, as act controls sit at 0,200 and
        // are 10x10.
        EXPECT_EQ(form().events, (std::vector<std::string>{name + " click 0 5,205"}));
        ok->set_enabled(false);
        ASSERT_TRUE(tap_shell_ok(form().window()));
        vestro::FormImpl::pump_messages();
        // While the button is disabled the tap adds no event, so the count stays at one.
        EXPECT_EQ(form().events.size(), 1u) << name;
        ok.reset();
        // Destroying the button takes the shell's OK button away again.
        EXPECT_FALSE((platform::done_button_of(form().window()) != 0)) << name;
    }
}

TEST_F(ControlButtonTest, MenuEntriesFollowTheButtonsVisibility)
{
    if (!vestro::FormImpl::is_os_after_4())
        GTEST_SKIP() << "a Cancel button is a menu entry above version 4 only";
    auto cancel = button(u"act15");
    // On this edition the Cancel button's implementation is a menu item, which the cast checks.
    const auto* item = dynamic_cast<vestro::MenuManager::Item*>(&cancel->impl());
    ASSERT_NE(item, nullptr);
    // Counting rather than searching also shows the item is never registered twice.
    const auto registered = [&] {
        const auto& items = form().menu_items().items();
        return std::count(items.begin(), items.end(), item);
    };
    EXPECT_EQ(registered(), 1);
    // Hiding the button takes its entry out of the form's menu list; showing it puts the entry
    // back exactly once.
    cancel->set_visible(false);
    EXPECT_EQ(registered(), 0);
    cancel->set_visible(true);
    EXPECT_EQ(registered(), 1);

    // The entry describes the button: its id, its text "T15", the button as listener, and its
    // enabled state.
    const vestro::MenuItem entry = item->describe();
    EXPECT_EQ(entry.id, u"act15");
    EXPECT_EQ(entry.text, u"T15");
    EXPECT_EQ(entry.listener, cancel.get());
    EXPECT_TRUE(entry.enabled);
    // The menu order is the button's z-order moved up by 1000000.
    EXPECT_EQ(item->get_order(), cancel->z_order() + 1000000);
    // Destroying the button unregisters its entry.
    cancel.reset();
    EXPECT_EQ(registered(), 0);
}

} // namespace
