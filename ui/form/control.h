#pragma once

// The base of every visible element: a rectangle inside a container, placed by the container
// from its skin position, size and anchors, with its cursor, focus look and tab order from the
// skin. It registers with its container in its constructor and leaves it in its destructor.
//
// Events a control raises go to its own Listener slot, whose default here hands them to the
// container (see listener.h). Input arrives from the container: pointer operations while the
// pointer is over the control or the control holds the capture, keys and text while it has the
// focus.
//
// UI thread only.

#include "base/fundo/nocopy.h"
#include "ui/draw/canvas.h"
#include "ui/draw/color.h"
#include "ui/draw/cursor.h"
#include "ui/draw/geometry.h"
#include "ui/draw/picture.h"
#include "ui/font/font.h"
#include "ui/form/anchor_kind.h"
#include "ui/form/control_mode.h"
#include "ui/form/key_code.h"
#include "ui/form/listener.h"

#include <cstdint>
#include <string>

namespace vestro {

class Container;
class Form;
class Properties;

class Control : public Listener, fundo::Nocopy {
public:
    // Takes `name` as id (BY_ID, NO_SKIN) or kind (BY_KIND), reads the Control's own skin
    // properties and registers with the container, which places it. Derived controls read
    // their own properties after this.
    Control(Container& container, const std::u16string& name, ControlMode mode);
    // Leaves the container (which drops its focus, hover, capture and timer).
    virtual ~Control();

    // Listener: every event goes on to the container, except the focus event, which a control
    // keeps (containers pass it on).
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
    void on_focus_broadcast() override {}
    void before_menu_popup_broadcast(MenuItem& item) override;

    // The paint order among the container's controls; the container re-sorts.
    virtual void set_zorder(int z_order);
    // A control that stops wanting the focus while it has it passes the focus on.
    virtual void set_want_focus(bool want);
    virtual bool want_focus() const { return wants_focus_; }
    // The form window was activated on Smartphone while this control has the focus; true when
    // the control gave the keyboard focus to a native window of its own.
    virtual bool on_form_activate() { return false; }
    virtual void on_focus_gained() { redraw(); }
    virtual void on_focus_lost() { redraw(); }
    // The effective visibility (own flag and container's) changed.
    virtual void on_visible_changed(bool visible) {}
    // Non-zero asks the form window to recognise tap-and-hold over the control.
    virtual void set_gestures(int gestures) { gestures_ = gestures; }
    virtual int get_gestures(Point point) const { return gestures_; }
    virtual void on_enabled_changed(bool enabled) {}
    // Draws the focus picture over the control while it has the focus.
    virtual void paint(Canvas& canvas, Point clip_position, Size clip_size);
    virtual Cursor get_cursor() const { return cursor_; }
    // Inside the rectangle; the right and bottom edges are outside.
    virtual bool contains(Point point) const;
    virtual void on_pointer_enter() {}
    virtual void on_pointer_move(Point point) {}
    // `hovered` is the control under the pointer now, or null.
    virtual void on_pointer_leave(Control* hovered) {}
    virtual void on_pointer_down(Point point, bool double_tap) {}
    virtual void on_pointer_up(Point point, bool double_tap) {}
    // A tap-and-hold was recognised: hold down, then at once hold up.
    virtual void on_hold_down(Point point, bool double_tap) {}
    virtual void on_hold_up(Point point, bool double_tap) {}
    virtual void on_alt_pointer_down(Point point, bool double_tap) {}
    virtual void on_alt_pointer_up(Point point, bool double_tap) {}
    virtual void on_scroll_wheel(Point point, int lines) {}
    // True when consumed.
    virtual bool on_text(const std::u16string& text) { return false; }
    virtual bool on_key_down(KeyCode key) { return false; }
    virtual bool on_key_up(KeyCode key) { return false; }
    // The control's own form timer fired.
    virtual void on_timer() {}
    virtual void dispatch_timer(std::uint32_t timer_id);
    // Repaints the old and the new rectangle when either changes.
    virtual void set_rect(Point position, Size size);
    virtual Size get_skin_size() const { return design_size_; }
    // Reads the skin properties again (after a new skin or language).
    virtual void load_properties();
    // The container a panel embeds; null for other controls.
    virtual Container* get_container() { return nullptr; }

