#include "app/forms/form_note.h"

FormNote::FormNote(vestro::Form* owner, vestro::Properties& skin,
                   const std::u16string& proposed_text)
    : Form(owner, skin, u"FormNote"), menu_main_(*this, u"menuMain", vestro::ControlMode::BY_ID),
      ok_key_(*this, u"Ok", u":)", 1, u"#smartphone_ok#"),
      cancel_key_(*this, u"Cancel", u":)", 0, u"#smartphone_menu#"),
      edit_(*this, u"edtNote", vestro::ControlMode::BY_ID),
      btn_cancel_(*this, u"btnCancel", vestro::ControlMode::BY_ID),
      btn_ok_(*this, u"btnOk", vestro::ControlMode::BY_ID)
{
    btn_ok_.set_want_focus(false);
    btn_cancel_.set_want_focus(false);
    // On a keyboard Enter confirms (while OK is enabled) and Escape cancels.
    set_default_button(&btn_ok_);
    set_cancel_button(&btn_cancel_);
    edit_.set_text(proposed_text);
    edit_.set_selection(0, static_cast<int>(proposed_text.size()));
}

FormNote::~FormNote() = default;

void FormNote::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (&sender == &btn_ok_)
        close_with_result(true);
    else if (&sender == &btn_cancel_)
        close_with_result(false);
}

void FormNote::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Ok")
        close_with_result(true);
    else if (id == u"Cancel")
        close_with_result(false);
}

void FormNote::on_text_change_broadcast(vestro::Control& sender)
{
    if (&sender != &edit_)
        return;
    const bool filled = !edit_.get_text().empty();
    btn_ok_.set_enabled(filled);
    ok_key_.set_visible(filled);
}

// The program ends by closing every form, the note first, before the owner's own close: by the
// time the note's loop returns, its owner is closing too.
FormNote::Ending FormNote::ending() const
{
    if (answer_)
        return *answer_;
    return owner() != nullptr && owner()->is_ending() ? Ending::program_end : Ending::cancel;
}

void FormNote::close_with_result(bool ok)
{
    answer_ = ok ? Ending::ok : Ending::cancel;
    close();
}
