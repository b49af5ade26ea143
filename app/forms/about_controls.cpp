/*
 * Fills the About box's controls and answers its link buttons. The constructor binds each control
 * by id, reads the portal name, and picks and shows a logo. It then hides the logo button on
 * smartphones. A click looks up a page address in the form's language properties and hands it to
 * the browser. A failure reported at once, or later through page_watch_, opens a warning box that
 * names the address.
 */
#include "app/forms/about_controls.h"

#include "app/forms/form_message.h"
#include "base/fundo/string_translator.h"
#include "base/os/shell.h"
#include "platform/device/shell.h"
#include "ui/draw/bitmap.h"
#include "ui/form/form_impl.h"

namespace dialogs {

namespace {

constexpr const char16_t* portal_file = u"%app_path%/portal.txt";
constexpr const char16_t* branding_folder = u"%app_path%/fun/";
constexpr const char16_t* default_portal = u"Ostrel";

// The empty picture counts as loaded: it stands for "no logo wanted", not for a failure.
bool counts_as_loaded(const vestro::Picture& picture)
{
    const vestro::Bitmap* bitmap = picture.get_bitmap();
    return bitmap == nullptr || bitmap->is_loaded();
}

} // namespace

AboutControls::AboutControls(vestro::Form& form, const std::u16string& title)
    : form_(form), frm_product_(form, u"frmProduct", vestro::ControlMode::BY_ID),
      frm_logo_(form, u"frmLOGO", vestro::ControlMode::BY_ID),
      btn_logo_(form, u"btnLOGO", vestro::ControlMode::BY_ID),
      btn_ostrel_(form, u"btnOstrel", vestro::ControlMode::BY_ID),
      btn_close_(form, u"btnClose", vestro::ControlMode::BY_ID),
      btn_exit_(form, u"btnExit", vestro::ControlMode::BY_ID), title_(title),
      page_watch_([this] { tell_page_not_opened(); })
{
    for (vestro::ControlButton* button : {&btn_logo_, &btn_ostrel_, &btn_close_, &btn_exit_})
        button->set_want_focus(false);
    frm_product_.set_text(title_);
    portal_ = read_portal();
    // portal_ must be read before show_logo, which builds the logo keys from it.
    show_logo();
    if (vestro::FormImpl::is_smartphone())
        btn_logo_.set_visible(false);
}

AboutControls::~AboutControls() = default;

void AboutControls::on_click(vestro::Control& sender)
{
    if (&sender == &btn_logo_)
        open_page(portal_ + u"_LOGO_URL");
    else if (&sender == &btn_ostrel_)
        open_page(u"Ostrel_URL");
}

std::u16string AboutControls::read_portal()
{
    return fundo::StringTranslator::from_file(portal_file).translate(u"Portal", default_portal);
}

vestro::Picture AboutControls::load_logo(const std::u16string& key) const
{
    const std::u16string name = form_.properties().translate(key);
    return vestro::Picture::from_file(branding_folder + name, name, false);
}

vestro::Picture AboutControls::choose_logo(const vestro::Picture& small,
                                           const vestro::Picture& medium) const
{
    const vestro::Size room = frm_logo_.size();
    const vestro::Size size = medium.get_size();
    // The medium logo must fit on both sides: a 120 by 80 picture in a 100 by 100 control fails on
    // width, so the small one is returned whether it loaded or not.
    if (counts_as_loaded(medium) && size.x <= room.x && size.y <= room.y)
        return medium;
    return small;
}

void AboutControls::show_logo()
{
    const vestro::Picture logo =
        choose_logo(load_logo(portal_ + u"_LOGO_S"), load_logo(portal_ + u"_LOGO_M"));
    // When the chosen logo did not load, both the picture and its button are hidden.
    if (counts_as_loaded(logo)) {
        frm_logo_.set_picture(logo);
        return;
    }
    frm_logo_.set_visible(false);
    btn_logo_.set_visible(false);
}

void AboutControls::open_page(const std::u16string& key) const
{
    // A page that is no web link is the language file's fault, refused and logged by the shell.
    const std::u16string page = form_.properties().translate(key);
    // Stored before the browser is asked, so that a later callback from the watch, which runs
    // tell_page_not_opened, names this page.
    opened_page_ = page;
    // A failure at once is told here only for web addresses. For any other page, no box is shown.
    if (!os::open_in_browser(page, &page_watch_) && platform::is_web_address(page))
        tell_page_not_opened();
}

// The box names the page, so that the user can open it in a browser of their own.
void AboutControls::tell_page_not_opened() const
{
    const vestro::Properties& skin = form_.properties();
    FormMessage box(&form_, form_.properties(), skin.translate(u"Warning"),
                    skin.translate(u"Page_not_opened") + u"\n" + opened_page_, u"MessageOk");
    box.do_modal();
}

} // namespace dialogs
