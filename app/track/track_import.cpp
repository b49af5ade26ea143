/*
 * Unpacks a track archive into an import folder, opens it as a StoredTrack and, at finish, writes
 * it back through the document only when something changed. open clears the previous state and
 * runs unpack; unpack reads the zip directory, picks the track and kept-marks entries, and holds
 * them to ImportLimits and to the folder's free space before extracting any. open_track then reads
 * the track, drops non-fix records or rebuilds levels, and checks its marks. Every failure goes
 * through refuse, which records and logs the reason, drops the track and empties the folder.
 * opened_marks_ and levels_rebuilt_ carry over from open to finish, which uses them to decide
 * whether to export.
 */
#include "app/track/track_import.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/document/document.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/zip/zip_names.h"
#include "gps/kmz/google_earth_kmz.h"

namespace {

// Deletes every file a walk meets and remembers whether one stayed.
class FileRemover : public os::Finder {
public:
    bool on_file(const std::u16string& path) override
    {
        // A failed delete counts only if the file is still there afterwards, so a file that
        // vanished meanwhile does not make the emptying fail.
        if (!os::delete_file(path) && FileInfo(path).exists()) {
            all_removed = false;
        }
        return true;
    }

    bool all_removed = true;
};

std::u16string decimal(std::uint64_t value)
{
    // The ASCII digits widen one to one, so 1024 becomes u"1024".
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void log_errors(const gps::GoogleEarthKMZ& archive)
{
    for (const std::u16string& error : archive.errors()) {
        os::log() << error << u"\n";
    }
}

} // namespace

TrackImport::TrackImport(std::u16string archive_path, std::u16string folder, ImportLimits limits)
    : archive_path_(std::move(archive_path)), folder_(std::move(folder)), limits_(limits)
{}

TrackImport::~TrackImport() = default;

TrackImport::Opened TrackImport::open()
{
    // Clears what an earlier open on this object left, so opening again starts from nothing.
    track_.reset();
    opened_marks_.clear();
    levels_rebuilt_ = false;
    problem_.clear();
    const Opened unpacked = unpack();
    // Only a successful unpack goes on to read the track; any other result is returned as it is.
    return unpacked == Opened::track ? open_track() : unpacked;
}

TrackImport::Opened TrackImport::unpack()
{
    gps::GoogleEarthKMZ archive(archive_path_, gps::GoogleEarthKMZ::read_mode);
    if (archive.failed()) {
        // The archive's own errors are logged before refuse adds the one-line reason.
        log_errors(archive);
        return refuse(Opened::not_an_archive, u"it is not a zip archive");
    }
    const Opened unpacked = unpack_from(archive);
    // The archive's errors are logged only on failure, so a clean import adds nothing to the log.
    if (unpacked != Opened::track) {
        log_errors(archive);
    }
    return unpacked;
}

TrackImport::Opened TrackImport::unpack_from(gps::GoogleEarthKMZ& archive)
{
    const std::vector<ZipEntryInfo> entries = archive.entries();
    // A damaged directory shows only through failed() after entries() has run, so it is checked
    // before the list is used.
    if (archive.failed()) {
        return refuse(Opened::damaged, u"its directory is damaged");
    }
    // The entry count is checked before any name is inspected, so a huge directory is refused
    // without walking it.
    if (entries.size() > limits_.max_entries) {
        return refuse(Opened::too_large, u"it holds " + decimal(entries.size()) +
                                             u" entries, more than " +
                                             decimal(limits_.max_entries));
    }
    std::vector<std::u16string> names;
    std::uint64_t total = 0;
    const Opened selected = select_entries(entries, names, total);
    if (selected != Opened::track) {
        return selected;
    }
    // The folder is emptied only after every stated size has passed the limits.
    if (!empty_folder()) {
        return refuse(Opened::not_unpacked, u"the import folder could not be emptied");
    }
    // Measured once the previous import is gone: what it took is free for this one.
    const Opened fits = check_free_space(total);
    if (fits != Opened::track) {
        return fits;
    }
    for (const std::u16string& name : names) {
        // A failed extract goes through refuse, which empties the folder again, so no partly
        // unpacked track remains.
        if (!archive.extract(name, folder_)) {
            return refuse(Opened::damaged, u"its entry '" + name + u"' could not be unpacked");
        }
    }
    return Opened::track;
}

// The names of the entries to unpack and the bytes they state, once those passed the limits.
TrackImport::Opened TrackImport::select_entries(const std::vector<ZipEntryInfo>& entries,
                                                std::vector<std::u16string>& names,
                                                std::uint64_t& total)
{
    for (const ZipEntryInfo& entry : entries) {
        // A marks file kept aside goes along, so that writing the archive anew keeps it.
        const bool taken = is_track_file(entry.name) || is_kept_marks_file(entry.name);
        // Entries whose extract name is empty are skipped rather than refused.
        if (!taken || zip_extract_name(entry.name).empty()) {
            continue;
        }
        const Opened checked = check_entry(entry);
        if (checked != Opened::track) {
            return checked;
        }
        // The sizes summed here are the ones the directory states; the data is checked against
        // them during extraction.
        total += entry.size;
        names.push_back(entry.name);
    }
    // Each entry has passed its own check by now; the sum is held to max_bytes only after the
    // loop.
    if (total > limits_.max_bytes) {
        return refuse(Opened::too_large, u"its track files take " + decimal(total) +
                                             u" bytes, more than " + decimal(limits_.max_bytes));
    }
    return Opened::track;
}

// A marks file has a bound of its own, which every file the recorder writes keeps to however
// well it packs (a note of one character repeated packs a thousandfold); the other entries are
// held to the packing ratio.
TrackImport::Opened TrackImport::check_entry(const ZipEntryInfo& entry)
{
    if (os::paths_equal(os::get_extension(entry.name), u"xml")) {
        if (entry.size > limits_.max_marks_bytes) {
            return refuse(Opened::too_large, u"its marks file '" + entry.name + u"' takes " +
                                                 decimal(entry.size) + u" bytes, more than " +
                                                 decimal(limits_.max_marks_bytes));
        }
        return Opened::track;
    }
    // Entries up to ratio_floor pass whatever their ratio. The division truncates: an entry of
    // 2,097,152 bytes stored in 20,000 gives 20,971, which is more than 20,000, so with the
    // default ratio of 100 it is refused.
    if (entry.size > limits_.ratio_floor &&
        entry.size / limits_.max_ratio > entry.compressed_size) {
        return refuse(Opened::too_large, u"its entry '" + entry.name + u"' expands " +
                                             decimal(entry.compressed_size) + u" bytes to " +
                                             decimal(entry.size));
    }
    return Opened::track;
}

TrackImport::Opened TrackImport::check_free_space(std::uint64_t total)
{
    const double free = os::get_free_space(folder_);
    // A free space of zero or less is taken as unknown, and then the check is skipped.
    if (free > 0 && static_cast<double>(total) > free) {
        return refuse(Opened::too_large, u"its track files take " + decimal(total) +
                                             u" bytes, more than the free space of the import "
                                             u"folder");
    }
    return Opened::track;
}

bool TrackImport::empty_folder()
{
    // The folder is created first, so the first import has a folder to unpack into.
    if (!os::create_folders(folder_)) {
        return false;
    }
    FileRemover remover;
    walk_folder(remover, folder_, u"*.*", u"*", false);
    return remover.all_removed;
}

TrackImport::Opened TrackImport::open_track()
{
    track_ = std::make_unique<StoredTrack>(os::join_path(folder_, track_name));
    // A missing dated marks file is reported as no_track before the level files are looked at.
    if (!track_->has_date()) {
        return refuse(Opened::no_track, u"it holds no dated marks file");
    }
    if (!track_->track.is_open()) {
        return refuse(Opened::not_unpacked, u"the level files could not be opened");
    }
    // The archive of a day a power loss damaged may hold records that are no fixes: they leave
    // the track, and the archive is written anew without them.
    if (track_->drop_non_fixes()) {
        levels_rebuilt_ = true;
    } else if (!track_->track.check_levels()) {
        levels_rebuilt_ = true;
        if (!track_->track.rebuild_levels()) {
            return refuse(Opened::not_unpacked, u"its level files could not be rebuilt");
        }
    }
    const Opened checked = check_marks();
    if (checked != Opened::track) {
        return checked;
    }
    // The copy is taken after any repair, so finish compares against the marks as they were
    // opened.
    opened_marks_ = track_->marks;
    return Opened::track;
}

TrackImport::Opened TrackImport::check_marks()
{
    if (track_->marks_cut) {
        return refuse(Opened::too_large,
                      u"its track has more than " + decimal(TrackMarks::max_marks) + u" marks");
    }
    const std::int32_t end = track_->point_count();
    const auto beyond = std::count_if(track_->marks.begin(), track_->marks.end(),
                                      [end](const Mark& mark) { return mark.index > end; });
    if (beyond > 0) {
        os::log() << u"TrackImport: " << decimal(static_cast<std::uint64_t>(beyond))
                  << u" mark(s) beyond the track's end kept as read\n";
    }
    return Opened::track;
}

TrackImport::Opened TrackImport::refuse(Opened reason, const std::u16string& why)
{
    problem_ = why;
    os::log() << u"TrackImport: '" << os::expand_path(archive_path_) << u"' not opened: " << why
              << u"\n";
    // The refused track's files go with the import folder: its marks need no writing first.
    if (track_)
        track_->reset_marks();
    track_.reset();
    levels_rebuilt_ = false;
    // The result of emptying is ignored; the caller gets the refusal reason either way.
    empty_folder();
    return reason;
}

TrackImport::Finished TrackImport::finish(Document& document)
{
    // Cleared so that a finish that does not fail leaves problem() empty.
    problem_.clear();
    if (!track_) {
        return Finished::unchanged;
    }
    // With no rebuild and unchanged marks, nothing is written and the track is closed.
    if (!levels_rebuilt_ && marks_lists_equal(opened_marks_, track_->marks)) {
        track_.reset();
        return Finished::unchanged;
    }
    // The view may have added marks anywhere; the export reads the runs in index order.
    track_->sort_marks();
    switch (document.export_kmz(track_, archive_path_)) {
    case ExportResult::exported:
        return Finished::written;
    case ExportResult::nothing_to_do:
        // Nothing was exported, so the archive stays untouched and the track is closed.
        track_.reset();
        return Finished::unchanged;
    case ExportResult::failed:
        // On failure track_ stays open, so the caller can keep the view or call finish again.
        break;
    }
    problem_ = u"the archive could not be written anew";
    os::log() << u"TrackImport: '" << os::expand_path(archive_path_) << u"' not written back\n";
    return Finished::failed;
}
