#pragma once

// The dialog in which the user names a pushpin: one edit field holding a
// proposed text, all of it selected so that typing replaces it, and OK and
// Cancel as skin buttons and as the two soft keys. OK is offered only while the
// text is not empty.
//
//   FormNote note(this, main_skin, translate(u"Pushpin"));
//   note.do_modal();
//   if (!note.text().empty()) ...
//
// `text` stays empty unless the dialog was confirmed, so any other way out
// reads as cancelled; but a note open when the program ends (its owner closes
// while neither OK nor Cancel was chosen) keeps the text typed so far, as OK
// would.
//
// UI thread only.

#include "ui/controls/control_button.h"
#include "ui/controls/control_edit.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

#include <string>

class FormNote : public vestro::Form {
public:
    FormNote(vestro::Form* owner, vestro::Properties& skin, const std::u16string& proposed_text);
    ~FormNote() override;

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    void on_text_change_broadcast(vestro::Control& sender) override;

    // The confirmed text, or the text typed so far when the program ended with
    // the note open; empty when the dialog was cancelled or closed otherwise.
    std::u16string text() const;

    const vestro::ControlEdit& edit() const { return edit_; }
    const vestro::ControlButton& ok_button() const { return btn_ok_; }
    const vestro::ControlButton& cancel_button() const { return btn_cancel_; }
    const vestro::MenuMainButton& ok_key() const { return ok_key_; }

private:
    void close_with_result(bool ok);

    std::u16string text_;
    bool answered_ = false;
    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton ok_key_;
    vestro::MenuMainButton cancel_key_;
    vestro::ControlEdit edit_;
    vestro::ControlButton btn_cancel_;
    vestro::ControlButton btn_ok_;
};
