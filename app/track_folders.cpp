/*
 * Lists the folders where tracks can be stored and picks the one on the largest volume, names KMZ
 * archives after a track's date, and exports a stored track into one. The archive holds each run
 * as a line with a start placemark and its break placemarks, plus the track's own files as
 * entries. Export first saves the marks and flushes the points, and gives up the track only once
 * the archive is complete. close_track exports a track and then empties today's folder, and
 * open_today_track reopens today's track when its marks carry a date, then restores the last
 * pushpin.
 */
#include "app/track_folders.h"

#include <algorithm>

#include "app/unit_system.h"
#include "base/file_info.h"
#include "base/fundo/text.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/kmz_writer.h"

namespace {

// Collects the files a walk meets.
class FileCollector : public os::Finder {
public:
    bool on_file(const std::u16string& path) override
    {
        files.push_back(path);
        return true;
    }

    std::vector<std::u16string> files;
};

// Collects the folders a walk or the card search meets.
class FolderCollector : public os::Finder {
public:
    bool on_folder(const std::u16string& path) override
    {
        folders.push_back(path);
        return true;
    }

    std::vector<std::u16string> folders;
};

// Deletes every file a walk meets.
class FileDeleter : public os::Finder {
public:
    // Logs a failed delete but still returns true, like the collectors do.
    bool on_file(const std::u16string& path) override
    {
        if (!os::delete_file(path)) {
            os::log() << u"close_track could not delete " << os::expand_path(path) << u"\n";
        }
        return true;
    }
};

constexpr KmzWriter::Color run_color{0, 0, 255};
constexpr double run_width = 4.0;

// The position of the next mark of kind 3 or higher after position, or the list's length.
std::size_t next_run_mark(const MarkList& marks, std::size_t position)
{
    // Skips marks whose kind is below mark_kind_disconnect, since these lie inside a run. The
    // first mark at or above it starts the next run, so in the index-sorted list the run spans the
    // positions between.
    std::size_t next = position + 1;
    while (next < marks.size() && marks[next].kind < mark_kind_disconnect) {
        ++next;
    }
    return next;
}

std::u16string stamp_text(const DateTime& local)
{
    return date_time_text(local, true) + u" " + format_clock(local, true);
}

// The description is HTML text: a start stamp and end clock, the distance taken from mark.value,
// and the duration in seconds from t0 to t1.
std::u16string run_description(const Mark& mark, const DateTime& t0, const DateTime& t1,
                               const TrackTexts& texts)
{
    return stamp_text(t0) + u" - " + format_clock(t1, true) + u"<br>" +
           texts.translate(u"Distance") + u" " +
           format_length(mark.value, true, true, texts.unit_system, texts.translate) + u"<br>" +
           texts.translate(u"Duration") + u" " +
           format_duration(t1.diff_seconds(t0), texts.translate) + u"<br>";
}

void add_breaks(KmzWriter& writer, const StoredTrack& stored, std::size_t from, std::size_t to,
                const TrackTexts& texts)
{
    const std::int32_t count = stored.point_count();
    for (std::size_t i = from; i < to; ++i) {
        const Mark& mark = stored.marks[i];
        // Only break marks that name an existing point get a placemark; its title is the local
        // stamp, and mark.value is shown as a duration.
        if (mark.kind != mark_kind_break || mark.index < 0 || mark.index >= count) {
            continue;
        }
        const gps::Point point = stored.track.point_at(mark.index);
        writer.add_placemark(point, stamp_text(to_local_time(point.time)),
                             mark_display_name(mark, texts.translate) + u" " +
                                 format_duration(mark.value, texts.translate),
                             u"coffee");
    }
}

void add_run(KmzWriter& writer, const StoredTrack& stored, std::size_t position,
             const TrackTexts& texts)
{
    const MarkList& marks = stored.marks;
    const Mark& mark = marks[position];
    const std::int32_t count = stored.point_count();
    const std::size_t next_position = next_run_mark(marks, position);
    const std::int32_t next = next_position < marks.size() ? marks[next_position].index : count;
    // Skips a run whose start index is negative, that has no points before the next run mark, or
    // whose next index lies past the last point.
    if (mark.index < 0 || mark.index >= next || next > count) {
        return;
    }
    const gps::Point first = stored.track.point_at(mark.index);
    const DateTime t0 = to_local_time(first.time);
    const DateTime t1 = to_local_time(stored.track.point_at(next - 1).time);
    const std::u16string name = mark_display_name(mark, texts.translate) + u" " + stamp_text(t0);
    const std::u16string description = run_description(mark, t0, t1, texts);
    // Example: a run at 10, the next run mark at 50, and 100 points take t1 from point 49 and hand
    // add_track 10 and 51, with 51 capped at count.
    writer.add_track(stored.track, mark.index, std::min(next + 1, count), name, description,
                     run_color, run_width, false);
    writer.add_placemark(first, name, description, u"golf");
    // Only the marks between this run mark and the next are searched for breaks.
    add_breaks(writer, stored, position + 1, next_position, texts);
}

void add_runs(KmzWriter& writer, const StoredTrack& stored, const TrackTexts& texts)
{
    for (std::size_t i = 0; i < stored.marks.size(); ++i) {
        if (stored.marks[i].kind >= mark_kind_disconnect) {
            add_run(writer, stored, i, texts);
        }
    }
}

// Puts every file of the track's folder that belongs to a stored track into the archive.
bool add_track_files(KmzWriter& writer, const StoredTrack& stored)
{
    FileCollector collector;
    walk_folder(collector, os::get_folder(stored.base_path), u"*.*", u"*", false);
    bool whole = true;
    for (const std::u16string& file : collector.files) {
        // Only names that is_track_file accepts are added; a failed add marks the archive
        // incomplete, but the remaining files are still tried.
        if (is_track_file(file) && !writer.add_file(file, u"")) {
            whole = false;
        }
    }
    return whole;
}

// The marks file and every buffered point must be on disk before the files go into the archive.
bool store_track_files(StoredTrack& stored)
{
    // The two results are held in separate variables so the flush still runs when the save fails.
    const bool saved = stored.save();
    const bool flushed = stored.track.flush();
    return saved && flushed;
}

ExportResult report_failure(const std::u16string& file, const char16_t* why)
{
    // Returns failed without touching the track, so the caller keeps it and its files.
    os::log() << u"export_kmz: " << os::expand_path(file) << u" not written (" << why
              << u"); the track stays\n";
    return ExportResult::failed;
}

void delete_today_files()
{
    FileDeleter deleter;
    walk_folder(deleter, today_folder, u"*.*", u"*", false);
}

void restore_pushpin(const StoredTrack& stored, PushpinRestore& pushpin)
{
    const auto last = std::find_if(stored.marks.rbegin(), stored.marks.rend(),
                                   [](const Mark& mark) { return mark.kind == mark_kind_pushpin; });
    if (last == stored.marks.rend()) {
        return;
    }
    // A pushpin whose point is already recorded sets state 2 and the point; one beyond the
    // recorded points sets state 1. Without any pushpin the state stays as the caller left it.
    if (last->index < stored.point_count()) {
        pushpin.point = stored.track.point_at(last->index);
        pushpin.state = 2;
    } else {
        pushpin.state = 1;
    }
}

}  // namespace

