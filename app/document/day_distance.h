#pragma once

// The day's distance (the value of today's Track_begin mark, the main form's "Distance") as it
// stands on the disk. The recorder adds every step to the mark in memory, and the marks file
// takes it only when the marks are saved, so a crash between two saves would lose what was
// walked since. So each flush of today's level files also writes, to "track.distance" beside
// them, the distance with the number of points it counts and the track's date:
//   <Distance date="20090105T200000" metres="1234.500000" points="617"/>
// The two numbers are written together, replacing the file only once the new one is whole, so
// they always agree; the level files held those points when it was written. At a reopen the
// distance is what the file says plus the steps recorded after its points, as the recorder
// counts them (see TrackSteps). A file that is missing, unreadable, of another date, that counts
// more points than level 0 holds (a day whose files were reset) or whose distance no day can
// have (negative, not finite, beyond 100 m/s for 24 hours) gives way to the steps of the whole
// track. The file is not a track file: archives do not take it, "New" deletes it.
//
//   DayDistance saved(today_distance_path);
//   saved.save(*track, run_mark().value);            // after every flush of the level files
//   run_mark().value = saved.recount(*track);        // at the reopen, before any new point

#include <cstdint>
#include <string>

#include "app/track/stored_track.h"

inline constexpr const char16_t* today_distance_path = u"%app_path%/tracks/today/track.distance";

class DayDistance {
public:
    explicit DayDistance(std::u16string path);

    // Writes the distance that the track's points count now, with their number and the track's
    // date. False, with a log line, when the file could not be written.
    bool save(const StoredTrack& track, double metres) const;
    // The distance of the track's points: the saved one with the steps after its points, or the
    // steps of the whole track when the file does not fit it.
    double recount(const StoredTrack& track) const;

private:
    struct Saved {
        double metres = 0.0;
        std::int32_t points = 0;
    };
    Saved load(const StoredTrack& track) const;

    std::u16string path_;
};

// The distance the recorder counts over the points first to the end of level 0: each step onto
// one of them from the point before it that joins the two (TrackSteps).
double steps_distance(const StoredTrack& track, std::int32_t first);
