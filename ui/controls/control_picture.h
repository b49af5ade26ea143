#pragma once

// A skin picture shown inside the control's rectangle: shrunk to fit when it is larger
// (keeping its proportions, never enlarged) and aligned by "PictureHAlignment" and
// "PictureVAlignment". It only displays: the pointer never hits it and it never takes the
// focus. Indicators blink by swapping its picture.
//
// UI thread only.

#include "ui/controls/button_action.h"
#include "ui/controls/control_button.h"

namespace vestro {

class ControlPicture : public ControlButton {
public:
    ControlPicture(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlPicture() override;

    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    bool contains(Point point) const override { return false; }
    void load_properties() override;

    // Shares the picture's bitmap and repaints.
    void set_picture(const Picture& picture);
    const Picture& picture() const { return picture_; }
    HAlignment picture_h_alignment() const { return h_alignment_; }
    VAlignment picture_v_alignment() const { return v_alignment_; }

    // Where a picture of `picture_size` is drawn in the rectangle (position, size).
    static Rect fit_rect(Point position, Size size, Size picture_size, HAlignment h_alignment,
                         VAlignment v_alignment);

private:
    void read_picture_properties();

    Picture picture_;
    HAlignment h_alignment_ = HAlignment::CENTER;
    VAlignment v_alignment_ = VAlignment::VCENTER;
};

} // namespace vestro
