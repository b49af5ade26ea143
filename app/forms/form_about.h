#pragma once

// The About box: the product's title, the portal's logo and the two links (see
// AboutControls), closed by its Close or Ok button.
//
//   dialogs::FormAbout about(this, dialogs_skin, u"FormAbout", title);
//   about.do_modal();
//
// UI thread only.

#include "app/forms/about_controls.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"

#include <string>

namespace dialogs {

class FormAbout : public vestro::Form, public AboutControls {
public:
    FormAbout(vestro::Form* owner, vestro::Properties& skin, const std::u16string& form_name,
              const std::u16string& title);
    ~FormAbout() override;

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;

private:
    vestro::ControlMenuMain menu_main_;
};

} // namespace dialogs
