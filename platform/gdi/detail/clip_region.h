#pragma once

// A clip region of the drawing layer: a set of disjoint rectangles.

#include "platform/window/window_types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

// Drawing coordinates are held well inside the int range, so that offsets and sizes added to
// them cannot overflow.
inline constexpr std::int64_t coordinate_limit = std::int64_t(1) << 30;

inline int clamp_coordinate(std::int64_t value)
{
    return int(std::clamp(value, -coordinate_limit, coordinate_limit));
}

class ClipRegion {
public:
    ClipRegion() = default;
    explicit ClipRegion(const Rect& rect);

    const std::vector<Rect>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int kind() const;
    // The smallest rectangle holding the region; the empty rectangle when it is empty.
    Rect bounds() const;
    bool contains(int x, int y) const;

    void intersect(const Rect& rect);
    void intersect(const ClipRegion& other);
    void subtract(const Rect& rect);
    void unite(const Rect& rect);
    // Moves every rectangle by (dx, dy); coordinates are held within +-2^30 so that nothing
    // overflows.
    void offset(int dx, int dy);

private:
    std::vector<Rect> rects_;
};

// The common part of two rectangles, the empty rectangle when none.
Rect intersect_rect(const Rect& a, const Rect& b);
// Moves a rectangle, its coordinates held within +-2^30.
Rect offset_rect(const Rect& rect, int dx, int dy);

} // namespace platform
