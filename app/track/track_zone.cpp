/*
 * Works out once, from a stored track's date and its first point, the offset the track was
 * recorded with, then converts UTC times either by the device zone's rules or by that fixed
 * offset.
 */
#include "app/track/track_zone.h"

#include "app/track/track_marks.h"
#include "base/os/time.h"

namespace {

// Drops the milliseconds so that the difference in minutes from the date is taken between
// whole-second times.
DateTime without_milliseconds(const DateTime& time)
{
    DateTime::Calendar calendar = time.calendar();
    calendar.milliseconds = 0;
    return DateTime::from_calendar(calendar);
}

} // namespace

TrackZone::TrackZone(const StoredTrack* track)
{
    gps::Point first;
    if (!track || !track->has_date() || !track->track.get_point(0, first))
        return;
    offset_minutes_ = track->date.diff_minutes(without_milliseconds(first.time));
    // The device zone is followed only when its offset at the first point equals the track's; a
    // track recorded in another zone keeps its fixed offset.
    follows_zone_ = offset_minutes_ == -os::time_zone_bias_minutes(first.time);
}

DateTime TrackZone::local_time(const DateTime& utc) const
{
    if (follows_zone_)
        return to_local_time(utc);
    DateTime local = utc;
    local.add_minutes(offset_minutes_);
    return local;
}
