#pragma once

// Level 0 of a stored track step by step, as every figure of the track counts it: the day's
// distance (the recorder's, and its recount at a reopen), the archive's run lines and the
// statistics. A step from one point to the next joins them unless a gap lies between: a
// Disconnect mark on the later point (the recorder had no fix before it: a gap it saw, a pause,
// a restart) or a step that gps::is_disconnection leaves out (a marks file that lost its
// Disconnect marks). What a joined step adds is gps::step_length's.
//
//   const TrackSteps steps(stored.marks);
//   gps::TrackReader reader(stored.track, 1024);
//   steps.walk(reader, first, end, [&](std::int32_t index, const gps::Point& point, bool joined) {
//       ...
//       return true; // false stops the walk
//   });

#include <cstdint>
#include <vector>

#include "app/track/mark.h"
#include "gps/geo/point.h"
#include "gps/track/track_reader.h"

class TrackSteps {
public:
    explicit TrackSteps(const MarkList& marks);

    // The step from previous onto point, the point at index, joins them.
    bool joins(std::int32_t index, const gps::Point& previous, const gps::Point& point) const;

    // Reads the points first to end - 1 in order and hands each to visit(index, point, joined),
    // joined telling whether the step onto it from the point before joins them (never for
    // first: the walk has nothing before it). The walk ends at end, at the first point that
    // cannot be read, or when visit returns false. Returns the index where it ended.
    template <typename Visit>
    std::int32_t walk(gps::TrackReader& reader, std::int32_t first, std::int32_t end,
                      Visit visit) const
    {
        gps::Point previous;
        gps::Point point;
        std::int32_t index = first;
        for (; index < end && reader.read_point(index, point); ++index) {
            const bool joined = index > first && joins(index, previous, point);
            if (!visit(index, point, joined))
                return index + 1;
            previous = point;
        }
        return index;
    }

private:
    std::vector<std::int32_t> disconnects_; // sorted
};
