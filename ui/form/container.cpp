/*
 * Holds the controls of one skin section in z order. It lays them out, paints them and routes
 * pointer, key, text and timer events to them, and passes every broadcast on to the parent
 * listener. Controls register themselves, and each registration gets a fresh serial number; loops
 * over the controls walk a snapshot of (control, serial) pairs, so callbacks may unregister or
 * re-register controls without breaking the walk. The focused, captured and hovered controls and
 * the pressed flags are shared state that unregister_control clears. Controls made from the skin's
 * auto-control list are owned here and are deleted on reload and on destruction.
 */
#include "ui/form/container.h"

#include "base/fatal/gluck.h"
#include "ui/form/control.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/form/show_cursor.h"
#include "ui/skin/properties.h"

#include <algorithm>
#include <cstdint>

namespace vestro {

namespace {

using PointerOperation = void (Control::*)(Point, bool);

// The Control operations that each pointer kind reaches.
constexpr std::array<PointerOperation, 3> down_operations = {
    &Control::on_pointer_down, &Control::on_alt_pointer_down, &Control::on_hold_down};
// Indexed by the same pointer kind as down_operations, so each down has its matching up.
constexpr std::array<PointerOperation, 3> up_operations = {
    &Control::on_pointer_up, &Control::on_alt_pointer_up, &Control::on_hold_up};

struct AxisPlace {
    int position;
    int size;
};

// One axis of the anchor layout: container position P and size S, designed container size D,
// the control's designed position p and size s. Divisions truncate toward zero. A skin may give
// any int, so the sums and products are taken in 64 bits and saturate to int.
AxisPlace place_on_axis(AnchorKind anchor, int P, int S, int D, int p, int s)
{
    using wide = std::int64_t;
    // Every result passes through saturate_to_int, so a value beyond the int range ends at the int
    // limit.
    const auto place = [](wide position, wide size) {
        return AxisPlace{saturate_to_int(position), saturate_to_int(size)};
    };
    switch (anchor) {
    case AnchorKind::BOTH_SIDE:
        // Example with P 0, S 300, D 200, p 10 and s 50: BOTH_SIDE places the control at 10 with
        // size 150, the 100 extra pixels going to the size.
        return place(wide(P) + p, wide(s) + S - D);
    case AnchorKind::MAX_SIDE:
        // With the same numbers: 0 + 300 + 10 - 200 = 110, size 50.
        return place(wide(P) + S + p - D, s);
    case AnchorKind::RATIO: {
        // A design size of 0 would divide by zero, so RATIO and CENTER then place as MIN_SIDE
        // does.
        if (D == 0)
            return place(wide(P) + p, s);
        // The start and end are each scaled and the size is their difference, so ratio controls
        // that meet in the design still meet. Example: start is 300 x 10 / 200 = 15, end is 300 x
        // 60 / 200 = 90, so the size is 75.
        const wide start = wide(S) * p / D;
        return place(P + start, wide(S) * saturate_to_int(wide(p) + s) / D - start);
    }
    case AnchorKind::CENTER:
        if (D == 0)
            return place(wide(P) + p, s);
        // The design centre p + s/2 is scaled, then half the fixed size is taken off. Example: 300
        // x 35 / 200 = 52, so the position is 52 - 25 = 27 and the size stays 50.
        return place(wide(S) * (wide(p) + s / 2) / D + P - s / 2, s);
    case AnchorKind::MIN_SIDE:
        break;
    }
    // MIN_SIDE, and any value outside the enumeration, keep the designed offset and size.
    return place(wide(P) + p, s);
}

// The rectangle (p, s) and the clip rectangle share a pixel; the far edges in 64 bits.
bool overlaps(Point p, Size s, Point clip_position, Size clip_size)
{
    using wide = std::int64_t;
    // Touching edges do not count: a control that ends exactly at the clip's left edge is not
    // painted.
    return p.x < wide(clip_position.x) + clip_size.x && p.y < wide(clip_position.y) + clip_size.y &&
           wide(p.x) + s.x > clip_position.x && wide(p.y) + s.y > clip_position.y;
}

// The designed size D widened by what a stretching control needs beyond its design, saturated.
int grown(int D, int skin_size, int design_size)
{
    // Example: D 200 and a control designed 50 wide whose skin wants 80 gives 230.
    return saturate_to_int(std::int64_t(D) + skin_size - design_size);
}

} // namespace

// In BY_KIND mode the name is a kind and the section stays empty, so no design size and no auto
// controls are read; otherwise the name is the section.
Container::Container(Form* owner_form, Properties& properties, const std::u16string& name,
                     ControlMode mode, Listener* parent_listener)
    : mode_(mode), properties_(&properties),
      section_(mode == ControlMode::BY_KIND ? std::u16string() : name),
      kind_(mode == ControlMode::BY_KIND ? name : std::u16string()),
      parent_listener_(parent_listener), owner_form_(owner_form)
{
    read_design_size();
    // The container keeps its designed size until set_rect gives it another.
    size_ = design_size_;
}

Container::~Container()
{
    // Set before the owned controls are deleted, so it already reads true while they are
    // destroyed.
    destroying_ = true;
    delete_owned();
}

// --- Events go on to the parent listener ------------------------------------------------------

void Container::on_click_broadcast(Control& sender, const ClickInfo& info)
{
    // Each broadcast goes on unchanged when there is a parent listener and is dropped otherwise.
    if (parent_listener_)
        parent_listener_->on_click_broadcast(sender, info);
}
void Container::on_item_click_broadcast(Control& sender, const GridCellEvent& event)
{
    if (parent_listener_)
        parent_listener_->on_item_click_broadcast(sender, event);
}
void Container::on_item_context_broadcast(Control& sender, const GridCellEvent& event)
{
    if (parent_listener_)
        parent_listener_->on_item_context_broadcast(sender, event);
}
void Container::on_item_edit_end_broadcast(Control& sender, const GridCellEvent& event)
{
    if (parent_listener_)
        parent_listener_->on_item_edit_end_broadcast(sender, event);
}
void Container::on_scroll_broadcast(Control& sender)
{
    if (parent_listener_)
        parent_listener_->on_scroll_broadcast(sender);
}
void Container::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (parent_listener_)
        parent_listener_->on_menu_item_click_broadcast(id);
}
void Container::on_progress_change_broadcast(Control& sender, double value)
{
    if (parent_listener_)
        parent_listener_->on_progress_change_broadcast(sender, value);
}
void Container::on_press_change_broadcast(Control& sender)
{
    if (parent_listener_)
        parent_listener_->on_press_change_broadcast(sender);
}
void Container::on_text_change_broadcast(Control& sender)
{
    if (parent_listener_)
        parent_listener_->on_text_change_broadcast(sender);
}
void Container::on_header_click_broadcast(Control& sender, const GridCellEvent& event)
{
    if (parent_listener_)
        parent_listener_->on_header_click_broadcast(sender, event);
}
void Container::on_header_context_broadcast(Control& sender, const GridCellEvent& event)
{
    if (parent_listener_)
        parent_listener_->on_header_context_broadcast(sender, event);
}
void Container::on_change_broadcast(Control& sender)
{
    if (parent_listener_)
        parent_listener_->on_change_broadcast(sender);
}
void Container::on_highlight_change_broadcast(Control& sender)
{
    if (parent_listener_)
        parent_listener_->on_highlight_change_broadcast(sender);
}
void Container::on_focus_broadcast()
{
    if (parent_listener_)
        parent_listener_->on_focus_broadcast();
}
void Container::before_menu_popup_broadcast(MenuItem& item)
{
    if (parent_listener_)
        parent_listener_->before_menu_popup_broadcast(item);
}

