#pragma once

// The controls of one skin section (a form, or the form template a panel embeds): kept in paint
// order (painted first to last, hit-tested last to first), registered by id, placed by their
// anchors whenever the container's rectangle changes, given pointer, key, text and timer input,
// and painted. The container tracks which control has the focus, which is under the pointer
// and which holds the pointer capture. It owns the controls that its skin section lists for
// automatic creation; all others are members of the form or panel.
//
// Every walk over the controls runs over a copy of the list taken when it starts and skips
// controls that left meanwhile, so callbacks may add and remove controls.
//
// UI thread only.

#include "ui/draw/canvas.h"
#include "ui/draw/geometry.h"
#include "ui/draw/picture.h"
#include "ui/form/control_mode.h"
#include "ui/form/key_code.h"
#include "ui/form/listener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vestro {

class Control;
class Form;
class Properties;

class Container : public Listener {
public:
    // Pointer kinds: the primary pointer, a second kind and tap-and-hold.
    enum PointerKind { primary = 0, alternate = 1, hold = 2 };

    // Reads the section's designed size and takes it as its size; creates no controls (the
    // form or panel calls `create_controls` after its own set-up). `owner_form` may be null for
    // a container that belongs to no form window. In BY_KIND mode `name` is a kind.
    Container(Form* owner_form, Properties& properties, const std::u16string& name,
              ControlMode mode, Listener* parent_listener);
    // Deletes the controls it created from the skin, last first.
    virtual ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Listener: every event goes on to the parent listener when there is one.
    void on_click_broadcast(Control& sender, const ClickInfo& info) override;
    void on_item_click_broadcast(Control& sender, const GridCellEvent& event) override;
    void on_item_context_broadcast(Control& sender, const GridCellEvent& event) override;
    void on_item_edit_end_broadcast(Control& sender, const GridCellEvent& event) override;
    void on_scroll_broadcast(Control& sender) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    void on_progress_change_broadcast(Control& sender, double value) override;
    void on_press_change_broadcast(Control& sender) override;
    void on_text_change_broadcast(Control& sender) override;
    void on_header_click_broadcast(Control& sender, const GridCellEvent& event) override;
    void on_header_context_broadcast(Control& sender, const GridCellEvent& event) override;
    void on_change_broadcast(Control& sender) override;
    void on_highlight_change_broadcast(Control& sender) override;
    void on_focus_broadcast() override;
    void before_menu_popup_broadcast(MenuItem& item) override;

    // Focus notifications are sent only while the container is active.
    virtual void set_focus_control(Control* control);
    virtual bool is_focused(const Control* control) const;
    // Activating gives the first focusable control the focus when none has it.
    virtual void set_active(bool active);
    // Paints the visible controls that overlap the clip rectangle, in paint order.
    virtual void paint(Canvas& canvas, Point clip_position, Size clip_size);
    // Stores the rectangle and places every control by its anchors.
    virtual void set_rect(Point position, Size size);
    // Stores the rectangle without placing the controls: for owners that lay them out
    // themselves.
    void place(Point position, Size size)
    {
        position_ = position;
        size_ = size;
    }
    // Rebuilds the skin's controls and re-reads every control's properties; the layout is
    // applied afterwards by the form or panel.
    virtual void reload();
    virtual void on_pointer_move(Point point);
    virtual void on_pointer_leave();
    virtual void on_pointer_down(Point point, bool double_tap);
    virtual void on_pointer_up(Point point, bool double_tap);
    virtual void on_hold_down(Point point, bool double_tap);
    virtual void on_hold_up(Point point, bool double_tap);
    virtual void on_alt_pointer_down(Point point, bool double_tap);
    virtual void on_alt_pointer_up(Point point, bool double_tap);
    virtual void on_scroll_wheel(Point point, int lines);
    virtual bool on_text(const std::u16string& text);
    // The focused control first; then Tab, Down and Up move the focus.
    virtual bool on_key_down(KeyCode key);
    virtual bool on_key_up(KeyCode key);
    virtual void on_timer(std::uint32_t timer_id);

