// The message box on the shipped dialogs skin, in both editions: its look against the goldens,
// the answer given by the button that closed it, the caption that never answers, and the
// closes that give no answer. The program also runs as a Smartphone (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/forms/form_about.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/ui/support/golden.h"

namespace {

// Key codes sent by MessageSoftKeys: vk_f1 should answer with the first soft key (btnOk or
// btnYes), and vk_f2 with btnNo.
constexpr std::uint32_t vk_f1 = 0x70;
constexpr std::uint32_t vk_f2 = 0x71;

// Every box in this file shows this caption and text, so the goldens depend on them; changing
// either string means the goldens must be made again.
const char16_t* const delete_caption = u"Delete track";
const char16_t* const delete_text =
    u"The track of 2026-12-16 and its pushpins will be deleted. Go on?";

// One golden row. device is "edition:WxH", form names the box layout in the skin, ready is the id
// of the ready button (empty for MessageOk), and golden is the reference image.
struct LookCase {
    const char* device;
    const char16_t* form;
    const char16_t* ready;
    const char* golden;
};

class MessageLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(MessageLook, TheBoxShowsCaptionTextAndTheSkinsButtons)
{
    const LookCase& c = GetParam();
    // Each run is one edition, so the rows for the other edition are skipped rather than failed.
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    DialogScreen screen(c.device, "settings/dialogs.skin");
    // The arguments are no parent, the skin loaded by the screen, caption, text, the layout name
    // and the ready button id.
    FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, c.form, c.ready);
    screen.show(box);
    expect_matches_golden(screen.shot(box), c.golden);
}

// The first two rows differ only in ready, so comparing their goldens checks how the skin draws a
// ready Yes against a ready No.
INSTANTIATE_TEST_SUITE_P(
    Screens, MessageLook,
    ::testing::Values(
        LookCase{"pocketpc:240x320", u"MessageYesNo", u"btnYes", "message_yesno_240x320.png"},
        LookCase{"pocketpc:240x320", u"MessageYesNo", u"btnNo",
                 "message_yesno_no_ready_240x320.png"},
        LookCase{"pocketpc:480x640", u"MessageYesNo", u"btnYes", "message_yesno_480x640.png"},
        LookCase{"pocketpc:320x240", u"MessageOk", u"", "message_ok_320x240.png"},
        LookCase{"smartphone:176x220", u"MessageYesNo", u"btnNo", "message_yesno_176x220.png"},
        LookCase{"smartphone:240x320", u"MessageOk", u"", "message_ok_smartphone_240x320.png"}));

// The action key gives the ready answer, in both editions; on Pocket PC the ready answer has
// the focus, so the skin draws it as ready. A question whose Yes loses data has No ready.
TEST(MessageReady, TheActionKeyGivesTheReadyAnswer)
{
    // The device is picked to match the edition the program runs as, because a skin of the other
    // edition would not be the one under test.
    const bool smartphone = vestro::FormImpl::is_smartphone();
    const std::string device = smartphone ? "smartphone:176x220" : "pocketpc:240x320";
    // No comes first because a question whose Yes loses data must be able to have No ready.
    for (const char16_t* ready : {u"btnNo", u"btnYes"}) {
        DialogScreen screen(device, "settings/dialogs.skin");
        FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, u"MessageYesNo",
                        ready);
        screen.show(box);
        const vestro::Control* focused = box.focused();
        // On the Smartphone no control has the focus, so the expected id is empty; on Pocket PC
        // the ready button must hold it.
        EXPECT_EQ(focused ? focused->id() : u"", smartphone ? u"" : ready)
            << "a soft key takes no focus";
        // The step sends the same key code that MessageKeys names vk_return. steps is declared
        // before do_modal and lives through it, because do_modal needs a key to end.
        LoopSteps steps(box, [&] { screen.key(0x0D); });
        // do_modal returns the id of the button that answered, so it must equal the ready id.
        EXPECT_EQ(box.do_modal(), ready) << platform::utf16_to_utf8(ready);
    }
}

