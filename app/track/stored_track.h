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
#include <functional>
#include <string>
#include <vector>

#include "app/track/track_breaks.h"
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
    // Every level file truncated, then reset_marks and no archive kept. False when a level could
    // not be emptied; the date and the marks then stay, so the track is still the one its files
    // hold.
    bool reset();
    // Called after each step of drop_non_fixes with its number, for tests that stop it there.
    using RepairSteps = std::function<void(int step)>;
    // Leaves out the level-0 records that are no fixes (gps::Track::find_non_fixes: what a power
    // loss zeroed or tore) and moves every mark after them down with its point, on disk as in
    // the list. True when some were left out. A marks file read only in part keeps the files as
    // they are: its marks on disk would no longer fit level 0.
    //
    // The repair comes out the same whatever moment the process dies in it. Its steps:
    //   1 level 0 without those records is staged whole (gps::Track::staged_level_0_path);
    //   2 the marks moved down are staged whole beside it (staged_marks_path);
    //   3 the staged level 0 replaces level 0, in one rename: the step that makes the repair
    //     done but for
    //   4 the rebuild of levels 1 to 9 from it and
    //   5 the staged marks replacing the marks file.
    // A failed step before 3 removes what it staged and changes nothing. Staged files are removed
    // marks first: staged marks alone mean "level 0 was replaced", so a stop between the two
    // removals (step 6, reached only there) must leave the staged level 0, and staged marks that
    // cannot be removed keep it too.
    bool drop_non_fixes(const RepairSteps& after_step = {});
    // What a repair that the process did not finish left on base_path, done before the marks file
    // is read: a staged level 0 means that level 0 was not replaced, so the staged files go (as a
    // failed step removes them) and the repair runs again whole; staged marks alone mean that it
    // was, so levels 1 to 9 are rebuilt and the staged marks put in place of the marks file.
    static void finish_repair(const std::u16string& base_path, const RepairSteps& after_step = {});
    // "<base path>.xml.fixes": the marks of a repair waiting for level 0 to be replaced. Not a
    // track file.
    static std::u16string staged_marks_path(const std::u16string& base_path);
    // Bytes of the marks file (0 when it is missing) plus the level files.
    std::int64_t size() const;
    // Points in level 0.
    std::int32_t point_count() const { return track.get_count(0); }
    // Where the track's lines break (TrackBreaks), up to its last point.
    const std::vector<std::int32_t>& line_breaks() { return breaks_.of(track, marks); }

    gps::Track track;
    // The archive that kmz_file_name chose for this track (macros expanded), kept so that the
    // track keeps its archive when an earlier name is freed and the track list names it without
    // opening archives; "" until chosen. reset() empties it.
    std::u16string archive;

private:
    static bool put_staged_marks_in_place(const std::u16string& base_path);
    static void remove_staged_files(const std::u16string& base_path, const RepairSteps& after_step);

    TrackBreaks breaks_;
};
