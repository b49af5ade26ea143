#include "app/track/track_steps.h"

#include <algorithm>

#include "gps/geo/recording_policy.h"

TrackSteps::TrackSteps(const MarkList& marks)
{
    for (const Mark& mark : marks) {
        if (is_gap_mark_kind(mark.kind))
            disconnects_.push_back(mark.index);
    }
    std::sort(disconnects_.begin(), disconnects_.end());
}

bool TrackSteps::joins(std::int32_t index, const gps::Point& previous,
                       const gps::Point& point) const
{
    return !gps::is_disconnection(previous, point) &&
           !std::binary_search(disconnects_.begin(), disconnects_.end(), index);
}

std::int32_t TrackSteps::settled_from(gps::TrackReader& reader, std::int32_t index) const
{
    gps::Point point;
    if (!reader.read_point(index, point))
        return index;
    for (; index > 0; --index) {
        gps::Point before;
        if (!reader.read_point(index - 1, before))
            return index;
        if (!joins(index, before, point) || gps::Odometer::settles(before, point))
            return index;
        point = before;
    }
    return 0;
}

// A break needs only whether each step joins, not what it counts: no lead-in is walked, so
// that taking in the newest points reads them and the one before them alone, however long the
// rest they end.
std::int32_t TrackSteps::add_breaks(gps::TrackReader& reader, std::int32_t first, std::int32_t end,
                                    std::vector<std::int32_t>& breaks) const
{
    gps::Point previous;
    gps::Point point;
    std::int32_t index = first;
    for (; index < end && reader.read_point(index, point); ++index) {
        if (index > first && !joins(index, previous, point))
            breaks.push_back(index);
        previous = point;
    }
    return std::max(index, first);
}

std::size_t TrackSteps::disconnects_before(std::int32_t index) const
{
    return static_cast<std::size_t>(
        std::lower_bound(disconnects_.begin(), disconnects_.end(), index) - disconnects_.begin());
}