// Every box answers the action key and Escape (the Smartphone's Back), whatever its buttons: a
// box with OK alone takes both as OK, a question takes Escape as No.
TEST(MessageKeys, TheActionKeyAndEscapeAnswerEveryBox)
{
    constexpr std::uint32_t vk_return = 0x0D;
    constexpr std::uint32_t vk_escape = 0x1B;
    const std::string device =
        vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320";
    struct Case {
        const char16_t* form;
        const char16_t* ready;
        std::uint32_t key;
        const char16_t* answer;
    };
    // The last two rows show that Escape gives btnNo even when btnYes is ready, so Escape does not
    // follow the ready answer the way the action key does.
    for (const Case c : {Case{u"MessageOk", u"", vk_return, u"btnOk"},
                         Case{u"MessageOk", u"", vk_escape, u"btnOk"},
                         Case{u"MessageYesNo", u"", vk_escape, u"btnNo"},
                         Case{u"MessageYesNo", u"btnYes", vk_escape, u"btnNo"}}) {
        DialogScreen screen(device, "settings/dialogs.skin");
        FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, c.form, c.ready);
        screen.show(box);
        LoopSteps steps(box, [&] { screen.key(c.key); });
        EXPECT_EQ(box.do_modal(), c.answer) << platform::utf16_to_utf8(c.form) << " ready "
                                            << platform::utf16_to_utf8(c.ready) << " key " << c.key;
    }
}

// The text buttons of the boxes are round: at each corner of its rectangle a button shows the
// box's panel that lies beneath it, as the panel shows just outside the button.
TEST(ButtonCorners, ShowThePanelBeneathThem)
{
    // The check needs text buttons drawn on the panel, and the Smartphone has none.
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the boxes' answers are soft keys there";
    struct Case {
        const char* skin;
        std::function<std::unique_ptr<vestro::Form>(vestro::Properties&)> open;
        std::vector<const char16_t*> buttons;
    };
    // Three forms from two skins. Each case opens its form on the skin loaded by the screen and
    // lists the text buttons whose corners are checked.
    const Case cases[] = {
        {"settings/dialogs.skin",
         [](vestro::Properties& skin) {
             return std::make_unique<FormMessage>(nullptr, skin, delete_caption, delete_text,
                                                  u"MessageYesNo");
         },
         {u"btnYes", u"btnNo"}},
        {"settings/dialogs.skin",
         [](vestro::Properties& skin) {
             return std::make_unique<dialogs::FormAbout>(nullptr, skin, u"FormAbout", u"Marvento");
         },
         {u"btnClose", u"btnExit"}},
        {"default/default.skin",
         [](vestro::Properties& skin) { return std::make_unique<FormNote>(nullptr, skin, u"Hut"); },
         {u"btnOk", u"btnCancel"}},
    };
    for (const Case& c : cases) {
        DialogScreen screen("pocketpc:240x320", c.skin);
        // The form is owned here and outlives the shot and every lookup on it.
        const std::unique_ptr<vestro::Form> form = c.open(screen.skin());
        screen.show(*form);
        const platform::Surface shown = screen.shot(*form);
        for (const char16_t* id : c.buttons) {
            const vestro::Control* button = form->find_control(id);
            ASSERT_NE(button, nullptr) << platform::utf16_to_utf8(id);
            const vestro::Point p = button->position();
            const vestro::Size s = button->size();
            // For each corner pixel of the button, outside_x is the column just beyond that edge
            // on the same row. For a button at 10,200 of size 60x20, the pixel at 10,200 is
            // compared with 9,200, 69,200 with 70,200, 10,219 with 9,219, and 69,219 with 70,219.
            const struct {
                int x, y, outside_x;
            } corners[] = {{p.x, p.y, p.x - 1},
                           {p.x + s.x - 1, p.y, p.x + s.x},
                           {p.x, p.y + s.y - 1, p.x - 1},
                           {p.x + s.x - 1, p.y + s.y - 1, p.x + s.x}};
            // Equal pixels mean the rounded corner lets the panel show through, not the button
            // face.
            for (const auto& corner : corners)
                EXPECT_EQ(shown.pixel(corner.x, corner.y), shown.pixel(corner.outside_x, corner.y))
                    << c.skin << " " << platform::utf16_to_utf8(id) << " at " << corner.x << ","
                    << corner.y;
        }
    }
}

