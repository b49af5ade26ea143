/*
 * Keeps a clip region as a list of pairwise disjoint rectangles and edits it with rectangle
 * arithmetic. Intersection clips each piece, subtraction replaces each piece by its parts outside
 * the hole, and union adds only the parts of the new rectangle that no piece covers yet, so the
 * pieces stay disjoint after every call. Pieces are never merged, so the list can grow with each
 * union or subtraction.
 */
#include "platform/gdi/detail/clip_region.h"

#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// The parts of `rect` outside `hole`, as up to four disjoint rectangles.
void append_difference(const Rect& rect, const Rect& hole, std::vector<Rect>& out)
{
    // The pieces are a full-width band above the overlap, a full-width band below it, and left and
    // right pieces limited to the overlap's rows, so none of them overlap. Example: {0,0,10,10}
    // minus the hole {2,3,5,20} gives {0,0,10,3}, {0,3,2,10} and {5,3,10,10}; there is no bottom
    // band, since the overlap reaches the bottom.
    const Rect common = intersect_rect(rect, hole);
    if (common.empty()) {
        out.push_back(rect);
        return;
    }
    if (rect.top < common.top)
        out.push_back({rect.left, rect.top, rect.right, common.top});
    if (common.bottom < rect.bottom)
        out.push_back({rect.left, common.bottom, rect.right, rect.bottom});
    if (rect.left < common.left)
        out.push_back({rect.left, common.top, common.left, common.bottom});
    if (common.right < rect.right)
        out.push_back({common.right, common.top, rect.right, common.bottom});
}

} // namespace

Rect intersect_rect(const Rect& a, const Rect& b)
{
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

Rect offset_rect(const Rect& rect, int dx, int dy)
{
    // The sums are taken in 64 bits before clamping, so a rectangle pushed past the limit flattens
    // instead of wrapping round; offset() then drops it as empty.
    return {clamp_coordinate(std::int64_t(rect.left) + dx),
            clamp_coordinate(std::int64_t(rect.top) + dy),
            clamp_coordinate(std::int64_t(rect.right) + dx),
            clamp_coordinate(std::int64_t(rect.bottom) + dy)};
}

ClipRegion::ClipRegion(const Rect& rect)
{
    if (!rect.empty())
        rects_.push_back(rect);
}

int ClipRegion::kind() const
{
    if (rects_.empty())
        return NULLREGION;
    // This counts pieces, not shape: two pieces that together form one rectangle still count as
    // COMPLEXREGION.
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Rect ClipRegion::bounds() const
{
    if (rects_.empty())
        return {};
    Rect box = rects_.front();
    for (const Rect& r : rects_) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

bool ClipRegion::contains(int x, int y) const
{
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) {
        return r.contains(Point{x, y});
    });
}

void ClipRegion::intersect(const Rect& rect)
{
    std::vector<Rect> kept;
    for (const Rect& r : rects_) {
        const Rect common = intersect_rect(r, rect);
        if (!common.empty())
            kept.push_back(common);
    }
    rects_ = std::move(kept);
}

void ClipRegion::intersect(const ClipRegion& other)
{
    std::vector<Rect> kept;
    // Each result lies inside one piece of each region, so disjoint pieces give disjoint results;
    // the work grows with the product of the two piece counts.
    for (const Rect& a : rects_)
        for (const Rect& b : other.rects_) {
            const Rect common = intersect_rect(a, b);
            if (!common.empty())
                kept.push_back(common);
        }
    rects_ = std::move(kept);
}

void ClipRegion::subtract(const Rect& rect)
{
    if (rect.empty())
        return;
    std::vector<Rect> kept;
    for (const Rect& r : rects_)
        append_difference(r, rect, kept);
    rects_ = std::move(kept);
}

void ClipRegion::unite(const Rect& rect)
{
    if (rect.empty())
        return;
    std::vector<Rect> pieces{rect};
    // The new rectangle is cut by every existing piece in turn, so what survives overlaps none of
    // them.
    for (const Rect& existing : rects_) {
        std::vector<Rect> rest;
        for (const Rect& piece : pieces)
            append_difference(piece, existing, rest);
        pieces = std::move(rest);
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void ClipRegion::offset(int dx, int dy)
{
    std::vector<Rect> moved;
    for (const Rect& r : rects_) {
        const Rect m = offset_rect(r, dx, dy);
        if (!m.empty())
            moved.push_back(m);
    }
    rects_ = std::move(moved);
}

} // namespace platform