// --- Focus and activation --------------------------------------------------------------------

void Container::set_focus_control(Control* control)
{
    // Setting the current control again sends nothing.
    if (control == focused_)
        return;
    Control* old = focused_;
    // The new control is always recorded, but focus lost and gained are sent only while active, so
    // an inactive container moves focus silently.
    if (active_ && old)
        old->on_focus_lost();
    focused_ = control;
    if (active_ && control && control == focused_)
        control->on_focus_gained();
}

bool Container::is_focused(const Control* control) const
{
    return active_ && control == focused_;
}

void Container::set_active(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        // With no focused control, activation picks the first candidate in tab order.
        if (!focused_)
            focus_next(true);
        if (focused_)
            focused_->on_focus_gained();
    } else if (focused_) {
        // Deactivation keeps focused_, so the same control gets focus back on the next activation.
        focused_->on_focus_lost();
    }
}

bool Container::focus_next(bool forward)
{
    // Candidates want focus and are visible and enabled; the stable sort keeps z order among equal
    // tab orders.
    std::vector<Control*> candidates;
    for (Control* c : controls_)
        if (c->want_focus() && c->is_visible() && c->is_enabled())
            candidates.push_back(c);
    std::stable_sort(candidates.begin(), candidates.end(), [](const Control* a, const Control* b) {
        return a->tab_order() < b->tab_order();
    });
    // With no candidate, the focus is cleared and no move is reported.
    if (candidates.empty()) {
        set_focus_control(nullptr);
        return false;
    }
    const auto found = std::find(candidates.begin(), candidates.end(), focused_);
    Control* next;
    bool moved = true;
    // Returns false when the step wraps: forward from the last candidate goes to the first, and
    // backward from the first goes to the last. A focused control that is not a candidate starts
    // at the first (forward) or the last (backward), which counts as a move. on_key_down passes
    // this result on, so a wrapping Tab reports the key unhandled even though focus has moved.
    if (forward) {
        if (found == candidates.end()) {
            next = candidates.front();
        } else if (found + 1 == candidates.end()) {
            next = candidates.front();
            moved = false;
        } else {
            next = *(found + 1);
        }
    } else {
        if (found == candidates.begin()) {
            next = candidates.back();
            moved = false;
        } else if (found == candidates.end()) {
            next = candidates.back();
        } else {
            next = *(found - 1);
        }
    }
    set_focus_control(next);
    return moved;
}