    Container& container() const { return *container_; }
    // The form that owns the container; null for a container without a form.
    Form* get_form() const;
    Properties& get_properties() const;
    const std::u16string& id() const { return id_; }
    const std::u16string& kind() const { return kind_; }
    ControlMode mode() const { return mode_; }
    Point position() const { return position_; }
    Size size() const { return size_; }
    Point design_position() const { return design_position_; }
    Size design_size() const { return design_size_; }
    AnchorKind anchor_x() const { return anchor_x_; }
    AnchorKind anchor_y() const { return anchor_y_; }
    int z_order() const { return z_order_; }
    int tab_order() const { return tab_order_; }
    std::uint32_t timer_id() const { return timer_id_; }
    const Picture& focus_picture() const { return focus_picture_; }

    // Takes the focus in its container, then tells the container (so that enclosing panels
    // take the focus in theirs).
    void set_focus();
    bool is_focused() const;
    bool is_hovered() const;
    // Own flag and the container's.
    bool is_visible() const;
    bool is_enabled() const;
    void set_visible(bool visible);
    void set_enabled(bool enabled);
    // Called by the container when its own flag changed.
    void refresh_visible();
    void refresh_enabled();
    // Adds the rectangle to the form's invalid region while visible.
    void invalidate();
    void redraw() { invalidate(); }
    void apply_rect() { set_rect(position_, size_); }
    // A new designed rectangle; the container lays out all its controls again.
    void set_design_rect(Point position, Size size);
    // One form timer at a time: starting replaces the running one.
    void start_timer(double seconds);
    void stop_timer();
    static bool is_modifier_down(int modifier) { return vestro::is_modifier_down(modifier); }

    std::u16string translate(const std::u16string& key) const;
    std::u16string translate_or(const std::u16string& key,
                                const std::u16string& default_text) const;

    // Skin lookups of this control (by id in the container's section, or by kind).
    Color get_color(const std::u16string& property, const Color& default_color) const;
    std::u16string get_string(const std::u16string& property,
                              const std::u16string& default_text) const;
    int get_scaled_int(const std::u16string& property, int default_value) const;
    int get_int(const std::u16string& property, int default_value) const;
    Point get_point(const std::u16string& property, Point default_point) const;
    Cursor get_cursor_property(const std::u16string& property, Cursor default_cursor) const;
    Picture get_picture(const std::u16string& property, const Picture& default_picture) const;
    Font get_font(const std::u16string& property, const Font& default_font) const;

    // A property the control cannot honour but the skin sets: the "Unsupported" notice (log
    // line and message box), then the control carries on.
    void report_unsupported(const std::u16string& property) const;
    void report_unsupported_string(const std::u16string& property) const;

private:
    void read_control_properties();
    // The container's focused control, also while the container is inactive: it gets the focus
    // and the keys as soon as the container becomes active, so it must pass the focus on when
    // it can no longer take it.
    bool holds_focus() const;
    // (form name, control name) of the lookups.
    std::u16string lookup_form() const;
    const std::u16string& lookup_control() const;
    void show_unsupported(const std::u16string& property, const char16_t* what) const;

    ControlMode mode_;
    Container* container_;
    std::u16string id_;
    std::u16string kind_;
    Cursor cursor_ = Cursor::none;
    int z_order_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool wants_focus_ = true;
    AnchorKind anchor_x_ = AnchorKind::MIN_SIDE;
    AnchorKind anchor_y_ = AnchorKind::MIN_SIDE;
    Point position_;
    Size size_;
    Point design_position_;
    Size design_size_;
    Picture focus_picture_;
    std::uint32_t timer_id_ = 0;
    int tab_order_ = 0;
    int gestures_ = 0;
};

} // namespace vestro
