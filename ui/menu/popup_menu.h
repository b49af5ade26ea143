#pragma once

// A `MenuItem` tree shown as the platform's popup menu: the form window owns the menu, and the
// chosen entry comes back as its id (and, when asked, its listener). The menu's command numbers
// index a list of the entries' ids, whose place 0 stands for no choice.
//
// UI thread only.

#include "platform/menu/menu.h"
#include "ui/controls/button_action.h"
#include "ui/draw/geometry.h"
#include "ui/menu/menu_item.h"

#include <string>
#include <vector>

namespace vestro {

class Form;
class Listener;

// Shows the root's sub-entries at a point of the form window's client area, placed around it
// by the alignments. Returns the chosen entry's id, empty when nothing was chosen; `listener`
// (when given) receives the chosen entry's listener, null when nothing was chosen. Nothing
// opens over a form that is ending (`Form::is_ending`): nothing is chosen.
std::u16string popup_menu(Form& form, const MenuItem& root, Point point, HAlignment h_alignment,
                          VAlignment v_alignment, Listener** listener = nullptr);
// `popup_menu` aligned left and top.
std::u16string show_popup_menu(Form& form, const MenuItem& root, Point point,
                               Listener** listener = nullptr);

// Appends the entry's sub-entries to the menu: each command entry takes the size of `ids` as
// its command number, its id joins `ids` and its listener `listeners` (when given); entries
// with sub-entries become sub-menus filled alike. A separator follows an entry that asks for
// one, but never the last entry of a list.
void append_menu_entries(const MenuItem& entry, platform::MenuHandle menu,
                         std::vector<std::u16string>& ids, std::vector<Listener*>* listeners);

} // namespace vestro