// --- Painting and layout -----------------------------------------------------------------------

void Container::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    // Only visible controls that share a pixel with the clip are painted, lowest z order first, so
    // higher ones paint over them.
    for_each_control([&](Control& c) {
        if (c.is_visible() && overlaps(c.position(), c.size(), clip_position, clip_size))
            c.paint(canvas, clip_position, clip_size);
    });
}

void Container::set_rect(Point position, Size size)
{
    position_ = position;
    size_ = size;
    // Controls are placed from the top of the z order down, skipping any that a placement
    // unregistered or re-registered.
    const auto controls = snapshot();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (still_registered(*it))
            place_control(*it->first);
}

void Container::place_control(Control& control)
{
    // Placement always starts from the control's design rectangle and the container's design size,
    // so repeated resizes do not add up rounding.
    const Point p = control.design_position();
    const Size s = control.design_size();
    const AxisPlace x =
        place_on_axis(control.anchor_x(), position_.x, size_.x, design_size_.x, p.x, s.x);
    const AxisPlace y =
        place_on_axis(control.anchor_y(), position_.y, size_.y, design_size_.y, p.y, s.y);
    control.set_rect(Point{x.position, y.position}, Size{x.size, y.size});
}

void Container::read_design_size()
{
    // Without a skin or a section, the design size is left unchanged.
    if (mode_ == ControlMode::NO_SKIN || section_.empty())
        return;
    design_size_ = properties_->get_form_point(section_, u"Size", Size{0, 0});
    // On a smartphone, "SizeNoButtons" replaces "Size" when present, with "Size" as its default.
    if (FormImpl::is_smartphone())
        design_size_ = properties_->get_form_point(section_, u"SizeNoButtons", design_size_);
}

Size Container::get_needed_size() const
{
    Size needed = design_size_;
    // Only BOTH_SIDE axes raise the need, since only they stretch with the container; the result
    // is never negative.
    for (const Control* c : controls_) {
        const Size skin = c->get_skin_size();
        const Size design = c->design_size();
        if (c->anchor_x() == AnchorKind::BOTH_SIDE)
            needed.x = std::max(needed.x, grown(design_size_.x, skin.x, design.x));
        if (c->anchor_y() == AnchorKind::BOTH_SIDE)
            needed.y = std::max(needed.y, grown(design_size_.y, skin.y, design.y));
    }
    return Size{std::max(needed.x, 0), std::max(needed.y, 0)};
}

void Container::reload()
{
    // The order matters: the owned controls go first, the design size is read again before new
    // controls are created, properties are loaded once all controls exist, and the list is sorted
    // again because registration used each control's z order at that time.
    delete_owned();
    read_design_size();
    create_controls();
    for_each_control([](Control& c) { c.load_properties(); });
    sort_controls();
}

void Container::create_controls()
{
    if (mode_ == ControlMode::NO_SKIN || section_.empty())
        return;
    const int count = properties_->get_auto_control_count(section_);
    for (int i = 0; i < count; ++i) {
        const auto [id, class_name] = properties_->get_auto_control(section_, i);
        // An unknown class gives null and is skipped; created controls never take focus and are
        // owned here.
        std::unique_ptr<Control> control =
            create_auto_control(class_name, *this, id, ControlMode::BY_ID);
        if (!control)
            continue;
        control->set_want_focus(false);
        owned_.push_back(std::move(control));
    }
}

void Container::delete_owned()
{
    while (!owned_.empty()) {
        // Each control leaves owned_ before it is deleted, last created first, so owned_ never
        // holds a control that is being destroyed.
        std::unique_ptr<Control> last = std::move(owned_.back());
        owned_.pop_back();
        last.reset();
    }
}

