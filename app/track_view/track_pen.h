#pragma once

// The pen on a track control: while it is down the drawing follows it (the pan offset), and
// when it is lifted the listener hears of a drag, a click, or both. Without a listener the pen
// is ignored altogether.
//
// Lifting decides by the movement (dx, dy) from where the pen went down: more than 1 pixel in
// either direction is a drag; then, with the offset as the drag left it, less than 15 pixels in
// both directions is a click. A movement of 2 to 14 pixels gives both, the drag first.

#include "app/track_view/track_listener.h"
#include "ui/draw/geometry.h"

class TrackPen {
public:
    void set_listener(TrackListener* listener) { listener_ = listener; }

    void down(vestro::Point point);
    // True when the drawing moved and must be shown at the new offset.
    bool move(vestro::Point point);
    // True when the drawing must be shown at the new offset. A lift without a press on the
    // control (the press went elsewhere) reports nothing.
    bool up(vestro::Point point);

    bool pressed() const { return pressed_; }
    // Where the drawing is shown, relative to where it was drawn.
    vestro::Point offset() const { return offset_; }
    // A rebuilt drawing is shown where it was drawn.
    void reset_offset() { offset_ = {}; }

private:
    TrackListener* listener_ = nullptr;
    bool pressed_ = false;
    vestro::Point pen_down_;
    vestro::Point offset_;
};
