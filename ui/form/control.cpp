/*
 * Binds one control to its container: it reads its skin properties, registers with the container
 * and passes its events upward to it. It answers focus, hover, visibility and enabled questions by
 * combining its own flags with the container's state. It looks up skin values by section and id,
 * or by kind alone in BY_KIND mode. It starts and stops timers through the owning form, and
 * reports skin properties it does not support.
 */
#include "ui/form/control.h"

#include "base/os/log.h"
#include "ui/form/container.h"
#include "ui/form/form.h"
#include "ui/skin/properties.h"

#include <cstdint>

namespace vestro {

namespace {

// What a property read with this default gives when the skin does not set it.
constexpr int unset_int = 199901;
constexpr char16_t unset_string[] = u"199901";

} // namespace

// In BY_KIND mode `name` becomes the kind and the id stays empty. Properties are read before
// registration, so the control's skin values are already set when the container takes it in.
Control::Control(Container& container, const std::u16string& name, ControlMode mode)
    : mode_(mode), container_(&container),
      id_(mode == ControlMode::BY_KIND ? std::u16string() : name),
      kind_(mode == ControlMode::BY_KIND ? name : std::u16string())
{
    read_control_properties();
    container.register_control(*this);
}

Control::~Control()
{
    // Leaves the container's list so that walks already running skip this address from now on.
    container_->unregister_control(*this);
}

// --- Events go up to the container -------------------------------------------------------

void Control::on_click_broadcast(Control& sender, const ClickInfo& info)
{
    container_->on_click_broadcast(sender, info);
}
void Control::on_item_click_broadcast(Control& sender, const GridCellEvent& event)
{
    container_->on_item_click_broadcast(sender, event);
}
void Control::on_item_context_broadcast(Control& sender, const GridCellEvent& event)
{
    container_->on_item_context_broadcast(sender, event);
}
void Control::on_item_edit_end_broadcast(Control& sender, const GridCellEvent& event)
{
    container_->on_item_edit_end_broadcast(sender, event);
}
void Control::on_scroll_broadcast(Control& sender)
{
    container_->on_scroll_broadcast(sender);
}
void Control::on_menu_item_click_broadcast(const std::u16string& id)
{
    container_->on_menu_item_click_broadcast(id);
}
void Control::on_progress_change_broadcast(Control& sender, double value)
{
    container_->on_progress_change_broadcast(sender, value);
}
void Control::on_press_change_broadcast(Control& sender)
{
    container_->on_press_change_broadcast(sender);
}
void Control::on_text_change_broadcast(Control& sender)
{
    container_->on_text_change_broadcast(sender);
}
void Control::on_header_click_broadcast(Control& sender, const GridCellEvent& event)
{
    container_->on_header_click_broadcast(sender, event);
}
void Control::on_header_context_broadcast(Control& sender, const GridCellEvent& event)
{
    container_->on_header_context_broadcast(sender, event);
}
void Control::on_change_broadcast(Control& sender)
{
    container_->on_change_broadcast(sender);
}
void Control::on_highlight_change_broadcast(Control& sender)
{
    container_->on_highlight_change_broadcast(sender);
}
void Control::before_menu_popup_broadcast(MenuItem& item)
{
    container_->before_menu_popup_broadcast(item);
}

// --- Virtual operations ------------------------------------------------------------------

void Control::set_zorder(int z_order)
{
    z_order_ = z_order;
    // Re-sorts the container's list so that paint order and hit-test order follow the new value.
    container_->sort_controls();
}

void Control::set_want_focus(bool want)
{
    wants_focus_ = want;
    // A control that stops wanting focus while it holds it passes the focus on along the tab
    // order.
    if (!want_focus() && holds_focus())
        container_->focus_next(true);
}

void Control::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    // The base painting draws only the Focus picture over the control's rectangle, and only while
    // the container reports it focused.
    if (container_->is_focused(this))
        focus_picture_.draw(canvas, position_, size_);
}

