#include "app/track/track_steps.h"

#include <algorithm>

#include "gps/geo/geodesy.h"

TrackSteps::TrackSteps(const MarkList& marks)
{
    for (const Mark& mark : marks) {
        if (mark.kind == mark_kind_disconnect)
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
