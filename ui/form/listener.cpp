#include "ui/form/listener.h"

namespace vestro {

// Gives the name of the Listener slot that receives each event, pairing enumerators and slots as
// the header declares them.
std::u16string_view listener_event_name(ListenerEvent event)
{
    switch (event) {
    case ListenerEvent::on_click:
        return u"on_click_broadcast";
    case ListenerEvent::on_item_click:
        return u"on_item_click_broadcast";
    case ListenerEvent::on_item_context:
        return u"on_item_context_broadcast";
    case ListenerEvent::on_item_edit_end:
        return u"on_item_edit_end_broadcast";
    case ListenerEvent::on_scroll:
        return u"on_scroll_broadcast";
    case ListenerEvent::on_menu_item_click:
        return u"on_menu_item_click_broadcast";
    case ListenerEvent::on_progress_change:
        return u"on_progress_change_broadcast";
    case ListenerEvent::on_press_change:
        return u"on_press_change_broadcast";
    case ListenerEvent::on_text_change:
        return u"on_text_change_broadcast";
    case ListenerEvent::on_header_click:
        return u"on_header_click_broadcast";
    case ListenerEvent::on_header_context:
        return u"on_header_context_broadcast";
    case ListenerEvent::on_change:
        return u"on_change_broadcast";
    case ListenerEvent::on_highlight_change:
        return u"on_highlight_change_broadcast";
    case ListenerEvent::on_focus:
        return u"on_focus_broadcast";
    case ListenerEvent::before_menu_popup:
        return u"before_menu_popup_broadcast";
    }
    // Reached only by a value outside the enumerators, since every one returns inside the switch.
    return u"";
}

} // namespace vestro