bool Control::contains(Point point) const
{
    using wide = std::int64_t;
    // The far edges are summed in 64 bits so that a position near the int limit plus a size cannot
    // overflow; the right and bottom edges are excluded.
    return position_.x <= point.x && point.x < wide(position_.x) + size_.x &&
           position_.y <= point.y && point.y < wide(position_.y) + size_.y;
}

void Control::dispatch_timer(std::uint32_t timer_id)
{
    // Form timers are told apart by id, so this control reacts only to the one it started.
    if (timer_id == timer_id_)
        on_timer();
}

void Control::set_rect(Point position, Size size)
{
    if (position == position_ && size == size_)
        return;
    // The old area is invalidated before the move and the new one after it, so both get repainted;
    // an unchanged rectangle repaints nothing.
    invalidate();
    position_ = position;
    size_ = size;
    invalidate();
}

void Control::load_properties()
{
    read_control_properties();
}

void Control::read_control_properties()
{
    // Controls made without a skin keep their initial values.
    if (mode_ == ControlMode::NO_SKIN)
        return;
    cursor_ = get_cursor_property(u"Cursor", Cursor::none);
    anchor_x_ = parse_anchor_kind(get_string(u"AnchorX", u""));
    anchor_y_ = parse_anchor_kind(get_string(u"AnchorY", u""));
    focus_picture_ = get_picture(u"Focus", Picture());
    tab_order_ = get_int(u"TabOrder", 0);
    design_position_ = get_point(u"Position", Point{0, 0});
    design_size_ = get_point(u"Size", Size{0, 0});
    // These properties are read only to warn when the skin sets them.
    report_unsupported(u"Visible");
    report_unsupported(u"Enabled");
    report_unsupported(u"Gestures");
    z_order_ = get_int(u"ZOrder", 0);
    report_unsupported(u"WantFocus");
}

// --- Focus, visibility, enabled state --------------------------------------------------------

Form* Control::get_form() const
{
    return container_->owner_form();
}

Properties& Control::get_properties() const
{
    return container_->properties();
}

void Control::set_focus()
{
    container_->set_focus_control(this);
    container_->on_focus_broadcast();
}

bool Control::is_focused() const
{
    return container_->is_focused(this);
}

bool Control::holds_focus() const
{
    return container_->focused() == this;
}

bool Control::is_hovered() const
{
    return container_->hovered() == this;
}

bool Control::is_visible() const
{
    return visible_ && container_->visible();
}

bool Control::is_enabled() const
{
    return enabled_ && container_->enabled();
}

void Control::set_visible(bool visible)
{
    const bool before = is_visible();
    visible_ = visible;
    if (before != visible) {
        // The handler gets the effective visibility, so a control inside a hidden container is
        // told false.
        on_visible_changed(visible && container_->visible());
        // The old place must be repainted also when the control has just gone.
        if (Form* form = get_form())
            form->invalidate(position_, size_);
    }
    // After the change, a hidden control that held the focus passes it on. A shown, enabled
    // control that wants focus takes it when the container has no focused control.
    if (!visible_ && holds_focus())
        container_->focus_next(true);
    else if (visible_ && enabled_ && want_focus() && container_->focused() == nullptr)
        container_->set_focus_control(this);
}

void Control::set_enabled(bool enabled)
{
    const bool before = is_enabled();
    enabled_ = enabled;
    const bool after = is_enabled();
    // Only a change in effective state, own flag and container together, notifies the control and
    // repaints it.
    if (before != after) {
        on_enabled_changed(after);
        invalidate();
    }
    if (!enabled_ && holds_focus())
        container_->focus_next(true);
}

void Control::refresh_visible()
{
    // A control hidden by its own flag is not notified when the container's visibility changes.
    if (visible_)
        on_visible_changed(container_->visible());
}

void Control::refresh_enabled()
{
    // A control disabled by its own flag stays disabled whatever the container's state, so it is
    // not notified.
    if (!enabled_)
        return;
    on_enabled_changed(container_->enabled());
    invalidate();
}

