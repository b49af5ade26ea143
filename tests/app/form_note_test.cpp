// The pushpin note on the shipped main skin, in both editions: its look with
// the proposal selected, typing that replaces the proposal, OK offered only
// while the text is not empty (button and soft key), the ways out that
// confirm or cancel, and the screen with the note over the main form. The
// program also runs as a Smartphone (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/forms/form_note.h"
#include "platform/menu/menu_bar.h"
#include "platform/menu/title_band.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/ui/support/golden.h"

namespace {

// Delete, not Backspace: the Smartphone's Back key belongs to the shell.
constexpr std::uint32_t vk_delete = 0x2E;
constexpr std::uint32_t vk_return = 0x0D;
constexpr std::uint32_t vk_escape = 0x1B;
// In the tests below F1 ends the note with OK and F2 with cancel.
constexpr std::uint32_t vk_f1 = 0x70;
constexpr std::uint32_t vk_f2 = 0x71;

std::string this_edition()
{
    // The fixture's screen follows the edition this process runs as: the Smartphone at 176x220,
    // otherwise the Pocket PC at 240x320.
    return vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320";
}

class NoteTest : public ::testing::Test {
protected:
    NoteTest() : screen_(this_edition(), "default/default.skin") {}

    // Opens the note with the translation of "Pushpin" as its proposal, as the
    // main form does.
    std::unique_ptr<FormNote> open()
    {
        // The note gets no owner and is shown on the fixture's screen before any test calls
        // do_modal on it.
        auto note = std::make_unique<FormNote>(nullptr, screen_.skin(),
                                               screen_.skin().translate(u"Pushpin"));
        screen_.show(*note);
        return note;
    }
    void type(const std::u16string& text)
    {
        // Each character goes out as a key press whose key code is the upper-case letter and whose
        // character is the one typed. For example, 'h' is sent as key 'H' with character 'h',
        // while capitals and other characters pass unchanged.
        for (const char16_t c : text)
            screen_.key(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c, c);
    }
    bool ok_offered(const FormNote& note) const
    {
        // OK counts as offered only when the skin button is enabled and the soft key is visible.
        // The empty-text test checks each half on its own, since both must go off.
        return note.ok_button().is_enabled() && note.ok_key().is_visible();
    }

