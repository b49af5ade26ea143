#include "app/forms/form_list.h"

FormList::FormList(vestro::Form* owner, vestro::Properties& skin)
    : vestro::Form(owner, skin, u"FormList"),
      menu_main_(*this, u"menuMain", vestro::ControlMode::BY_ID),
      select_key_(*this, u"Select", u":)", 0, u"#smartphone_menu#"),
      close_key_(*this, u"Close", u":)", 1, u"#smartphone_ok#"),
      lst_tracks_(*this, u"lstTracks", vestro::ControlMode::BY_ID)
{}

FormList::~FormList() = default;

void FormList::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Close")
        close();
}