Picture Container::get_picture(const std::u16string& property, const Picture& default_picture) const
{
    // Reads from this container's section, which is empty in BY_KIND mode.
    return properties_->get_form_picture(section_, property, default_picture);
}

// --- Registration ------------------------------------------------------------------------------

void Container::register_control(Control& control)
{
    // A second control with a non-empty id that is already present is fatal (Gluck); empty ids may
    // repeat.
    if (!control.id().empty() && find_control(control.id()) != nullptr)
        Gluck(u"Container::register_control",
              u"control with id {" + control.id() + u"} already exists in container");
    // Inserted before the first control of equal or higher z order, so among equal z orders the
    // newest lies lowest and is hit last. Example: with z orders 1, 2, 2, 3, a new 2 goes in at
    // index 1.
    const auto at = std::find_if(controls_.begin(), controls_.end(), [&](const Control* c) {
        return c->z_order() >= control.z_order();
    });
    controls_.insert(at, &control);
    // The serial is new on every registration, so a control unregistered and registered again at
    // the same address no longer matches older snapshots.
    registrations_[&control] = next_registration_++;
    // The control is placed at once against the container's current rectangle.
    place_control(control);
}

void Container::unregister_control(Control& control)
{
    // Every reference the container keeps to the control is dropped, and a capture ends with all
    // pressed flags cleared.
    if (focused_ == &control)
        focused_ = nullptr;
    if (captured_ == &control) {
        captured_ = nullptr;
        pressed_ = {};
    }
    if (hovered_ == &control)
        hovered_ = nullptr;
    if (control.timer_id() != 0)
        control.stop_timer();
    std::erase(controls_, &control);
    registrations_.erase(&control);
    // The form is not told while it is itself being destroyed.
    if (owner_form_ != nullptr && !owner_form_->destroying())
        owner_form_->forget_control(control);
}

Control* Container::find_control(const std::u16string& id) const
{
    // Returns the first control in z order with that id; an empty id finds the first control that
    // has none.
    for (Control* c : controls_)
        if (c->id() == id)
            return c;
    return nullptr;
}

void Container::sort_controls()
{
    std::stable_sort(controls_.begin(), controls_.end(), [](const Control* a, const Control* b) {
        return a->z_order() < b->z_order();
    });
}

bool Container::is_registered(const Control* control) const
{
    return registrations_.count(control) != 0;
}

std::vector<std::pair<Control*, std::uint64_t>> Container::snapshot() const
{
    std::vector<std::pair<Control*, std::uint64_t>> copy;
    copy.reserve(controls_.size());
    for (Control* c : controls_)
        copy.emplace_back(c, registrations_.at(c));
    return copy;
}

bool Container::still_registered(const std::pair<Control*, std::uint64_t>& entry) const
{
    const auto it = registrations_.find(entry.first);
    // False when the control was unregistered since the snapshot, or was registered again with a
    // new serial.
    return it != registrations_.end() && it->second == entry.second;
}

void Container::for_each_control(const std::function<void(Control&)>& visit)
{
    // Controls registered during the walk are not visited; those removed or re-registered are
    // skipped.
    for (const auto& entry : snapshot())
        if (still_registered(entry))
            visit(*entry.first);
}

// --- Pointer routing ---------------------------------------------------------------------------

Control* Container::hit_control(Point point) const
{
    // Searches topmost first. A disabled control is still hit, so it hides the enabled controls
    // below it.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->is_visible() && (*it)->contains(point))
            return *it;
    return nullptr;
}

void Container::pointer_down(PointerKind kind, Point point, bool double_tap)
{
    last_point_ = point;
    // With a capture in place the press goes to the captured control, whatever lies under the
    // point. Otherwise only an enabled hit is hovered, captured and, when it wants focus, focused;
    // is_registered is checked again because the hover callbacks may unregister it. A disabled hit
    // clears the hover, and no hit leaves the hover as it was and captures nothing.
    if (!captured_) {
        Control* hit = hit_control(point);
        if (hit && hit->is_enabled()) {
            set_hovered(hit);
            if (is_registered(hit)) {
                captured_ = hit;
                if (hit->want_focus())
                    set_focus_control(hit);
            }
        } else if (hit) {
            set_hovered(nullptr);
        }
    }
    if (Control* target = captured_) {
        // kind indexes both pressed_ and down_operations.
        pressed_[kind] = true;
        (target->*down_operations[kind])(point, double_tap);
    }
}

