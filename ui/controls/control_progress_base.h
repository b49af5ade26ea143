#pragma once

// The base of value bars: a value from 0 to 1, the pictures of the bar's background and knob,
// and the drag that reports the value under the pointer. A drag reports the wanted value
// (`on_progress_change_broadcast`) and leaves the control's own value alone: the listener
// decides whether to take it with `set_progress`. A change made by the program is reported
// as `on_press_change_broadcast`.
//
// UI thread only.

#include "ui/form/control.h"

namespace vestro {

class ControlProgressBase : public Control {
public:
    ControlProgressBase(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlProgressBase() override;

    void on_pointer_move(Point point) override;
    // A double tap starts no drag.
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_up(Point point, bool double_tap) override;
    void load_properties() override;

    // The user asks for `value`.
    virtual void on_user_progress(double value);
    // The program changed the value.
    virtual void on_progress_changed();
    // The value that puts the knob's centre under `point`, in 0..1.
    virtual double value_at(Point point) const = 0;

    // Limited to 0..1 (not a number is 0); a different value is reported and drawn.
    void set_progress(double value);
    double get_progress() const { return value_; }
    bool is_dragging() const { return dragging_; }

protected:
    const Picture& background() const { return background_; }
    // The knob's picture in the current state.
    const Picture& knob() const { return is_enabled() ? track_ : track_disabled_; }

private:
    void read_base_properties();

    Picture background_;
    Picture track_;
    Picture track_disabled_;
    double value_ = 0.0;
    bool dragging_ = false;
};

} // namespace vestro
