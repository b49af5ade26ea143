#include "app/track/track_folders.h"

#include <algorithm>

#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/kmz/kmz_writer.h"

namespace {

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
    bool on_file(const std::u16string& path) override
    {
        if (!os::delete_file(path)) {
            os::log() << u"close_track could not delete " << os::expand_path(path) << u"\n";
        }
        return true;
    }
};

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
    if (last->index < stored.point_count()) {
        pushpin.point = stored.track.point_at(last->index);
        pushpin.state = 2;
    } else {
        pushpin.state = 1;
    }
}

} // namespace

void find_track_folders(std::vector<std::u16string>& folders)
{
    folders.clear();
    const std::u16string documents =
        os::strip_trailing_separator(os::expand_path(u"%my_documents%"));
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
    return best_track_folder(
        folders, [](const std::u16string& folder) { return os::get_total_space(folder); });
}

std::u16string kmz_file_name(const std::u16string& folder, const DateTime& date, bool unique)
{
    const std::u16string base = os::join_path(folder, date_text(date));
    if (unique) {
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

ExportResult close_track(std::unique_ptr<StoredTrack>& track, const TrackTexts& texts)
{
    if (!track) {
        return ExportResult::nothing_to_do;
    }
    ExportResult result = ExportResult::nothing_to_do;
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
    if (!TrackMarks(today_track_path).has_date()) {
        return false;
    }
    track.reset();
    track = std::make_unique<StoredTrack>(today_track_path);
    pushpin = PushpinRestore();
    restore_pushpin(*track, pushpin);
    return true;
}
