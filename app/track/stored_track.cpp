#include "app/track/stored_track.h"

#include <algorithm>
#include <vector>

#include "base/os/file_info.h"

StoredTrack::StoredTrack(const std::u16string& base_path) : TrackMarks(base_path), track(base_path)
{}

StoredTrack::~StoredTrack()
{
    save();
}

void StoredTrack::reset_marks()
{
    date = DateTime();
    marks.clear();
    read_in_part = false;
}

bool StoredTrack::reset()
{
    // A level that did not open cannot be emptied: touching the others would leave the old
    // points half gone, so nothing is cut.
    if (!track.is_open() || !track.clear())
        return false;
    reset_marks();
    return true;
}

bool StoredTrack::drop_non_fixes()
{
    if (read_in_part)
        return false;
    const std::vector<std::int32_t> dropped = track.drop_non_fixes();
    for (Mark& mark : marks) {
        const auto before = std::lower_bound(dropped.begin(), dropped.end(), mark.index);
        mark.index -= static_cast<std::int32_t>(before - dropped.begin());
    }
    return !dropped.empty();
}

std::int64_t StoredTrack::size() const
{
    return static_cast<std::int64_t>(FileInfo(marks_path()).size()) + track.get_size();
}
