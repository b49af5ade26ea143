#pragma once

// Level 0 of a stored track step by step, as every figure of the track counts it: the day's
// distance (the recorder's, and its recount at a reopen), the archive's run lines and the
// statistics. A step from one point to the next joins them unless a gap lies between: a
// Disconnect mark on the later point (the recorder had no fix before it: a gap it saw, a pause,
// a restart), a Paused_point mark on it (a pushpin's point recorded while paused) or a step that
// gps::is_disconnection leaves out (a marks file that lost its Disconnect marks). What a joined
// step adds is what a gps::Odometer that walked the track from its start counts for it; a walk
// that begins inside the track leads its odometer in from the last point before where the
// odometer settles (settled_from), so that a rest or a slow climb across the walk's first point
// counts as the whole track counts it.
//
//   const TrackSteps steps(stored.marks);
//   gps::TrackReader reader(stored.track, 1024);
//   steps.walk(reader, first, end,
//              [&](std::int32_t index, const gps::Point& point, bool joined, double metres) {
//                  ...
//                  return true; // false stops the walk
//              });

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/track/mark.h"
#include "gps/geo/odometer.h"
#include "gps/geo/point.h"
#include "gps/track/track_reader.h"

class TrackSteps {
public:
    explicit TrackSteps(const MarkList& marks);

    // The step from previous onto point, the point at index, joins them.
    bool joins(std::int32_t index, const gps::Point& previous, const gps::Point& point) const;

    // The first point at or before index from which an odometer counts what one walked from the
    // track's start counts: one onto which the step does not join, or settles
    // (gps::Odometer::settles), or the track's first.
    std::int32_t settled_from(gps::TrackReader& reader, std::int32_t index) const;

    // Reads the points first to end - 1 in order and hands each to visit(index, point, joined,
    // metres), joined telling whether the step onto it from the point before joins them and
    // metres what that step adds (never joined for first, whose step the walk leaves to what
    // comes before it; metres then 0). The walk ends at end, at the first point that cannot be
    // read, or when visit returns false. Returns the index where it ended.
    template <typename Visit>
    std::int32_t walk(gps::TrackReader& reader, std::int32_t first, std::int32_t end,
                      Visit visit) const
    {
        gps::Odometer odometer;
        gps::Point previous;
        gps::Point point;
        std::int32_t index = first > 0 ? settled_from(reader, first) : first;
        for (; index < end && reader.read_point(index, point); ++index) {
            const bool joined = index > 0 && joins(index, previous, point);
            double metres = 0.0;
            if (joined)
                metres = odometer.advance(point);
            else
                odometer.restart(point);
            if (index >= first && !visit(index, point, joined && index > first, metres))
                return index + 1;
            previous = point;
        }
        return std::max(index, first);
    }

    // Appends to breaks, in order, the indices of first + 1 to end - 1 whose step from the point
    // before joins nothing: where a line of the track breaks. Returns the index where the walk
    // ended.
    std::int32_t add_breaks(gps::TrackReader& reader, std::int32_t first, std::int32_t end,
                            std::vector<std::int32_t>& breaks) const;
    // The Disconnect marks on points before index.
    std::size_t disconnects_before(std::int32_t index) const;

private:
    std::vector<std::int32_t> disconnects_; // sorted
};
