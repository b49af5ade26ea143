#pragma once

// The application's dialogs on the headless screen of one device, with a shipped skin of the
// stage folder and the shipped English texts, the fixed-metric fonts that make screenshots
// exact, and taps and keys injected where a control sits.
//
//   DialogScreen screen("pocketpc:240x320", "settings/dialogs.skin");
//   FormMessage box(nullptr, screen.skin(), u"Caption", u"Text", u"MessageOk");
//   screen.show(box);
//   LoopSteps steps(box, [&] { screen.tap(box, *box.find_control(u"btnOk")); });
//   box.do_modal();
//
// A process keeps the edition it first answered with, so each test program runs the cases of
// one edition (tests/app/support/edition.h); a screen of the other edition fails the test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/surface.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/edition.h"
#include "tests/support/stage_folder.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/golden.h"
#include "ui/controls/control_button_base.h"
#include "ui/form/control.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

// Runs `steps` from inside the form's modal loop, once the loop is running: construct it, then
// call the form's `do_modal`. A form the steps left open is closed after them, so a test whose
// taps miss fails on what the form answered instead of waiting for ever.
class LoopSteps {
public:
    LoopSteps(vestro::Form& form, std::function<void()> steps)
        : trigger_(form, u"", log_, vestro::ControlMode::NO_SKIN)
    {
        trigger_.set_want_focus(false);
        trigger_.on_timer_do = [this, &form, steps] {
            trigger_.stop_timer();
            steps();
            if (platform::is_window_visible(form.window()))
                form.close();
        };
        trigger_.start_timer(0.001);
    }

private:
    std::vector<std::string> log_;
    RecordingControl trigger_;
};

class DialogScreen;

// Answers the dialogs that open over a form while the form's code runs them (a question before
// a delete, a refused name): each dialog is answered by a tap on the control of the next
// answer, after its caption and text are noted. A dialog beyond the answers is closed, noted
// as "unanswered", so that no test waits for ever.
//
//   NestedDialogs dialogs(list, screen, {u"btnYes"});
//   list.tracks().delete_selected();
//   EXPECT_EQ(dialogs.texts[0], ...);
class NestedDialogs {
public:
    NestedDialogs(vestro::Form& owner, DialogScreen& screen, std::vector<std::u16string> answers);

    std::vector<std::u16string> captions;
    std::vector<std::u16string> texts;
    // The lines the text frame shows, as it laid the text out.
    std::vector<std::vector<std::u16string>> lines;
    int unanswered = 0;

private:
    void answer_current();

    vestro::Form* owner_;
    DialogScreen* screen_;
    std::vector<std::u16string> answers_;
    std::vector<std::string> log_;
    RecordingControl trigger_;
};

class DialogScreen {
public:
    DialogScreen(const std::string& device, const std::string& skin_name)
    {
        platform::use_fixed_metric_fonts(true);
        platform::set_device_profile(*platform::parse_device_profile(device));
        EXPECT_TRUE(app_test::runs_as(device)) << device << " in a process of the other edition";
        std::string error;
        display_ = platform::open_display(platform::DisplayKind::headless, &error);
        EXPECT_TRUE(display_) << error;
        const vestro::Size screen = vestro::FormImpl::get_screen_size();
        skin_.load_skin(shipped_skin(skin_name), screen,
                        vestro::FormImpl::get_work_area(false).size);
        EXPECT_TRUE(skin_.check_version(u"Marvento_1.0", screen)) << skin_name << " " << device;
        skin_.load_language(platform::utf8_to_utf16((stage_folder() / "English.lng").string()));
    }
    ~DialogScreen()
    {
        vestro::FormImpl::pump_messages();
        display_.reset();
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }
    DialogScreen(const DialogScreen&) = delete;
    DialogScreen& operator=(const DialogScreen&) = delete;

    vestro::Properties& skin() { return skin_; }
    platform::HeadlessDisplay& display()
    {
        return static_cast<platform::HeadlessDisplay&>(*display_);
    }

    // The form active and drawn, as its modal loop shows it.
    void show(vestro::Form& form)
    {
        form.set_active(true);
        vestro::FormImpl::pump_messages();
    }

    // What the screen shows of the form's window. The shell's bands around it belong to the
    // shell and outlive the display of an earlier test, so they are left out.
    platform::Surface shot(const vestro::Form& form)
    {
        const vestro::Point origin = form.get_window_position();
        const vestro::Size size = form.get_size();
        return part_of(display().shown(), origin.x, origin.y, size.x, size.y);
    }

    // A tap at the control's centre, and what it makes happen.
    void tap(const vestro::Form& form, const vestro::Control& control)
    {
        const vestro::Point at = form.get_window_position() + control.position() +
                                 vestro::Point{control.size().x / 2, control.size().y / 2};
        display().tap(platform::Point{at.x, at.y});
        vestro::FormImpl::pump_messages();
    }

    // A key pressed and released with its character, and what it makes happen.
    void key(std::uint32_t virtual_key, char16_t character = 0)
    {
        display().press_key(virtual_key, character);
        vestro::FormImpl::pump_messages();
    }

private:
    std::unique_ptr<platform::Display> display_;
    vestro::Properties skin_;
};

inline NestedDialogs::NestedDialogs(vestro::Form& owner, DialogScreen& screen,
                                    std::vector<std::u16string> answers)
    : owner_(&owner), screen_(&screen), answers_(std::move(answers)),
      trigger_(owner, u"", log_, vestro::ControlMode::NO_SKIN)
{
    trigger_.set_want_focus(false);
    trigger_.on_timer_do = [this] { answer_current(); };
    trigger_.start_timer(0.001);
}

inline void NestedDialogs::answer_current()
{
    vestro::Form* dialog = vestro::Form::current_form();
    if (!dialog || dialog == owner_ || !platform::is_window_visible(dialog->window()))
        return;
    const auto* caption =
        dynamic_cast<const vestro::ControlButtonBase*>(dialog->find_control(u"btnCaption"));
    captions.push_back(caption ? caption->text() : u"");
    texts.push_back(app_test::dialog_text(*dialog));
    const auto* frame = dynamic_cast<const vestro::ControlFrame*>(dialog->find_control(u"frmText"));
    lines.push_back(frame ? frame->lines() : std::vector<std::u16string>{});
    const vestro::Control* button =
        answers_.empty() ? nullptr : dialog->find_control(answers_.front());
    if (!answers_.empty())
        answers_.erase(answers_.begin());
    if (!button) {
        ++unanswered;
        dialog->close();
        return;
    }
    screen_->tap(*dialog, *button);
}