void Container::pointer_up(PointerKind kind, Point point, bool double_tap)
{
    last_point_ = point;
    Control* target = captured_;
    if (!target)
        return;
    pressed_[kind] = false;
    (target->*up_operations[kind])(point, double_tap);
    // The capture ends only when no kind is still pressed and the up handler did not change it.
    // Example: primary down, alternate down, then primary up keeps the capture until alternate up.
    if (captured_ == target && !pressed_[0] && !pressed_[1] && !pressed_[2])
        captured_ = nullptr;
}

bool Container::set_hovered(Control* control)
{
    Control* previous = hovered_;
    // Leave is sent before enter; the check on hovered_ skips the enter when the leave handler
    // changed the hover.
    if (control != previous) {
        hovered_ = control;
        if (previous)
            previous->on_pointer_leave(control);
        if (control && hovered_ == control)
            control->on_pointer_enter();
    }
    // The cursor is set on every call, even when the hover did not change.
    show_cursor(hovered_ ? hovered_->get_cursor() : Cursor::none);
    // True only when a new, non-null control became hovered.
    return control != previous && control != nullptr;
}

void Container::on_pointer_move(Point point)
{
    last_point_ = point;
    // While a control is captured it gets every move, and the hover is not updated.
    if (captured_) {
        captured_->on_pointer_move(point);
        return;
    }
    Control* hit = hit_control(point);
    if (hit && hit->is_enabled()) {
        set_hovered(hit);
        if (is_registered(hit))
            hit->on_pointer_move(point);
    } else {
        set_hovered(nullptr);
    }
}

void Container::on_pointer_leave()
{
    // A captured control stays hovered when the pointer leaves.
    if (!captured_)
        set_hovered(nullptr);
}

void Container::on_pointer_down(Point point, bool double_tap)
{
    pointer_down(primary, point, double_tap);
}
void Container::on_pointer_up(Point point, bool double_tap)
{
    pointer_up(primary, point, double_tap);
}
void Container::on_hold_down(Point point, bool double_tap)
{
    pointer_down(hold, point, double_tap);
}
void Container::on_hold_up(Point point, bool double_tap)
{
    pointer_up(hold, point, double_tap);
}
void Container::on_alt_pointer_down(Point point, bool double_tap)
{
    pointer_down(alternate, point, double_tap);
}
void Container::on_alt_pointer_up(Point point, bool double_tap)
{
    pointer_up(alternate, point, double_tap);
}

void Container::on_scroll_wheel(Point point, int lines)
{
    // The wheel goes to the captured control, or else to the topmost hit, even a disabled one.
    Control* target = captured_ ? captured_ : hit_control(point);
    if (target)
        target->on_scroll_wheel(point, lines);
}

int Container::get_gestures_at(Point point) const
{
    const Control* hit = hit_control(point);
    return hit ? hit->get_gestures(point) : 0;
}

bool Container::any_control_contains(Point point) const
{
    return hit_control(point) != nullptr;
}

// --- Keys, text, timers ------------------------------------------------------------------------

bool Container::on_text(const std::u16string& text)
{
    return focused_ && focused_->on_text(text);
}

bool Container::on_key_down(KeyCode key)
{
    // The focused control sees the key first; only keys it does not handle move focus.
    if (focused_ && focused_->on_key_down(key))
        return true;
    switch (key) {
    case KeyCode::tab:
        // Tab with modifier 2 or 3 down is left unhandled; with modifier 1 down it steps
        // backwards.
        if (is_modifier_down(2) || is_modifier_down(3))
            return false;
        return focus_next(!is_modifier_down(1));
    case KeyCode::down:
        return focus_next(true);
    case KeyCode::up:
        return focus_next(false);
    default:
        return false;
    }
}

bool Container::on_key_up(KeyCode key)
{
    return focused_ && focused_->on_key_up(key);
}

void Container::on_timer(std::uint32_t timer_id)
{
    // Every registered control is offered the timer id.
    for_each_control([timer_id](Control& c) { c.dispatch_timer(timer_id); });
}

// --- Visibility and enabled state --------------------------------------------------------------

void Container::set_visible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // Only a real change reaches the controls, and each one refreshes its visibility.
    for_each_control([](Control& c) { c.refresh_visible(); });
}

void Container::set_enabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled) {
        // Disabling drops the hover and ends any capture. The pressed flags are cleared, then the
        // captured control receives each up operation at the last pointer point; its registration
        // is checked before each one because an up handler may unregister it.
        set_hovered(nullptr);
        if (Control* target = captured_) {
            pressed_ = {};
            for (const PointerOperation up : up_operations)
                if (is_registered(target))
                    (target->*up)(last_point_, false);
            captured_ = nullptr;
        }
    }
    for_each_control([](Control& c) { c.refresh_enabled(); });
}

} // namespace vestro
