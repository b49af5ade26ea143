/*
 * Runs the About form with AboutControls on it. The close and exit buttons both close the form,
 * and every click is also passed to AboutControls::on_click for the link buttons.
 */
#include "app/forms/form_about.h"

namespace dialogs {

FormAbout::FormAbout(vestro::Form* owner, vestro::Properties& skin, const std::u16string& form_name,
                     const std::u16string& title)
    : Form(owner, skin, form_name), AboutControls(*this, title),
      menu_main_(*this, u"MenuMain", vestro::ControlMode::BY_ID)
{}

FormAbout::~FormAbout() = default;

void FormAbout::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (&sender == &close_button() || &sender == &exit_button())
        close();
    on_click(sender);
}

} // namespace dialogs
