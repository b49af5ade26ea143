#pragma once

// The program's message box on the dialogs skin: a caption, a text and whatever answer buttons
// the chosen skin form declares for itself ("MessageOk", "MessageYesNo"). The answer is the id
// of the control whose click closed the box; the caption button never answers.
//
//   FormMessage box(this, dialogs_skin, translate(u"Delete"), text, u"MessageYesNo");
//   if (box.do_modal() == u"btnYes") ...
//
// Escape, and the Smartphone's Back, give the box's "btnNo" or "btnCancel" answer, else its
// "btnOk". An empty answer means the box was closed another way (its window's close); callers
// take it as "no" or as acknowledged.
//
// `ready` names the answer that is ready ("btnOk" when left empty): the action key gives it,
// and on Pocket PC it has the focus, which the skin draws as the ready button. A question whose
// Yes loses data has "btnNo" ready, so that the action key keeps what it asks about.
//
// UI thread only.

#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"

#include <string>

class FormMessage : public vestro::Form {
public:
    FormMessage(vestro::Form* owner, vestro::Properties& skin, const std::u16string& caption,
                const std::u16string& text, const std::u16string& form_name,
                const std::u16string& ready = u"");
    ~FormMessage() override;

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;

    // Runs the box until an answer or a close; the answer's id, empty without one.
    std::u16string do_modal();

    const std::u16string& result() const { return result_; }

private:
    void make_ready(const std::u16string& id);
    // The skin's No or Cancel answer, else its OK; null when it declares none of them.
    vestro::ControlButtonBase* cancel_answer();

    vestro::ControlMenuMain menu_main_;
    vestro::ControlButton caption_;
    vestro::ControlFrame text_;
    std::u16string result_;
};
