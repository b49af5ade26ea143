#pragma once

// The controls of the About box and what they do: the product's title, the logo of the portal
// named by "%app_path%/portal.txt" (key "Portal", "Ostrel" when the file or key is missing)
// with a button to the portal's page, and a button to the maker's page.
//
// The portal's language keys give the logo picture names (<portal>_LOGO_S, <portal>_LOGO_M,
// looked up under "%app_path%/fun" at scale 1) and its page (<portal>_LOGO_URL); "Ostrel_URL"
// gives the maker's page. The medium logo is shown when it fits the logo control, else the
// small one; a logo that does not load hides the logo and its button. Pages open in the
// desktop's browser, web links only; a page that no program opens (no opener, or an opener
// that soon ends with a failure) is told in a box of the form's skin, which names its address.
//
// UI thread only.

#include "base/os/opener_watch.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_picture.h"
#include "ui/draw/picture.h"
#include "ui/form/form.h"

#include <string>

namespace dialogs {

class AboutControls {
public:
    AboutControls(vestro::Form& form, const std::u16string& title);
    virtual ~AboutControls();

    // Opens the page of the clicked link button; other senders do nothing.
    void on_click(vestro::Control& sender);

    const std::u16string& portal() const { return portal_; }
    const vestro::Control& logo_button() const { return btn_logo_; }
    const vestro::Control& close_button() const { return btn_close_; }
    const vestro::Control& exit_button() const { return btn_exit_; }
    const vestro::ControlPicture& logo() const { return frm_logo_; }

private:
    // The "Portal" text of "%app_path%/portal.txt", "Ostrel" without one.
    static std::u16string read_portal();
    // The picture named by the translation of `key`, from the branding folder.
    vestro::Picture load_logo(const std::u16string& key) const;
    // The medium logo when it loaded and fits the logo control, else the small one.
    vestro::Picture choose_logo(const vestro::Picture& small, const vestro::Picture& medium) const;
    void show_logo();
    void open_page(const std::u16string& key) const;
    void tell_page_not_opened() const;

    vestro::Form& form_;
    vestro::ControlFrame frm_product_;
    vestro::ControlPicture frm_logo_;
    vestro::ControlButton btn_logo_;
    vestro::ControlButton btn_ostrel_;
    vestro::ControlButton btn_close_;
    vestro::ControlButton btn_exit_;
    std::u16string title_;
    std::u16string portal_;
    // The page last handed to the browser, which the watch tells of when it fails.
    mutable std::u16string opened_page_;
    os::OpenerWatch page_watch_;
};

} // namespace dialogs
