#pragma once

// Turns track points into the ScreenPoints that a track control draws: the sink to which
// gps::Track::render hands the points it chooses, and the projection of the single points the
// owners add themselves (the newest fix, a pointer). Every point goes through the owner's
// transformation and is appended with the style the caller gives; colours, marks and the
// selection are set by the owners on the finished list.
//
//   ScreenPointList points;
//   LineProcessor processor(points, transformation);
//   track.render(viewport, 500, &processor);
//   processor.add_point(count, newest_fix, false, pointer_style());
//   cut_line_breaks(stored.line_breaks(), points);
//
// Built on the owner's stack for one drawing pass; the list and the transformation are not
// owned and must outlive it. Once has_point was asked, the list grows only through the
// processor until the pass ends (sorting it is fine).

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/track_view/screen_point.h"
#include "gps/geo/point.h"
#include "gps/geo/transformation.h"
#include "gps/track/track.h"

class LineProcessor : public gps::Track::LineProcessor {
public:
    LineProcessor(ScreenPointList& points, const gps::Transformation& transformation);

    // What render delivers: the point with the zero style.
    void process(const gps::Track::Location& location, bool joined) override;

    // Appends the stored location projected on the screen; false, with nothing appended, when
    // the transformation refuses it.
    bool project_point(const gps::Track::Location& location, bool joined, const PointStyle& style);
    // The same for a fix, recorded under the given index.
    bool add_point(std::int32_t index, const gps::Point& point, bool joined,
                   const PointStyle& style);
    // The same for the level-0 point index of the track; false without a track or for an index
    // outside its level 0 (nothing is read then).
    bool add_track_point(std::int32_t index, const gps::Track* track, bool joined,
                         const PointStyle& style);
    // Some record of the list has this index. The first question indexes the list and later
    // records join the index, so that the owner may ask for every mark of a long track.
    bool has_point(std::int32_t index) const;

private:
    bool append(double longitude, double latitude, std::int32_t index, bool joined,
                const PointStyle& style);

    ScreenPointList* points_;
    const gps::Transformation* transformation_;
    // The indices of the list's records, once has_point was asked.
    mutable std::optional<std::unordered_set<std::int32_t>> indices_;
};

// Every field zero but `pointer`.
PointStyle pointer_style();

// By index, and for one index the record that is not joined first.
bool screen_point_less(const ScreenPoint& a, const ScreenPoint& b);

// Ends the line at each point whose segment to the next point of the list would step over a
// break of the track (the level-0 indices, ascending, that StoredTrack::line_breaks gives), so
// that no drawing joins what the track's lines keep apart.
void cut_line_breaks(const std::vector<std::int32_t>& breaks, ScreenPointList& points);
