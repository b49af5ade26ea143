#pragma once

// The dialog in which the user names a pushpin: one edit field holding a
// proposed text, all of it selected so that typing replaces it, and OK and
// Cancel as skin buttons and as the two soft keys. OK is offered only while the
// text is not empty.
//
//   FormNote note(this, main_skin, translate(u"Pushpin"));
//   note.do_modal();
//   if (note.ending() != FormNote::Ending::cancel) ... note.text() ...
//
// The note says how it ended and holds the text it had then; what an ending
// means is the caller's to decide.
//
// UI thread only.

#include "ui/controls/control_button.h"
#include "ui/controls/control_edit.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

#include <optional>
#include <string>

class FormNote : public vestro::Form {
public:
    FormNote(vestro::Form* owner, vestro::Properties& skin, const std::u16string& proposed_text);
    ~FormNote() override;

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    void on_text_change_broadcast(vestro::Control& sender) override;

    // How the note ended: OK, Cancel (also a close of its window while the
    // program goes on), or the program's end while neither was chosen (its owner
    // was closing). Read after `do_modal`.
    enum class Ending { ok, cancel, program_end };
    Ending ending() const;

    // The text the note holds: the one confirmed, or typed so far.
    std::u16string text() const { return edit_.get_text(); }

    const vestro::ControlEdit& edit() const { return edit_; }
    const vestro::ControlButton& ok_button() const { return btn_ok_; }
    const vestro::ControlButton& cancel_button() const { return btn_cancel_; }
    const vestro::MenuMainButton& ok_key() const { return ok_key_; }

private:
    void close_with_result(bool ok);

    std::optional<Ending> answer_;
    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton ok_key_;
    vestro::MenuMainButton cancel_key_;
    vestro::ControlEdit edit_;
    vestro::ControlButton btn_cancel_;
    vestro::ControlButton btn_ok_;
};
