/*
 * Projects track locations and fixes through the owner's transformation into screen points
 * appended to a list the caller owns. Every adding path ends in append, which is the only place
 * the list grows and which keeps the optional index set in step. has_point builds that set from
 * the list on its first call. The free helpers give a pointer style, an ordering for sorting, and
 * a pass that unjoins segments crossing a track break.
 */
#include "app/track_view/line_processor.h"

#include <algorithm>

#include "gps/track/stored_coordinates.h"

LineProcessor::LineProcessor(ScreenPointList& points, const gps::Transformation& transformation)
    : points_(&points), transformation_(&transformation)
{}

void LineProcessor::process(const gps::Track::Location& location, bool joined)
{
    // The result is dropped; a refused point is simply absent.
    project_point(location, joined, PointStyle{});
}

bool LineProcessor::project_point(const gps::Track::Location& location, bool joined,
                                  const PointStyle& style)
{
    // Stored coordinates are converted to degrees, whereas add_point's fixes are passed on as they
    // are.
    return append(gps::stored_to_degrees(location.longitude),
                  gps::stored_to_degrees(location.latitude), location.index, joined, style);
}

bool LineProcessor::add_point(std::int32_t index, const gps::Point& point, bool joined,
                              const PointStyle& style)
{
    return append(point.longitude, point.latitude, index, joined, style);
}

bool LineProcessor::add_track_point(std::int32_t index, const gps::Track* track, bool joined,
                                    const PointStyle& style)
{
    // Range is checked against the level-0 count.
    if (track == nullptr || index < 0 || index >= track->get_count(0))
        return false;
    gps::Track::Location location;
    if (!track->get_location(index, location))
        return false;
    return project_point(location, joined, style);
}

bool LineProcessor::has_point(std::int32_t index) const
{
    // Built once; mutable lets a const query cache it.
    if (!indices_) {
        indices_.emplace();
        indices_->reserve(points_->size());
        for (const ScreenPoint& point : *points_)
            indices_->insert(point.index);
    }
    return indices_->count(index) != 0;
}

bool LineProcessor::append(double longitude, double latitude, std::int32_t index, bool joined,
                           const PointStyle& style)
{
    ScreenPoint point;
    if (!transformation_->to_screen(longitude, latitude, point.x, point.y))
        return false;
    point.index = index;
    point.joined = joined;
    point.style = style;
    points_->push_back(point);
    // Updated only when the set already exists.
    if (indices_)
        indices_->insert(index);
    return true;
}

PointStyle pointer_style()
{
    PointStyle style;
    style.pointer = true;
    return style;
}

bool screen_point_less(const ScreenPoint& a, const ScreenPoint& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    // For one index an unjoined record sorts before a joined one; two alike compare equal.
    return !a.joined && b.joined;
}

void cut_line_breaks(const std::vector<std::int32_t>& breaks, ScreenPointList& points)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (!points[i].joined)
            continue;
        // The pair is ordered because the list may run backwards along the track.
        const auto [low, high] = std::minmax(points[i].index, points[i + 1].index);
        // breaks must be ascending. With breaks 10 and 20, segment 8 to 12 finds 10, which is at
        // most 12, so it is cut; segment 10 to 15 finds 20 and stays joined, so a break equal to
        // low does not cut.
        const auto next = std::upper_bound(breaks.begin(), breaks.end(), low);
        if (next != breaks.end() && *next <= high)
            points[i].joined = false;
    }
}
