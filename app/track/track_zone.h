#pragma once

// The zone a stored track was recorded in, as its date tells: the date is the local time of its
// first point when the track began. A point's local time is the device zone's at that moment
// (daylight saving included) for a track recorded in that zone; a track recorded elsewhere keeps
// the offset its date was taken with. A track without a date or a point follows the device's
// zone. The track view and the track's archive read every time through it, so one track shows
// one zone wherever the program runs later.
//
//   const TrackZone zone(track);
//   format_clock(zone.local_time(point.time), true) ...

#include <cstdint>

#include "app/track/stored_track.h"
#include "base/time/date_time.h"

class TrackZone {
public:
    // Of `track` as it is now (null: the device's zone).
    explicit TrackZone(const StoredTrack* track);

    DateTime local_time(const DateTime& utc) const;

private:
    std::int32_t offset_minutes_ = 0; // from UTC to the track's local time
    bool follows_zone_ = true;        // the device's zone gives that offset
};
