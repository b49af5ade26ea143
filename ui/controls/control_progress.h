#pragma once

// A bar filled in proportion to its value, with a knob at the end of the fill, in one of four
// orientations ("Orientation"): 0 vertical filled from the top, 1 horizontal filled from the
// right, 2 vertical filled from the bottom, 3 horizontal filled from the left (the default).
// The knob is "TrackSize" long along the bar and its length is kept out of the travel, so the
// knob stays inside the bar at 0 and at 1. The "Progress" picture always covers the part
// between the orientation's start edge and the knob.
//
// UI thread only.

#include "ui/controls/control_progress_base.h"

namespace vestro {

class ControlProgress : public ControlProgressBase {
public:
    enum Orientation : int {
        from_top = 0,
        from_right = 1,
        from_bottom = 2,
        from_left = 3,
    };

    ControlProgress(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlProgress() override;

    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    void load_properties() override;
    double value_at(Point point) const override;

    int orientation() const { return orientation_; }
    int track_size() const { return track_size_; }
    // The filled part for the value `value` measured as `kind` (an orientation).
    Rect filled_rect(double value, int kind) const;
    // Where the knob is drawn at the current value.
    Rect knob_rect() const;

private:
    void read_progress_properties();
    void paint_bar(Canvas& canvas) const;

    Picture progress_;
    int orientation_ = from_left;
    int track_size_ = 0;
};

} // namespace vestro