    DialogScreen screen_;
};

TEST_F(NoteTest, ConfirmingAtOnceGivesTheProposalUnchanged)
{
    const auto note = open();
    // The steps act on the note while its modal loop runs, and the ending and text are read only
    // after do_modal returns.
    LoopSteps steps(*note, [&] {
        EXPECT_EQ(note->edit().get_text(), u"Pushpin");
        EXPECT_TRUE(note->edit().is_focused());
        // F1 with the proposal untouched must hand it back exactly as given.
        screen_.key(vk_f1);
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::ok);
    EXPECT_EQ(note->text(), u"Pushpin");
}

TEST_F(NoteTest, TypingReplacesTheWholeProposal)
{
    const auto note = open();
    LoopSteps steps(*note, [&] {
        // The proposal opens selected, so the first typed character replaces all of it instead of
        // being inserted before or after it.
        type(u"Hut");
        EXPECT_EQ(note->edit().get_text(), u"Hut");
        screen_.key(vk_f1);
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::ok);
    EXPECT_EQ(note->text(), u"Hut");
}

TEST_F(NoteTest, AnEmptyTextTakesAwayOkUntilOneCharacterIsTyped)
{
    const auto note = open();
    LoopSteps steps(*note, [&] {
        EXPECT_TRUE(ok_offered(*note));
        // Delete removes the whole selected proposal at once and leaves the edit empty.
        screen_.key(vk_delete);
        EXPECT_EQ(note->edit().get_text(), u"");
        EXPECT_FALSE(note->ok_button().is_enabled());
        EXPECT_FALSE(note->ok_key().is_visible());

        // F1 while the text is empty must be ignored, so the window stays visible.
        screen_.key(vk_f1);
        EXPECT_TRUE(platform::is_window_visible(note->window())) << "no OK while empty";

        // One typed character is enough to bring back both the button and the soft key.
        type(u"x");
        EXPECT_TRUE(ok_offered(*note));
        screen_.key(vk_f1);
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::ok);
    EXPECT_EQ(note->text(), u"x");
}

// The note says it was cancelled; the text typed stays for the caller to drop.
TEST_F(NoteTest, CancelAfterEditingEndsAsCancelled)
{
    const auto note = open();
    LoopSteps steps(*note, [&] {
        type(u"Spring");
        // F2 cancels even though the text was changed, and the changed text stays readable.
        screen_.key(vk_f2);
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::cancel);
    EXPECT_EQ(note->text(), u"Spring");
}

TEST_F(NoteTest, ClosingTheWindowCancels)
{
    const auto note = open();
    LoopSteps steps(*note, [&] {
        type(u"Spring");
        // Closing the window, with no key pressed, must end the note as cancelled.
        note->close();
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::cancel);
}

TEST_F(NoteTest, TheSkinButtonsConfirmAndCancelAndNeverTakeTheFocus)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "no taps on the Smartphone";
    struct Case {
        bool ok;
        FormNote::Ending expected;
    };
    // Tapping OK gives ok and tapping cancel gives cancel, and the typed text is kept either way.
    for (const Case c : {Case{true, FormNote::Ending::ok}, Case{false, FormNote::Ending::cancel}}) {
        const auto note = open();
        // Neither button asks for focus, so a tap leaves the focus in the edit.
        EXPECT_FALSE(note->ok_button().want_focus());
        EXPECT_FALSE(note->cancel_button().want_focus());
        LoopSteps steps(*note, [&] {
            type(u"Spring");
            screen_.tap(*note, c.ok ? note->ok_button() : note->cancel_button());
        });
        note->do_modal();
        EXPECT_EQ(note->ending(), c.expected);
        EXPECT_EQ(note->text(), u"Spring");
    }
}

// A keyboard's Enter confirms while OK is offered and Escape cancels.
TEST_F(NoteTest, EnterConfirmsWhileOkIsOfferedAndEscapeCancels)
{
    if (vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "Escape is the Smartphone's Back key";
    struct Case {
        const char* name;
        const char16_t* typed;
        std::uint32_t key;
        bool closes;
        FormNote::Ending expected;
    };
    // Only Enter on an empty text leaves the note open, and its ending then reads cancel. Escape
    // closes the note whether or not it holds text.
    const Case cases[] = {
        {"Enter", u"Spring", vk_return, true, FormNote::Ending::ok},
        {"Enter while empty", u"", vk_return, false, FormNote::Ending::cancel},
        {"Escape", u"Spring", vk_escape, true, FormNote::Ending::cancel},
        {"Escape while empty", u"", vk_escape, true, FormNote::Ending::cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto note = open();
        bool closed = false;
        LoopSteps steps(*note, [&] {
            // Delete first clears the selected proposal, so the text becomes exactly what is
            // typed, which is "" in the empty cases.
            screen_.key(vk_delete);
            type(c.typed);
            screen_.key(c.key);
            // Visibility is sampled straight after the key, while the loop still runs.
            closed = !platform::is_window_visible(note->window());
        });
        note->do_modal();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(note->ending(), c.expected);
        EXPECT_EQ(note->text(), c.typed);
    }
}

TEST_F(NoteTest, OnlyTheExactMenuIdsCloseTheNote)
{
    const auto note = open();
    LoopSteps steps(*note, [&] {
        // Only "Ok" closes the note. Other spellings, a trailing space, "cancel" and the empty id
        // are all ignored.
        for (const char16_t* id : {u"ok", u"OK", u"Ok ", u"cancel", u""})
            note->on_menu_item_click_broadcast(id);
        // Pumping lets any close posted by those ids take effect before visibility is checked.
        vestro::FormImpl::pump_messages();
        EXPECT_TRUE(platform::is_window_visible(note->window()));
        note->on_menu_item_click_broadcast(u"Ok");
    });
    note->do_modal();
    EXPECT_EQ(note->ending(), FormNote::Ending::ok);
    EXPECT_EQ(note->text(), u"Pushpin");
}

// Each case names the device and two golden pictures: one for the note as opened and one after
// Delete.
struct LookCase {
    const char* device;
    const char* opened;
    const char* emptied;
};

class NoteLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(NoteLook, TheNoteShowsItsProposalSelectedAndGreysOkWhenEmpty)
{
    const LookCase& c = GetParam();
    // A case runs only in the process running as its edition; the other cases are skipped.
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    DialogScreen screen(c.device, "default/default.skin");
    FormNote note(nullptr, screen.skin(), screen.skin().translate(u"Pushpin"));
    screen.show(note);
    expect_matches_golden(screen.shot(note), c.opened);
    // After Delete the text is empty, so the second shot shows OK greyed.
    screen.key(vk_delete);
    expect_matches_golden(screen.shot(note), c.emptied);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NoteLook,
    ::testing::Values(LookCase{"pocketpc:240x320", "note_240x320.png", "note_empty_240x320.png"},
                      LookCase{"pocketpc:480x640", "note_480x640.png", "note_empty_480x640.png"},
                      LookCase{"smartphone:176x220", "note_176x220.png",
                               "note_empty_176x220.png"}));

// The menu bars the screen shows now.
std::vector<platform::WindowHandle> shown_bars()
{
    // Collects the top-level windows that are menu bars and are currently visible.
    std::vector<platform::WindowHandle> bars;
    for (const platform::WindowHandle window : platform::top_level_windows())
        if (platform::is_menu_bar(window) && platform::is_window_visible(window))
            bars.push_back(window);
    return bars;
}

// The note opened by the main form's left soft key, under the shell's title band: the bottom
// band shows the note's bar alone, and the main form's again once the note is closed.
class NoteOverTheMainForm : public ::testing::Test {
protected:
    // Fixed-metric fonts keep the golden comparison independent of the installed fonts. TearDown
    // turns them off again so later tests are unaffected.
    void SetUp() override { platform::use_fixed_metric_fonts(true); }
    void TearDown() override { platform::use_fixed_metric_fonts(false); }
};

TEST_F(NoteOverTheMainForm, TheBottomBandShowsTheActiveFormsBarAlone)
{
    const std::string device = this_edition();
    app_test::MainFormSandbox sandbox(device);
    const platform::TitleBand title;
    sandbox.open_form();
    app_test::ModalPilot pilot;
    // The action waits until a FormNote is the current form, then runs inside the note's loop.
    pilot.when([] { return app_test::current<FormNote>() != nullptr; },
               [&] {
                   FormNote& note = *app_test::current<FormNote>();
                   // Pump so the soft-key bars have finished switching before they are counted.
                   vestro::FormImpl::pump_messages();
                   const std::vector<platform::WindowHandle> bars = shown_bars();
                   ASSERT_EQ(bars.size(), 1u) << "one soft-key bar";
                   EXPECT_EQ(platform::get_owner(bars[0]), note.window());
                   std::string name = "note_over_main_" + device + ".png";
                   // Colons are not kept in the file name, so "pocketpc:240x320" becomes
                   // "note_over_main_pocketpc_240x320.png".
                   std::replace(name.begin(), name.end(), ':', '_');
                   expect_matches_golden(sandbox.display().shown(), name);
                   // Closing the note ends its loop, which lets press_soft_key return.
                   note.close();
               });
    app_test::press_soft_key(sandbox.display(), true);
    // finished confirms that the note really opened and the action ran.
    ASSERT_TRUE(pilot.finished());
    const std::vector<platform::WindowHandle> bars = shown_bars();
    ASSERT_EQ(bars.size(), 1u);
    // Once the note is gone, the single bar shown belongs to the main form again.
    EXPECT_EQ(platform::get_owner(bars[0]), sandbox.form().window());
}

} // namespace
