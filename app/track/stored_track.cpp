#include "app/track/stored_track.h"

#include <algorithm>
#include <vector>

#include "base/os/file_info.h"
#include "base/os/file_replace.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"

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
    breaks_.clear();
}

bool StoredTrack::reset()
{
    // A level that did not open cannot be emptied: touching the others would leave the old
    // points half gone, so nothing is cut.
    if (!track.is_open() || !track.clear())
        return false;
    reset_marks();
    archive.clear();
    return true;
}

bool StoredTrack::drop_non_fixes(const RepairSteps& after_step)
{
    if (read_in_part)
        return false;
    const std::vector<std::int32_t> dropped = track.find_non_fixes();
    if (dropped.empty() || !track.stage_fixes(dropped))
        return false;
    const auto reached = [&](int step) {
        if (after_step)
            after_step(step);
    };
    reached(1);
    TrackMarks moved = *this;
    for (Mark& mark : moved.marks) {
        const auto before = std::lower_bound(dropped.begin(), dropped.end(), mark.index);
        mark.index -= static_cast<std::int32_t>(before - dropped.begin());
    }
    if (!moved.save_to(staged_marks_path(base_path))) {
        remove_staged_files(base_path, after_step);
        return false;
    }
    reached(2);
    if (!track.replace_level_0()) {
        remove_staged_files(base_path, after_step);
        return false;
    }
    reached(3);
    marks = std::move(moved.marks);
    breaks_.clear();
    track.rebuild_levels();
    reached(4);
    if (!put_staged_marks_in_place(base_path))
        save();
    reached(5);
    return true;
}

void StoredTrack::finish_repair(const std::u16string& base_path, const RepairSteps& after_step)
{
    if (FileInfo(gps::Track::staged_level_0_path(base_path)).exists()) {
        os::log() << u"StoredTrack: a repair of " << os::expand_path(base_path)
                  << u" stopped before level 0 was replaced; it runs again\n";
        remove_staged_files(base_path, after_step);
        return;
    }
    if (!FileInfo(staged_marks_path(base_path)).exists())
        return;
    os::log() << u"StoredTrack: a repair of " << os::expand_path(base_path)
              << u" stopped after level 0 was replaced; its levels are rebuilt and its marks "
                 u"put in place\n";
    gps::Track(base_path).rebuild_levels();
    put_staged_marks_in_place(base_path);
}

std::u16string StoredTrack::staged_marks_path(const std::u16string& base_path)
{
    return base_path + u".xml.fixes";
}

// The staged marks go first: alone they would say that level 0 was replaced, and put the marks
// moved down over an unrepaired level 0. So while they cannot be removed the staged level 0
// stays, and the next start finds the repair undone and tries again.
void StoredTrack::remove_staged_files(const std::u16string& base_path,
                                      const RepairSteps& after_step)
{
    const std::u16string staged_marks = staged_marks_path(base_path);
    if (!os::delete_file(staged_marks) && FileInfo(staged_marks).exists()) {
        os::log() << u"StoredTrack: " << os::expand_path(staged_marks)
                  << u" could not be removed; the staged level 0 stays beside it\n";
        return;
    }
    if (after_step)
        after_step(6);
    os::delete_file(gps::Track::staged_level_0_path(base_path));
}

// Staged marks that cannot replace the marks file go all the same: the marks saved from now on are
// the track's own, which a later start must not replace.
bool StoredTrack::put_staged_marks_in_place(const std::u16string& base_path)
{
    const std::u16string staged = staged_marks_path(base_path);
    if (os::replace_file(staged, base_path + u".xml"))
        return true;
    os::log() << u"StoredTrack: " << os::expand_path(staged)
              << u" could not replace the marks file\n";
    os::delete_file(staged);
    return false;
}

std::int64_t StoredTrack::size() const
{
    return static_cast<std::int64_t>(FileInfo(marks_path()).size()) + track.get_size();
}