// Skipping in SetUp applies to every test of this fixture.
class MessageAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (vestro::FormImpl::is_smartphone())
            GTEST_SKIP() << "the answer buttons are soft keys there";
    }
};

TEST_F(MessageAnswers, TheTappedButtonsIdIsTheAnswer)
{
    struct Case {
        const char16_t* form;
        const char16_t* button;
    };
    // The tapped button's own id is the answer, one case per button of both layouts.
    for (const Case c : {Case{u"MessageYesNo", u"btnYes"}, Case{u"MessageYesNo", u"btnNo"},
                         Case{u"MessageOk", u"btnOk"}}) {
        DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
        FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, c.form);
        screen.show(box);
        // ASSERT stops this test before a null button would be tapped.
        const vestro::Control* button = box.find_control(c.button);
        ASSERT_NE(button, nullptr) << platform::utf16_to_utf8(c.button);
        LoopSteps steps(box, [&] { screen.tap(box, *button); });
        EXPECT_EQ(box.do_modal(), c.button);
    }
}

TEST_F(MessageAnswers, ATapOnTheCaptionDoesNotCloseTheBox)
{
    DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
    FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, u"MessageYesNo");
    screen.show(box);
    // The caption is a button in the layout, yet tapping it must leave the result empty and the
    // window shown. Only the tap on No afterwards lets do_modal return.
    LoopSteps steps(box, [&] {
        screen.tap(box, *box.find_control(u"btnCaption"));
        EXPECT_TRUE(box.result().empty());
        EXPECT_TRUE(platform::is_window_visible(box.window()));
        screen.tap(box, *box.find_control(u"btnNo"));
    });
    // The answer comes from the second tap, which shows that the caption tap did not close the box
    // first.
    EXPECT_EQ(box.do_modal(), u"btnNo");
}

TEST(MessageClose, ClosingTheWindowGivesNoAnswer)
{
    const std::string device =
        vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320";
    DialogScreen screen(device, "settings/dialogs.skin");
    FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, u"MessageYesNo");
    screen.show(box);
    // close() shuts the box without any button, so do_modal must return an empty id. A caller that
    // treats anything other than btnYes as a refusal relies on this.
    LoopSteps steps(box, [&] { box.close(); });
    EXPECT_EQ(box.do_modal(), u"");
}

TEST(MessageSoftKeys, OnTheSmartphoneTheSoftKeysAnswer)
{
    if (!vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "Pocket PC answers by taps";
    struct Case {
        const char16_t* form;
        std::uint32_t key;
        const char16_t* answer;
    };
    // Soft keys replace the tapped buttons. The first soft key answers OK or Yes and the second
    // answers No.
    for (const Case c :
         {Case{u"MessageOk", vk_f1, u"btnOk"}, Case{u"MessageYesNo", vk_f1, u"btnYes"},
          Case{u"MessageYesNo", vk_f2, u"btnNo"}}) {
        DialogScreen screen("smartphone:176x220", "settings/dialogs.skin");
        FormMessage box(nullptr, screen.skin(), delete_caption, delete_text, c.form);
        screen.show(box);
        LoopSteps steps(box, [&] { screen.key(c.key); });
        // The key code is printed with the form so a failing row can be told apart.
        EXPECT_EQ(box.do_modal(), c.answer) << platform::utf16_to_utf8(c.form) << " " << c.key;
    }
}

} // namespace