    // Called by every Control constructor and destructor. A second control with the same
    // non-empty id is fatal.
    void register_control(Control& control);
    void unregister_control(Control& control);
    // The first control in paint order with the id; null when none.
    Control* find_control(const std::u16string& id) const;
    // Stable sort by ascending z-order.
    void sort_controls();
    // Moves the focus along the tab order; false when there is nothing to focus or the order
    // wrapped around.
    bool focus_next(bool forward);
    void pointer_down(PointerKind kind, Point point, bool double_tap);
    void pointer_up(PointerKind kind, Point point, bool double_tap);
    // True when the hovered control changed to a non-null one.
    bool set_hovered(Control* control);
    void set_visible(bool visible);
    // Disabling ends a running capture: the captured control gets the up of every kind.
    void set_enabled(bool enabled);
    int get_gestures_at(Point point) const;
    bool any_control_contains(Point point) const;
    // The designed size, widened for controls that stretch (BOTH_SIDE) beyond their design.
    Size get_needed_size() const;
    Size get_size() const { return size_; }
    Point get_position() const { return position_; }
    Size design_size() const { return design_size_; }
    void set_section(const std::u16string& name) { section_ = name; }
    Picture get_picture(const std::u16string& property, const Picture& default_picture) const;
    // Creates the controls that the skin section lists (once, by the form or panel).
    void create_controls();

    Form* owner_form() const { return owner_form_; }
    Properties& properties() const { return *properties_; }
    const std::u16string& section() const { return section_; }
    const std::u16string& kind() const { return kind_; }
    ControlMode mode() const { return mode_; }
    bool visible() const { return visible_; }
    bool enabled() const { return enabled_; }
    bool active() const { return active_; }
    Control* focused() const { return focused_; }
    Control* hovered() const { return hovered_; }
    Control* captured() const { return captured_; }
    // Paint order.
    const std::vector<Control*>& controls() const { return controls_; }
    Listener* parent_listener() const { return parent_listener_; }
    // The container's destructor runs: the controls it deletes now leave a form that is going.
    bool destroying() const { return destroying_; }

private:
    bool is_registered(const Control* control) const;
    // A copy of the list with each control's registration number, so that a control made at
    // the address of one deleted meanwhile is not taken for it.
    std::vector<std::pair<Control*, std::uint64_t>> snapshot() const;
    bool still_registered(const std::pair<Control*, std::uint64_t>& entry) const;
    // Calls `visit` for each control of a copy of the list that is still registered.
    void for_each_control(const std::function<void(Control&)>& visit);
    Control* hit_control(Point point) const;
    void place_control(Control& control);
    void read_design_size();
    void delete_owned();

    Size size_;
    ControlMode mode_;
    Properties* properties_;
    std::u16string section_;
    std::u16string kind_;
    Size design_size_;
    Point position_;
    Point last_point_;
    bool visible_ = true;
    bool enabled_ = true;
    Listener* parent_listener_;
    Form* owner_form_;
    std::vector<Control*> controls_;
    std::map<const Control*, std::uint64_t> registrations_;
    std::uint64_t next_registration_ = 1;
    std::vector<std::unique_ptr<Control>> owned_;
    Control* focused_ = nullptr;
    bool active_ = false;
    Control* hovered_ = nullptr;
    Control* captured_ = nullptr;
    std::array<bool, 3> pressed_{};
    bool destroying_ = false;
};

// Makes the control that a skin section lists under a class name: "Auto.Button",
// "Auto.Frame", "Auto.Picture", "Auto.Panel"; null for names without a maker.
std::unique_ptr<Control> create_auto_control(const std::u16string& class_name, Container& container,
                                             const std::u16string& id, ControlMode mode);

} // namespace vestro
