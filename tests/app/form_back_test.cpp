// The Smartphone's Back key in every dialog the main form opens: each closes as its Close or
// Cancel does, a question gives its No, and an edit that holds text takes Back as a deleted
// character first. The program runs as a Smartphone (see CMakeLists.txt); as a Pocket PC,
// which has no Back key, it has nothing to show.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/forms/form_about.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/main_form_sandbox.h"
#include "ui/form/form_impl.h"

namespace {

// The key code the headless display is given as the Smartphone's Back key in press_back.
constexpr std::uint32_t vk_back = 27;

// One dialog over the main form: how it is built and run, and the answer it gives.
struct Dialog {
    // Shown by SCOPED_TRACE, so a failed expectation names the dialog that was being tested.
    const char* name;
    // Makes a new form owned by the main form, skinned from the sandbox's Document.
    std::function<std::unique_ptr<vestro::Form>(vestro::Form& owner, Document& document)> build;
    // Runs the form's modal loop; the answer the caller reads afterwards.
    std::function<std::u16string(vestro::Form& form)> run;
    // Compared with what run returns. An empty string means no answer is read, a button name is
    // the button Back stands for, and the note compares its text.
    std::u16string answer;
};

// Used by dialogs whose result is not read, so it returns empty to match their empty answer.
std::u16string run_plain(vestro::Form& form)
{
    form.do_modal();
    return u"";
}

// Builds the form F with the Document's dialogs skin when `dialogs` is true, else with the main
// skin. form_name is captured as a pointer, so it must outlive the lambda, as the string literals
// passed here do.
template <class F>
std::function<std::unique_ptr<vestro::Form>(vestro::Form&, Document&)>
skinned(const char16_t* form_name, bool dialogs)
{
    return [form_name, dialogs](vestro::Form& owner, Document& document) {
        vestro::Properties& skin = dialogs ? document.dialogs_skin : document.main_skin;
        return std::make_unique<F>(&owner, skin, form_name);
    };
}

// The question and the message get the same title and text here and differ only in their form
// name.
std::unique_ptr<vestro::Form> message(vestro::Form& owner, Document& document,
                                      const char16_t* form_name)
{
    return std::make_unique<FormMessage>(&owner, document.dialogs_skin, u"Warning", u"Sure?",
                                         form_name);
}

const TrackFigures& no_figures()
{
    // A function-local static, made once on first use, so the reference returned outlives every
    // call and every FormStatistics built from it.
    static const TrackFigures figures;
    return figures;
}

// Every dialog the test drives with Back. Each entry holds its builder, how its modal loop is run,
// and the answer that run must give.
const Dialog dialogs[] = {
    {"the receiver dialog",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<gps::controls::FormGPSScanner>(
             nullptr, &owner, document.dialogs_skin, u"GPSSettings");
     },
     [](vestro::Form& form) {
         // The scanner is run through its own do_modal overload, so the form is cast back to its
         // real type.
         dynamic_cast<gps::controls::FormGPSScanner&>(form).do_modal(nullptr);
         return std::u16string();
     },
     u""},
    {"the manual set-up", skinned<gps::controls::FormGPSManual>(u"GPSManual", true), run_plain,
     u""},
    {"the track list",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<FormList>(&owner, document.main_skin);
     },
     run_plain, u""},
    {"the track view",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<FormView>(&owner, document.main_skin, nullptr);
     },
     run_plain, u""},
    {"the statistics",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<FormStatistics>(&owner, document.main_skin, no_figures());
     },
     run_plain, u""},
    {"a question",
     [](vestro::Form& owner, Document& document) {
         return message(owner, document, u"MessageYesNo");
     },
     [](vestro::Form& form) { return dynamic_cast<FormMessage&>(form).do_modal(); }, u"btnNo"},
    {"a message",
     [](vestro::Form& owner, Document& document) { return message(owner, document, u"MessageOk"); },
     [](vestro::Form& form) { return dynamic_cast<FormMessage&>(form).do_modal(); }, u"btnOk"},
    {"About",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<dialogs::FormAbout>(&owner, document.dialogs_skin, u"FormAbout",
                                                     u"Marvento");
     },
     run_plain, u""},
    {"the empty note",
     [](vestro::Form& owner, Document& document) -> std::unique_ptr<vestro::Form> {
         return std::make_unique<FormNote>(&owner, document.main_skin, u"");
     },
     [](vestro::Form& form) {
         form.do_modal();
         // Only the note's text is read after the loop. It stays empty because the note starts
         // empty.
         return dynamic_cast<FormNote&>(form).text();
     },
     u""},
};

class FormBackTest : public ::testing::Test {
protected:
    // The screen is picked to match the platform. This way the fixture is still built on a Pocket
    // PC, and each test can then skip.
    FormBackTest()
        : sandbox_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320")
    {
        // Opened first so that each dialog has the main form as its owner, and the check that the
        // main form stays visible means something.
        sandbox_.open_form();
    }

    // Back pressed and released, then the messages it left handled.
    void press_back()
    {
        sandbox_.display().press_key(vk_back);
        // Runs the messages the key left before any window's visibility is read.
        vestro::FormImpl::pump_messages();
    }

    app_test::MainFormSandbox sandbox_;
};

TEST_F(FormBackTest, BackClosesEveryDialogAsItsCloseOrCancelDoes)
{
    if (!vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the Back key of the Smartphone";
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        const std::unique_ptr<vestro::Form> form =
            dialog.build(sandbox_.form(), sandbox_.document());
        bool closed = false;
        // The step runs while the dialog's modal loop is running. So visibility is read right
        // after Back, before run returns.
        LoopSteps steps(*form, [&] {
            press_back();
            closed = !platform::is_window_visible(form->window());
        });
        sandbox_.clock().advance(10);
        // Compared as UTF-8 so a mismatch prints as readable text.
        EXPECT_EQ(platform::utf16_to_utf8(dialog.run(*form)),
                  platform::utf16_to_utf8(dialog.answer));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(platform::is_window_visible(sandbox_.form().window())) << "the main form stays";
    }
}

TEST_F(FormBackTest, AnEditWithTextTakesBackAsADeletedCharacterUntilItIsEmpty)
{
    if (!vestro::FormImpl::is_smartphone())
        GTEST_SKIP() << "the Back key of the Smartphone";
    // The proposal is selected whole, so the first Back deletes all of it.
    FormNote note(&sandbox_.form(), sandbox_.document().main_skin, u"Pushpin");
    // A marker value: if the step never ran, the check that the text is empty fails.
    std::u16string seen = u"unseen";
    LoopSteps steps(note, [&] {
        press_back();
        seen = note.edit().get_text();
        EXPECT_TRUE(platform::is_window_visible(note.window())) << "the edit took it";
        // The edit is now empty, so this second Back goes to the dialog and closes it.
        press_back();
        EXPECT_FALSE(platform::is_window_visible(note.window()));
    });
    sandbox_.clock().advance(10);
    note.do_modal();
    EXPECT_EQ(platform::utf16_to_utf8(seen), "");
    // The note's text is read after it closes, and matches the emptied edit.
    EXPECT_EQ(platform::utf16_to_utf8(note.text()), "");
}

} // namespace
