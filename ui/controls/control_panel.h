#pragma once

// A control that holds other controls: it embeds a container whose controls come from the skin
// section named by its "FormTemplate" property. Events its children raise and nobody handles
// reach the panel's own slots and from there the container the panel lives in. The panel draws
// its "Background" picture, then its children, then its focus picture, and hands pointer, key,
// text, timer, visibility and enabled changes down to the embedded container.
//
// A template section that does not exist is fatal, as every missing skin section is.
//
// UI thread only.

#include "ui/draw/picture.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

#include <string>

namespace vestro {

class ControlPanel : public Control {
public:
    // `properties` is the holder of the embedded container; null takes the parent container's.
    ControlPanel(Container& container, const std::u16string& name, ControlMode mode,
                 Properties* properties = nullptr);
    ~ControlPanel() override;

    // A child took the focus: the panel takes it in its own container, so that every enclosing
    // panel up to the form becomes focused too.
    void on_focus_broadcast() override;
    bool on_form_activate() override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    void on_visible_changed(bool visible) override;
    int get_gestures(Point point) const override;
    void on_enabled_changed(bool enabled) override;
    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    // A visible child's area, or an opaque pixel of the background.
    bool contains(Point point) const override;
    void on_pointer_move(Point point) override;
    void on_pointer_leave(Control* hovered) override;
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool double_tap) override;
    void on_hold_up(Point point, bool double_tap) override;
    void on_alt_pointer_down(Point point, bool double_tap) override;
    void on_alt_pointer_up(Point point, bool double_tap) override;
    void on_scroll_wheel(Point point, int lines) override;
    bool on_text(const std::u16string& text) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void dispatch_timer(std::uint32_t timer_id) override;
    // Places the children by their anchors in the new rectangle.
    void set_rect(Point position, Size size) override;
    // The larger of the skin size and what the children need, on each axis.
    Size get_skin_size() const override;
    // Re-reads the template name and builds the children anew from it.
    void load_properties() override;
    Container* get_container() override { return &panel_container_; }

    // The new rectangle without placing the children: for panels that lay them out themselves.
    void place(Point position, Size size);

    Container& panel_container() { return panel_container_; }
    const Container& panel_container() const { return panel_container_; }
    const Picture& background() const { return background_; }

private:
    void load_background();

    Container panel_container_;
    Picture background_;
};

} // namespace vestro