void find_track_folders(std::vector<std::u16string>& folders)
{
    folders.clear();
    const std::u16string documents = os::strip_trailing_separator(os::expand_path(u"%my_documents%"));
    // The local documents folder is always listed first; each drive then contributes the same
    // documents folder name under its root, e.g. root "/card" gives "/card/<documents name>/<track
    // folder>", and duplicates are skipped.
    folders.push_back(os::expand_path(documents + u"/" + track_folder_name));
    FolderCollector cards;
    find_drives(cards);
    const std::u16string documents_name = os::get_file_name(documents);
    for (const std::u16string& card : cards.folders) {
        const std::u16string folder = os::expand_path(os::strip_trailing_separator(card) + u"/" +
                                                      documents_name + u"/" + track_folder_name);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
}

std::u16string best_track_folder(const std::vector<std::u16string>& folders,
                                 const VolumeSizeProbe& probe)
{
    std::u16string best;
    double best_total = 0.0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const double total = probe(folders[i]);
        // The first folder is taken whatever its size; a later one replaces it only when strictly
        // larger, so on a tie the earlier folder wins. An empty list gives an empty string.
        if (i == 0 || total > best_total) {
            best = folders[i];
            best_total = total;
        }
    }
    return best;
}

std::u16string best_track_folder()
{
    std::vector<std::u16string> folders;
    find_track_folders(folders);
    return best_track_folder(folders, [](const std::u16string& folder) {
        return os::get_total_space(folder);
    });
}

