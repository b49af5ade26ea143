#pragma once

// A stored track: its marks (TrackMarks) and its ten level files (gps::Track) on one base path.
// The single owner creates and deletes it; deleting saves the marks file and closes the level
// files.
//
//   auto today = std::make_unique<StoredTrack>(u"%app_path%/tracks/today/track");
//   today->reset();                       // a new recording in the same files
//   today->date = to_local_time(fix.time);
//   today->track.append(fix, false);

#include <cstdint>
#include <string>

#include "app/track/track_marks.h"
#include "gps/track/track.h"

class StoredTrack : public TrackMarks {
public:
    // Loads the marks file, then opens (creating when missing) the level files.
    explicit StoredTrack(const std::u16string& base_path);
    // Saves the marks file; the level files are flushed and closed after it.
    ~StoredTrack() override;
    StoredTrack(const StoredTrack&) = delete;
    StoredTrack& operator=(const StoredTrack&) = delete;

    // Date back to the default value, marks emptied (the marks file is rewritten by the next
    // save, even one that was read only in part: the list starts anew).
    void reset_marks();
    // Every level file truncated, then reset_marks. False when a level could not be emptied;
    // the date and the marks then stay, so the track is still the one its files hold.
    bool reset();
    // Leaves out the level-0 records that are not fixes (what a power loss zeroed) and moves
    // every mark after them down with its point; the marks must then be saved. True when some
    // were left out. A marks file read only in part keeps the files as they are: its marks on
    // disk would no longer fit level 0.
    bool drop_non_fixes();
    // Bytes of the marks file (0 when it is missing) plus the level files.
    std::int64_t size() const;
    // Points in level 0.
    std::int32_t point_count() const { return track.get_count(0); }

    gps::Track track;
};
