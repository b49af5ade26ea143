#pragma once

// Where finished tracks go, and the operations that close and reopen today's track (the
// archive itself is written by track_export.h).
// The Document owns today's track and the recorder state; these functions work on what they
// are given, so the Document's members are one-line calls:
//
//   TrackTexts texts{[this](const std::u16string& key) { return translate(key); }, unit_system};
//   export_kmz(track, u"", texts);                 // its archive (kmz_file_name)
//   close_track(track, texts);                     // "New": its archive, today emptied
//   open_today_track(track, pushpin);              // at start-up; then add the Disconnect mark
//
// Track folders: the documents folder's "Marvento" first, then the same documents folder name
// under every storage card, followed by "Marvento"; the best one is on the largest volume.
//
// An archive is written under a temporary name and put in place only when complete, so an
// export that fails leaves the old archive, today's files and the track object as they were;
// the failure is logged and returned. Today's files are only deleted after a complete archive
// holds them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/track/mark.h"
#include "app/track/stored_track.h"
#include "app/track/track_export.h"
#include "base/time/date_time.h"
#include "gps/geo/point.h"

// Today's track: the folder, and the base path of its files in it.
inline constexpr const char16_t* today_folder = u"%app_path%/tracks/today";
inline constexpr const char16_t* today_track_path = u"%app_path%/tracks/today/track";
// The name of the track folder in a documents folder.
inline constexpr const char16_t* track_folder_name = u"Marvento";
// The highest number that a new track's archive name may carry ("2009-01-05_9999.kmz").
inline constexpr std::int32_t max_track_number = 9999;

// Measures the total size of the volume that holds a folder (os::get_total_space by default).
using VolumeSizeProbe = std::function<double(const std::u16string& folder)>;

// The track folders, the documents folder's first, without duplicates.
void find_track_folders(std::vector<std::u16string>& folders);

// The folder on the largest volume (the first wins a tie); "" for an empty list.
std::u16string best_track_folder(const std::vector<std::u16string>& folders,
                                 const VolumeSizeProbe& probe);
// The same over find_track_folders with os::get_total_space.
std::u16string best_track_folder();

// The archive that the track's export writes in folder: of "<folder>/2009-01-05.kmz" (its date)
// and "<folder>/2009-01-05_N.kmz" (N from 1 to 9999), the first that holds the track's own
// earlier export (holds_own_export), whatever names before it are free; else the first free name.
// An archive of another track of that date is thus never written over, and a track keeps its
// archive when an earlier name is freed; "" when each name holds another track's archive. Opens
// every archive of the date in folder: not for a paint.
std::u16string kmz_file_name(const std::u16string& folder, const StoredTrack& track);
// The archive of the track's export, the one rule of every export of it (the day switch, the
// exit, the reopen's and "New"): the name it keeps (StoredTrack::archive) while that is still its
// own earlier export or free in a track folder, else the name chosen anew in best_track_folder(),
// which it then keeps.
std::u16string kmz_file_name(StoredTrack& track);
// The name the track keeps, chosen (kmz_file_name) when it has none yet: what the track list
// shows for today's track, without opening an archive once chosen.
const std::u16string& archive_name(StoredTrack& track);
// Whether the file at path is an archive that the track's export wrote earlier: its level 0 is
// wholly the start of the track's own, record for record (times to the 100 ns and places), which
// only grows. False for a track without points, and for any other file (another track's archive,
// even one that begins with the same fixes; one of another program; one that cannot be read).
bool holds_own_export(const std::u16string& path, const StoredTrack& track);

// "New": exports a track with points to its archive (kmz_file_name); then deletes the track object
// and every file of today's folder (the marks files kept aside only when the archive took them),
// but only once nothing of them can be lost: the archive is complete, or every level file opened
// and none holds a point. Returns the export's result: nothing_to_do without a track or with empty
// level files (the files are deleted); failed, with the track and its files as they were, when the
// export failed or when no archive could take what the files hold (points without a date, a level
// file that did not open). Unless it failed, the caller then resets its recorder state and tells
// its views. `archive`, when given, receives the path of the archive written.
ExportResult close_track(std::unique_ptr<StoredTrack>& track, const TrackTexts& texts,
                         std::u16string* archive = nullptr);

// Where a reopened track's pushpin stands: state 0 none, 1 set after the last point, 2 at the
// point given (the recorder's pushpin states).
struct PushpinRestore {
    std::int32_t state = 0;
    gps::Point point;
};

// Reopens today's track when its marks file has a date or its level 0 holds points: track
// becomes a StoredTrack on today_track_path (the previous one deleted) and pushpin says where
// the last Pushpin mark stands. What a power loss left is mended first: level records that are
// no fixes are left out (the marks move with their points) and levels that do not fit level 0
// are rebuilt. Points whose marks file gave no date (missing, empty, torn, over its bound) are
// never lost to a new track: the track takes the local date of its first dated point and the
// marks that could be read, a Track_begin mark at point 0 when none could. A marks file that
// gave no date and holds something is kept beside it as "track.xml.unreadable" (logged), also
// when no track reopens, and only once however often the program starts with it. False, with
// track and pushpin unchanged, when there is neither date nor point. The caller then adds the
// Disconnect mark (Document::add_mark).
//
// Before anything is read: any file of today's folder that is a symbolic link, whatever its name
// (the level and marks files, the files kept or staged beside them, the day's distance, the
// waiting pushpins), is set aside as "<name>.link" (never read, written through or deleted, also
// by close_track; a link already set aside stays as it is), and a repair that
// an earlier run did not finish is finished (StoredTrack::finish_repair). After the repair,
// marks beyond the end of level 0 leave the list, so that they never stand on points recorded
// later, and are kept beside it whole as "track.xml.beyond" (an archive takes it as it takes a
// marks file kept aside). after_repair_step is the repair steps of StoredTrack::drop_non_fixes
// and finish_repair, for tests.
bool open_today_track(std::unique_ptr<StoredTrack>& track, PushpinRestore& pushpin,
                      const StoredTrack::RepairSteps& after_repair_step = {});