std::u16string kmz_file_name(const std::u16string& folder, const DateTime& date, bool unique)
{
    const std::u16string base = os::join_path(folder, date_text(date));
    if (unique) {
        // Tries "<date>_1.kmz" upward and returns the first name not on disk; if every numbered
        // name exists, or unique is false, the plain "<date>.kmz" is used.
        for (std::int32_t n = 1; n <= max_track_number; ++n) {
            std::u16string candidate = base + u"_";
            fundo::append_int(candidate, n) += u".kmz";
            if (!FileInfo(candidate).exists()) {
                return candidate;
            }
        }
    }
    return base + u".kmz";
}

std::u16string kmz_file_name(const DateTime& date, bool unique)
{
    return kmz_file_name(best_track_folder(), date, unique);
}

ExportResult export_kmz(std::unique_ptr<StoredTrack>& track, const std::u16string& file_name,
                        const TrackTexts& texts)
{
    // A missing track, a track with no points, or one without a date exports nothing.
    if (!track || track->point_count() == 0 || !track->has_date()) {
        return ExportResult::nothing_to_do;
    }
    const std::u16string file = file_name.empty() ? kmz_file_name(track->date, false) : file_name;
    os::create_folders(os::get_folder(file));
    if (!store_track_files(*track)) {
        return report_failure(file, u"the track's files could not be brought to disk");
    }
    KmzWriter writer(file);
    add_runs(writer, *track, texts);
    // Files are added before close, and close runs even when an add failed; files_added then
    // selects which failure is reported.
    const bool files_added = add_track_files(writer, *track);
    if (!writer.close() || !files_added) {
        return report_failure(file, files_added ? u"the archive could not be completed"
                                                : u"a track file could not be stored");
    }
    // On success the caller's pointer is cleared, and the track is given up only after the archive
    // closed complete.
    track.reset();
    return ExportResult::exported;
}

ExportResult close_track(std::unique_ptr<StoredTrack>& track, const TrackTexts& texts)
{
    if (!track) {
        return ExportResult::nothing_to_do;
    }
    ExportResult result = ExportResult::nothing_to_do;
    // An empty track is not exported but still leads to the deletion below; after a failed export,
    // the function returns before the track's files are deleted.
    if (track->point_count() > 0) {
        result = export_kmz(track, kmz_file_name(track->date, true), texts);
    }
    if (result == ExportResult::failed) {
        return result;
    }
    track.reset();
    delete_today_files();
    return result;
}

bool open_today_track(std::unique_ptr<StoredTrack>& track, PushpinRestore& pushpin)
{
    // A temporary TrackMarks only probes today's marks file; without a date the caller's track and
    // pushpin stay as they were.
    if (!TrackMarks(today_track_path).has_date()) {
        return false;
    }
    // The old track is destroyed before the new one is built from the same path, and the pushpin
    // is reset so a track without pushpins restores nothing.
    track.reset();
    track = std::make_unique<StoredTrack>(today_track_path);
    pushpin = PushpinRestore();
    restore_pushpin(*track, pushpin);
    return true;
}
