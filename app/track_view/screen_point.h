#pragma once

// One point of a drawn track, in screen units relative to the track control's centre, with the
// style of the point and of the segment that starts at it. The owners of a track control fill a
// list of these (through the LineProcessor), colour and mark single records, and the control
// draws the list as it stands.

#include <cstdint>
#include <vector>

struct PointStyle {
    // Index into the control's colour list, taken modulo its length; never negative.
    std::int32_t colour = 0;
    // 0 draws the segment with the control's small width, 1 with its big one.
    std::uint8_t width = 0;
    // The segment that starts here is drawn in a second pass, over all the others.
    bool on_top = false;
    // The segment that ends here is drawn faint (alpha 63).
    bool translucent = false;
    // The MarkKind whose picture is drawn at the point; 0 for none.
    std::int32_t mark = 0;
    // The pointer picture is drawn at the point.
    bool pointer = false;

    friend bool operator==(const PointStyle&, const PointStyle&) = default;
};

struct ScreenPoint {
    double x = 0.0; // to the right of the centre
    double y = 0.0; // upward from the centre: the screen row is height / 2 - y
    // The source point's index in the track's level 0; read by the owners, not by the control.
    std::int32_t index = 0;
    // A segment runs from this point to the next one of the list.
    bool joined = false;
    PointStyle style;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

using ScreenPointList = std::vector<ScreenPoint>;
