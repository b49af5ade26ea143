/*
 * Implements the panel. The constructor builds the embedded container over the given properties,
 * or the parent container's when none are given, naming the section from "FormTemplate". It then
 * loads the background and sets the rectangle, and creates the child controls only after that.
 * Nearly every input, focus and state override passes straight to the embedded container. Controls
 * above the panel deal with a single control, while the children get the events.
 */
#include "ui/controls/control_panel.h"

#include <algorithm>

namespace vestro {

ControlPanel::ControlPanel(Container& container, const std::u16string& name, ControlMode mode,
                           Properties* properties)
    : Control(container, name, mode),
      panel_container_(container.owner_form(), properties ? *properties : container.properties(),
                       get_string(u"FormTemplate", u""), ControlMode::BY_ID, this)
{
    // The container's section is fixed in the initializer, so the background can already read the
    // template's picture here.
    load_background();
    set_rect(position(), size());
    panel_container_.create_controls();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::load_properties()
{
    Control::load_properties();
    // The section is set before the reload so that the children are rebuilt from the new template,
    // and the background is read after both so that it sees that new section.
    panel_container_.set_section(get_string(u"FormTemplate", u""));
    panel_container_.reload();
    load_background();
}

// A template's own background wins over the one the panel's entry names.
void ControlPanel::load_background()
{
    // With an empty section the panel keeps its own entry's picture, or an empty Picture if it
    // names none.
    background_ = get_picture(u"Background", Picture());
    if (!panel_container_.section().empty())
        background_ = panel_container_.get_picture(u"Background", background_);
}

// --- Focus, visibility, enabled state ------------------------------------------------------

void ControlPanel::on_focus_broadcast()
{
    set_focus();
}

bool ControlPanel::on_form_activate()
{
    Control* focused = panel_container_.focused();
    // No focused child means the activation is not handled.
    return focused && focused->on_form_activate();
}

void ControlPanel::on_focus_gained()
{
    redraw();
    panel_container_.set_active(true);
}

void ControlPanel::on_focus_lost()
{
    panel_container_.set_active(false);
    redraw();
}

void ControlPanel::on_visible_changed(bool visible)
{
    panel_container_.set_visible(visible);
}

void ControlPanel::on_enabled_changed(bool enabled)
{
    panel_container_.set_enabled(enabled);
}

int ControlPanel::get_gestures(Point point) const
{
    return panel_container_.get_gestures_at(point);
}

// --- Painting and layout -------------------------------------------------------------------

void ControlPanel::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    background_.draw(canvas, position(), size());
    panel_container_.paint(canvas, clip_position, clip_size);
    Control::paint(canvas, clip_position, clip_size);
}

bool ControlPanel::contains(Point point) const
{
    // A child's area counts even where the background is transparent.
    if (panel_container_.any_control_contains(point))
        return true;
    // Outside every child, a point must lie in the panel's own rectangle and on a pixel of the
    // background that is not transparent.
    return Control::contains(point) && !background_.is_transparent_at(point, position(), size());
}

void ControlPanel::set_rect(Point position, Size size)
{
    Control::set_rect(position, size);
    panel_container_.set_rect(position, size);
}

void ControlPanel::place(Point position, Size size)
{
    // This calls the base set_rect rather than the panel's own, which would also call the
    // container's set_rect and so lay out the children by their anchors.
    Control::set_rect(position, size);
    panel_container_.place(position, size);
}

Size ControlPanel::get_skin_size() const
{
    const Size skin = Control::get_skin_size();
    const Size needed = panel_container_.get_needed_size();
    // For example, a skin size of 100x40 and a needed size of 80x60 give 100x60.
    return Size{std::max(skin.x, needed.x), std::max(skin.y, needed.y)};
}

// --- Input goes down to the children -------------------------------------------------------

void ControlPanel::on_pointer_move(Point point)
{
    panel_container_.on_pointer_move(point);
}
void ControlPanel::on_pointer_leave(Control*)
{
    panel_container_.on_pointer_leave();
}
void ControlPanel::on_pointer_down(Point point, bool double_tap)
{
    panel_container_.on_pointer_down(point, double_tap);
}
void ControlPanel::on_pointer_up(Point point, bool double_tap)
{
    panel_container_.on_pointer_up(point, double_tap);
}
void ControlPanel::on_hold_down(Point point, bool double_tap)
{
    panel_container_.on_hold_down(point, double_tap);
}
void ControlPanel::on_hold_up(Point point, bool double_tap)
{
    panel_container_.on_hold_up(point, double_tap);
}
void ControlPanel::on_alt_pointer_down(Point point, bool double_tap)
{
    panel_container_.on_alt_pointer_down(point, double_tap);
}
void ControlPanel::on_alt_pointer_up(Point point, bool double_tap)
{
    panel_container_.on_alt_pointer_up(point, double_tap);
}
void ControlPanel::on_scroll_wheel(Point point, int lines)
{
    panel_container_.on_scroll_wheel(point, lines);
}
bool ControlPanel::on_text(const std::u16string& text)
{
    return panel_container_.on_text(text);
}
bool ControlPanel::on_key_down(KeyCode key)
{
    return panel_container_.on_key_down(key);
}
bool ControlPanel::on_key_up(KeyCode key)
{
    return panel_container_.on_key_up(key);
}

void ControlPanel::dispatch_timer(std::uint32_t timer_id)
{
    // The base control handles its own timers first, then the same id goes to the children.
    Control::dispatch_timer(timer_id);
    panel_container_.on_timer(timer_id);
}

} // namespace vestro
