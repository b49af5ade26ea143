#pragma once

// What a track control reports of the pen on its area; the track view pans and reads points
// out with it. Each slot does nothing unless overridden. Not owned by the control.

#include "ui/draw/geometry.h"

class TrackListener {
public:
    // The pen touched the control at `point`.
    virtual void on_pen_down(vestro::Point point) {}
    // The pen was lifted within 14 pixels of where it went down.
    virtual void on_track_click(vestro::Point point) {}
    // The pen was lifted more than a pixel away from where it went down; `offset` is the
    // movement. A listener that changes it changes what decides about the click that may follow.
    virtual void on_track_drag(vestro::Point& offset) {}

protected:
    ~TrackListener() = default;
};
