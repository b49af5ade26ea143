/*
 * Measures a range of level-0 points from the coarsest level that holds records, then steps one
 * level finer at a time while the records covering the range stay within the quota. Each step
 * searches only between the finer references of the coarse range's first record and of its
 * successor. The records of the last level reached are gathered into latitude and longitude
 * bounds, which give the centre and a radius in metres. A range that runs past a level's last
 * record is closed with the newest level-0 point, which a level holds only once it lies far enough
 * from that level's previous point.
 */
#include "gps/track/track_extent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gps/geo/geodesy.h"
#include "gps/track/level_reader.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track.h"

namespace gps {
namespace {

// Records first to last of a level; last may be the level's count, which stands for the
// newest point of level 0.
struct Range {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// Longitudes are kept in two groups, above 0 and at or below 0, so that extent_of can choose
// whether the span crosses the prime meridian or the date line; a group that got no point keeps
// its minimum above its maximum.
struct Bounds {
    double min_latitude = std::numeric_limits<double>::infinity();
    double max_latitude = -std::numeric_limits<double>::infinity();
    double min_east = std::numeric_limits<double>::infinity(); // longitudes above 0
    double max_east = -std::numeric_limits<double>::infinity();
    double min_west = std::numeric_limits<double>::infinity(); // longitudes of 0 or below
    double max_west = -std::numeric_limits<double>::infinity();
    bool any = false;

    void add(std::int32_t longitude, std::int32_t latitude)
    {
        const double lon = stored_to_degrees(longitude);
        const double lat = stored_to_degrees(latitude);
        min_latitude = std::min(min_latitude, lat);
        max_latitude = std::max(max_latitude, lat);
        if (lon > 0.0) {
            min_east = std::min(min_east, lon);
            max_east = std::max(max_east, lon);
        } else {
            min_west = std::min(min_west, lon);
            max_west = std::max(max_west, lon);
        }
        any = true;
    }
};

class ExtentWalk {
public:
    ExtentWalk(LevelReader& reader, const Track& track, std::int32_t left, std::int32_t right,
               std::int32_t quota)
        : reader_(reader), track_(track), left_(left), right_(right), quota_(quota)
    {}

    // The top level takes its covering records without a limit. The descent stops at the first
    // finer level that is empty or needs more than the quota, so the extent comes from the finest
    // level that fitted.
    TrackExtent run()
    {
        int level = top_level();
        Range range;
        if (!whole_level_range(level, range)) {
            return TrackExtent{};
        }
        for (int finer = level - 1; finer >= 1; --finer) {
            Range narrowed;
            if (!narrow(level, range, finer, narrowed)) {
                break;
            }
            level = finer;
            range = narrowed;
        }
        return measure(level, range);
    }

private:
    // The coarsest level that holds records; a track whose coarse levels were lost is still
    // measured from what is left.
    int top_level() const
    {
        // Level 1 is returned even when it is empty; measure then uses the newest level-0 point
        // alone.
        int level = Track::kLevels - 1;
        while (level > 1 && track_.get_count(level) == 0) {
            --level;
        }
        return level;
    }

    bool index_of(int level, std::int32_t record, std::int32_t until, std::int32_t& index)
    {
        LevelRecord stored;
        if (!reader_.read(level, record, until, stored)) {
            return false;
        }
        index = stored.index;
        return true;
    }

