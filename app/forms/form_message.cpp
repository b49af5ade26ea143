#include "app/forms/form_message.h"

FormMessage::FormMessage(vestro::Form* owner, vestro::Properties& skin,
                         const std::u16string& caption, const std::u16string& text,
                         const std::u16string& form_name, const std::u16string& ready)
    : Form(owner, skin, form_name), menu_main_(*this, u"MenuMain", vestro::ControlMode::BY_ID),
      caption_(*this, u"btnCaption", vestro::ControlMode::BY_ID),
      text_(*this, u"frmText", vestro::ControlMode::BY_ID)
{
    caption_.set_want_focus(false);
    caption_.set_text(caption);
    text_.set_text(text);
    // The skin lets the text's frame grow with its lines: the box is placed for them.
    update_position();
    make_ready(ready.empty() ? u"btnOk" : ready);
    set_cancel_button(cancel_answer());
}

FormMessage::~FormMessage() = default;

void FormMessage::make_ready(const std::u16string& id)
{
    auto* button = dynamic_cast<vestro::ControlButtonBase*>(find_control(id));
    if (!button)
        return;
    set_default_button(button);
    button->set_want_focus(true);
    // A soft key takes no focus: only the action key shows that it is ready.
    if (button->want_focus())
        button->set_focus();
}

vestro::ControlButtonBase* FormMessage::cancel_answer()
{
    for (const char16_t* id : {u"btnNo", u"btnCancel", u"btnOk"})
        if (auto* button = dynamic_cast<vestro::ControlButtonBase*>(find_control(id)))
            return button;
    return nullptr;
}

void FormMessage::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (&sender == &caption_)
        return;
    result_ = sender.id();
    close();
}

std::u16string FormMessage::do_modal()
{
    Form::do_modal();
    return result_;
}
