#pragma once

// The one event interface of the framework. Controls, containers and forms all implement it; an
// event travels upward: a control raises it through its own slot, whose default hands it to the
// control's container, whose default hands it to its parent listener (the panel that embeds
// it), up to the form, which overrides the events it handles. A listener that is none of these
// (a menu entry's listener, a test) ignores every event it does not override.

#include <array>
#include <string>
#include <string_view>

namespace vestro {

class Control;
class MenuItem;
struct ClickInfo;
struct GridCellEvent;

// The events by name, in the order of the slots below.
enum class ListenerEvent {
    on_click,
    on_item_click,
    on_item_context,
    on_item_edit_end,
    on_scroll,
    on_menu_item_click,
    on_progress_change,
    on_press_change,
    on_text_change,
    on_header_click,
    on_header_context,
    on_change,
    on_highlight_change,
    on_focus,
    before_menu_popup,
};

inline constexpr std::array<ListenerEvent, 15> all_listener_events = {
    ListenerEvent::on_click,
    ListenerEvent::on_item_click,
    ListenerEvent::on_item_context,
    ListenerEvent::on_item_edit_end,
    ListenerEvent::on_scroll,
    ListenerEvent::on_menu_item_click,
    ListenerEvent::on_progress_change,
    ListenerEvent::on_press_change,
    ListenerEvent::on_text_change,
    ListenerEvent::on_header_click,
    ListenerEvent::on_header_context,
    ListenerEvent::on_change,
    ListenerEvent::on_highlight_change,
    ListenerEvent::on_focus,
    ListenerEvent::before_menu_popup,
};

// The slot's name: "on_click_broadcast", ... "before_menu_popup_broadcast".
std::u16string_view listener_event_name(ListenerEvent event);

class Listener {
public:
    virtual void on_click_broadcast(Control& sender, const ClickInfo& info) {}
    virtual void on_item_click_broadcast(Control& sender, const GridCellEvent& event) {}
    virtual void on_item_context_broadcast(Control& sender, const GridCellEvent& event) {}
    virtual void on_item_edit_end_broadcast(Control& sender, const GridCellEvent& event) {}
    virtual void on_scroll_broadcast(Control& sender) {}
    // The id of the chosen menu entry, or "#ScreenResolution#" after the display settings
    // changed.
    virtual void on_menu_item_click_broadcast(const std::u16string& id) {}
    virtual void on_progress_change_broadcast(Control& sender, double value) {}
    virtual void on_press_change_broadcast(Control& sender) {}
    virtual void on_text_change_broadcast(Control& sender) {}
    virtual void on_header_click_broadcast(Control& sender, const GridCellEvent& event) {}
    virtual void on_header_context_broadcast(Control& sender, const GridCellEvent& event) {}
    virtual void on_change_broadcast(Control& sender) {}
    virtual void on_highlight_change_broadcast(Control& sender) {}
    virtual void on_focus_broadcast() {}
    // The entry is about to be shown; its listener may fill its sub-entries.
    virtual void before_menu_popup_broadcast(MenuItem& item) {}

protected:
    Listener() = default;
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
    ~Listener() = default;
};

} // namespace vestro
