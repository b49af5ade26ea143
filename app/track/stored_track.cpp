#include "app/track/stored_track.h"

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
}

bool StoredTrack::reset()
{
    reset_marks();
    return track.clear();
}

std::int64_t StoredTrack::size() const
{
    return static_cast<std::int64_t>(FileInfo(marks_path()).size()) + track.get_size();
}