void Control::invalidate()
{
    // Hidden controls and containers without a form request no repaint.
    if (!is_visible())
        return;
    if (Form* form = get_form())
        form->invalidate(position_, size_);
}

void Control::set_design_rect(Point position, Size size)
{
    design_position_ = position;
    design_size_ = size;
    // The container is laid out again at its current rectangle, so the anchors place the control
    // from its new design rectangle.
    container_->set_rect(container_->get_position(), container_->get_size());
}

void Control::start_timer(double seconds)
{
    // Any running timer is stopped first, so a control has at most one; with no form the id stays
    // 0.
    stop_timer();
    if (Form* form = get_form())
        timer_id_ = form->start_timer(seconds);
}

void Control::stop_timer()
{
    if (Form* form = get_form())
        form->stop_timer(timer_id_);
    timer_id_ = 0;
}

// --- Skin lookups ------------------------------------------------------------------------------

std::u16string Control::translate(const std::u16string& key) const
{
    return get_properties().translate(key);
}

std::u16string Control::translate_or(const std::u16string& key,
                                     const std::u16string& default_text) const
{
    return get_properties().translate_or(key, default_text);
}

std::u16string Control::lookup_form() const
{
    // BY_KIND controls are looked up under an empty form name and their kind. The others are
    // looked up under the container's section and their id.
    return mode_ == ControlMode::BY_KIND ? std::u16string() : container_->section();
}

const std::u16string& Control::lookup_control() const
{
    return mode_ == ControlMode::BY_KIND ? kind_ : id_;
}

Color Control::get_color(const std::u16string& property, const Color& default_color) const
{
    return get_properties().get_color(lookup_form(), lookup_control(), property, default_color);
}

std::u16string Control::get_string(const std::u16string& property,
                                   const std::u16string& default_text) const
{
    return get_properties().get_string(lookup_form(), lookup_control(), property, default_text);
}

int Control::get_scaled_int(const std::u16string& property, int default_value) const
{
    return get_properties().get_scaled_int(lookup_form(), lookup_control(), property,
                                           default_value);
}

int Control::get_int(const std::u16string& property, int default_value) const
{
    return get_properties().get_int(lookup_form(), lookup_control(), property, default_value);
}

Point Control::get_point(const std::u16string& property, Point default_point) const
{
    return get_properties().get_point(lookup_form(), lookup_control(), property, default_point);
}

Cursor Control::get_cursor_property(const std::u16string& property, Cursor default_cursor) const
{
    return get_properties().get_cursor(lookup_form(), lookup_control(), property, default_cursor);
}

Picture Control::get_picture(const std::u16string& property, const Picture& default_picture) const
{
    return get_properties().get_picture(lookup_form(), lookup_control(), property, default_picture);
}

Font Control::get_font(const std::u16string& property, const Font& default_font) const
{
    return get_properties().get_font(lookup_form(), lookup_control(), property, default_font);
}

// --- The "Unsupported" notice --------------------------------------------------------------

void Control::report_unsupported(const std::u16string& property) const
{
    // The sentinel default comes back only when the skin leaves the property unset, so any other
    // value means the skin sets it.
    if (get_int(property, unset_int) != unset_int)
        show_unsupported(property, u"Count Property {");
}

void Control::report_unsupported_string(const std::u16string& property) const
{
    if (get_string(property, unset_string) != unset_string)
        show_unsupported(property, u"String Property {");
}

void Control::show_unsupported(const std::u16string& property, const char16_t* what) const
{
    // The notice names the section, the control id and the property, and goes both to the log and
    // to a message box over the form.
    const std::u16string text = u"Form {" + container_->section() + u"}\n" + u"Control {" + id_ +
                                u"}\n" + what + property + u"}\n";
    os::log() << u"Unsupported: " << text;
    Form::message_box(get_form(), u"Unsupported", text);
}

} // namespace vestro
