/*
 * Gives level 0's line breaks by walking only the points added since the last call, and starts
 * afresh through clear when the count shrank or the Disconnect marks before the walked end
 * changed.
 */
#include "app/track/track_breaks.h"

#include <algorithm>

#include "app/track/track_steps.h"
#include "gps/track/track_reader.h"

const std::vector<std::int32_t>& TrackBreaks::of(const gps::Track& track, const MarkList& marks)
{
    constexpr std::int32_t points_per_block = 1024;
    const TrackSteps steps(marks);
    const std::int32_t count = track.get_count(0);
    if (count < walked_ || steps.disconnects_before(walked_) != disconnects_)
        clear();
    if (count > walked_) {
        gps::TrackReader reader(track, points_per_block);
        // Resumes at the last walked point (walked_ 10 starts at 9), so the step into the first
        // new point is judged too.
        walked_ = steps.add_breaks(reader, std::max(walked_ - 1, 0), count, breaks_);
        disconnects_ = steps.disconnects_before(walked_);
    }
    return breaks_;
}

void TrackBreaks::clear()
{
    breaks_.clear();
    walked_ = 0;
    disconnects_ = 0;
}