    // The last record in [lo, hi] whose level-0 index is at most left (lo when none is).
    std::int32_t find_first(int level, std::int32_t lo, std::int32_t hi)
    {
        // Binary search that relies on a level's indices ascending; a failed read ends it with the
        // best record found so far. Example: indices 0, 10, 20, 30 with left 25 give record 2.
        std::int32_t found = lo;
        while (lo <= hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            std::int32_t index = 0;
            if (!index_of(level, mid, mid, index)) {
                break;
            }
            if (index <= left_) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return found;
    }

    // From first on, the first record that reaches right - 1, or the level's count when the
    // range runs past the end. False when that would take more than limit records.
    bool find_last(int level, std::int32_t first, std::int64_t limit, std::int32_t& last)
    {
        const std::int32_t count = track_.get_count(level);
        const std::int32_t until = static_cast<std::int32_t>(std::min<std::int64_t>(
            count - 1, std::int64_t{first} + std::min<std::int64_t>(limit, count)));
        for (std::int32_t r = first; r < count; ++r) {
            // Counts the records taken, r included: with first 2 and limit 3, records 2 to 4 pass
            // and reaching record 5 fails.
            if (std::int64_t{r} - first + 1 > limit) {
                return false;
            }
            std::int32_t index = 0;
            if (!index_of(level, r, until, index)) {
                break;
            }
            if (index >= right_ - 1) {
                last = r;
                return true;
            }
        }
        // Past the end, or after a failed read, the newest level-0 point counts as one more
        // record: records first to count - 1 plus that point.
        last = count;
        return std::int64_t{count} - first + 1 <= limit;
    }

    bool whole_level_range(int level, Range& range)
    {
        const std::int32_t count = track_.get_count(level);
        // An empty level gives the range 0 to 0, which measure reads as the newest level-0 point.
        range.first = count > 0 ? find_first(level, 0, count - 1) : 0;
        return find_last(level, range.first, std::numeric_limits<std::int64_t>::max(), range.last);
    }

    // The records of finer that cover the range, found from the coarse range's first record;
    // false when they would be more than the quota.
    bool narrow(int coarse, const Range& range, int finer, Range& narrowed)
    {
        const std::int32_t count = track_.get_count(finer);
        if (count == 0) {
            return false;
        }
        std::int32_t lo = 0;
        std::int32_t hi = count - 1;
        LevelRecord start;
        if (range.first < track_.get_count(coarse) &&
            reader_.read(coarse, range.first, range.first + 1, start)) {
            // Clamping keeps a damaged finer reference inside the finer level and keeps hi from
            // falling below lo; an unreadable coarse record leaves the whole finer level to
            // search.
            lo = std::clamp(start.finer, 0, count - 1);
            LevelRecord next;
            if (range.first + 1 < track_.get_count(coarse) &&
                reader_.read(coarse, range.first + 1, range.first + 1, next)) {
                hi = std::clamp(next.finer, lo, count - 1);
            }
        }
        narrowed.first = find_first(finer, lo, hi);
        return find_last(finer, narrowed.first, quota_, narrowed.last);
    }

    TrackExtent measure(int level, const Range& range)
    {
        Bounds bounds;
        const std::int32_t count = track_.get_count(level);
        // A failed read stops the scan, so the bounds cover only the records read before it.
        for (std::int32_t r = range.first; r <= range.last; ++r) {
            if (r >= count) {
                Track::Location newest;
                if (track_.get_location(track_.get_count(0) - 1, newest)) {
                    bounds.add(newest.longitude, newest.latitude);
                }
                break;
            }
            LevelRecord stored;
            if (!reader_.read(level, r, range.last, stored)) {
                break;
            }
            bounds.add(stored.longitude, stored.latitude);
        }
        if (!bounds.any) {
            return TrackExtent{};
        }
        return extent_of(bounds, level);
    }

    TrackExtent extent_of(const Bounds& b, int level) const
    {
        double west_end = 0.0;
        double east_end = 0.0;
        const bool east = b.min_east <= b.max_east;
        const bool west = b.min_west <= b.max_west;
        if (east && west) {
            // Of the two gaps between the groups, the one at the prime meridian and the one at the
            // date line, the span leaves out the larger. Example: longitudes -179 and 179 give 358
            // and 2, so the span runs from 179 to 181 and its centre of 180 stays as it is.
            const double across_prime = b.min_east - b.max_west;
            const double across_date_line = b.min_west + 360.0 - b.max_east;
            if (across_prime < across_date_line) {
                west_end = b.min_west;
                east_end = b.max_east;
            } else {
                west_end = b.min_east;
                east_end = b.max_west + 360.0;
            }
        } else if (east) {
            west_end = b.min_east;
            east_end = b.max_east;
        } else {
            west_end = b.min_west;
            east_end = b.max_west;
        }
        TrackExtent extent;
        extent.valid = true;
        extent.level = level;
        extent.centre_latitude = (b.min_latitude + b.max_latitude) / 2.0;
        extent.centre_longitude = (west_end + east_end) / 2.0;
        if (extent.centre_longitude > 180.0) {
            extent.centre_longitude -= 360.0;
        } else if (extent.centre_longitude < -180.0) {
            extent.centre_longitude += 360.0;
        }
        const double dx = (east_end - west_end) / 2.0 *
                          std::cos(extent.centre_latitude * radians_per_degree) *
                          kTrackMetresPerDegreeLongitude;
        const double dy = (b.max_latitude - b.min_latitude) / 2.0 * kTrackMetresPerDegreeLatitude;
        // The half-diagonal is widened by half the level's threshold, since the level leaves out
        // points lying less than the threshold from its kept ones; at level 3 (16 m) that adds 8
        // m.
        extent.radius = std::sqrt(dx * dx + dy * dy) + track_.threshold(level) / 2.0;
        return extent;
    }

    LevelReader& reader_;
    const Track& track_;
    std::int32_t left_;
    std::int32_t right_;
    std::int32_t quota_;
};

} // namespace

TrackExtent measure_extent(LevelReader& reader, const Track& track, std::int32_t left,
                           std::int32_t right, std::int32_t quota)
{
    return ExtentWalk(reader, track, left, right, quota).run();
}

} // namespace gps
