#include "app/track/track_folders.h"

#include <algorithm>

#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/kept_aside.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/zip/zip_reader.h"
#include "gps/kmz/kmz_writer.h"
#include "gps/track/track_point_record.h"

namespace {

// What follows the name of a file of today's track that was a link, set aside.
constexpr const char16_t* link_suffix = u".link";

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

// Deletes every file a walk meets but links (set aside, never the track's own); with spare_kept,
// a marks file kept aside stays (no archive holds it).
class FileDeleter : public os::Finder {
public:
    explicit FileDeleter(bool spare_kept) : spare_kept_(spare_kept) {}

    bool on_file(const std::u16string& path) override
    {
        if ((spare_kept_ && is_kept_marks_file(path)) || os::is_link(path))
            return true;
        if (!os::delete_file(path)) {
            os::log() << u"close_track could not delete " << os::expand_path(path) << u"\n";
        }
        return true;
    }

private:
    bool spare_kept_;
};

void delete_today_files(bool spare_kept)
{
    FileDeleter deleter(spare_kept);
    walk_folder(deleter, today_folder, u"*.*", u"*", false);
}

// Every level file opened and level 0 holds no point: nothing of the files can be lost. A level
// that did not open (one beyond 2 GiB) may hold a whole recording.
bool holds_nothing(const StoredTrack& stored)
{
    return stored.track.is_open() && stored.point_count() == 0;
}

// Level 0 of today's track holds a point, looked up without opening the level files, which
// would make them.
bool today_holds_points()
{
    return FileInfo(gps::Track::level_path(today_track_path, 0)).size() >= TrackPointRecord::kSize;
}

// Moves file aside under base's names (os::keep_aside, which logs it), or removes it when they
// hold it already; the file stays as it was for whoever looks into it. why tells the log what is
// wrong with it. True when file's place is free.
bool keep_file_aside(const std::u16string& file, const std::u16string& base, const char16_t* why)
{
    return os::keep_aside(file, base, u"open_today_track: " + os::expand_path(file) + u" " + why) !=
           os::KeptAside::failed;
}

// A marks file that gave no date and holds something (it was refused, or holds marks) is
// moved out of the way of the one the track writes now, before anything can write over it.
// True when the marks file's place is free for the track's own. A file that cannot be moved is
// not written over when it was read only in part.
bool keep_undated_marks_file(const TrackMarks& marks)
{
    const std::u16string path = marks.marks_path();
    if (marks.has_date() || !FileInfo(path).exists() ||
        (!marks.read_in_part && marks.marks.empty()))
        return false;
    return keep_file_aside(path, kept_marks_name(path), u"gave no date");
}

// A link already set aside ("track.0.link", "track.0.link_1" ...): nothing reads it, so it stays.
bool is_set_aside_link(const std::u16string& path)
{
    const std::u16string name = os::get_file_name(path);
    const std::u16string suffix = link_suffix;
    const std::size_t at = name.rfind(suffix);
    if (at == std::u16string::npos || at == 0)
        return false;
    const std::u16string rest = name.substr(at + suffix.size());
    return rest.empty() || (rest.size() > 1 && rest[0] == u'_' &&
                            std::all_of(rest.begin() + 1, rest.end(),
                                        [](char16_t c) { return fundo::is_digit(c); }));
}

// Collects the links a walk of today's folder meets, to files, to folders or to nothing.
class LinkCollector : public os::Finder {
public:
    bool on_file(const std::u16string& path) override { return collect(path); }
    bool on_folder(const std::u16string& path) override { return collect(path); }

    std::vector<std::u16string> links;

private:
    bool collect(const std::u16string& path)
    {
        if (os::is_link(path) && !is_set_aside_link(path))
            links.push_back(path);
        return true;
    }
};

// Any file of today's folder that is a symbolic link would be read or written through, whatever
// its name (a level file, the marks file, the files kept or staged beside them, the day's
// distance, the waiting pushpins): it is moved aside as "<name>.link" (or "_1" ...; the link
// itself, its target untouched), and the track goes on without it.
void set_links_aside()
{
    LinkCollector collector;
    walk_folder(collector, today_folder, u"*.*", u"*", false);
    for (const std::u16string& link : collector.links)
        keep_file_aside(link, link + link_suffix,
                        u"is a link, never to be read or written through");
}

// The local time of the first point whose time gives a date; the default value when none does.
DateTime first_point_date(const StoredTrack& stored)
{
    for (std::int32_t i = 0; i < stored.point_count(); ++i) {
        const DateTime local = to_local_time(stored.track.point_at(i).time);
        if (!local.equals(DateTime()))
            return local;
    }
    return DateTime();
}

// Today's points whose marks file gave no date (missing, empty or torn): the track takes the
// local date of its first dated point, as the recorder set it, and keeps the marks that could
// be read; with none, it begins with a Track_begin mark at its first point.
void date_from_first_point(StoredTrack& stored)
{
    stored.date = first_point_date(stored);
    if (!stored.has_date())
        return;
    if (stored.marks.empty())
        stored.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    os::log() << u"open_today_track: today's " << stored.point_count()
              << u" points reopen with the date of their first point, "
              << stored.date.to_compact_text() << u"\n";
}

// What a power loss leaves of the level files: records of zeros (cut when the track opened, or
// zeroed in place, which are left out here), records of other bytes, and levels that no longer
// fit level 0.
void repair_levels(StoredTrack& stored, const StoredTrack::RepairSteps& after_step)
{
    if (!stored.track.is_open())
        return;
    if (!stored.drop_non_fixes(after_step) && !stored.track.check_levels())
        stored.track.rebuild_levels();
}

// Marks past the end of level 0 lost their points (a level file lost or cut): left in the list,
// they would stand on points recorded later. They leave it and are kept aside whole, their notes
// with them, as a marks file of their own that goes into the archive. True when some left.
bool keep_marks_beyond_points(StoredTrack& stored)
{
    const std::int32_t end = stored.point_count();
    const auto beyond = [end](const Mark& mark) { return mark.index > end; };
    if (std::none_of(stored.marks.begin(), stored.marks.end(), beyond))
        return false;
    TrackMarks aside = stored;
    aside.marks.clear();
    std::copy_if(stored.marks.begin(), stored.marks.end(), std::back_inserter(aside.marks), beyond);
    const std::u16string kept = kept_beyond_marks_name(stored.marks_path());
    const std::u16string written = kept + u".new";
    if (aside.save_to(written))
        keep_file_aside(written, kept, u"holds the marks beyond the track's points");
    os::log() << u"open_today_track: " << static_cast<std::int32_t>(aside.marks.size())
              << u" mark(s) beyond the track's " << end << u" points left out\n";
    stored.marks.erase(std::remove_if(stored.marks.begin(), stored.marks.end(), beyond),
                       stored.marks.end());
    return true;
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

// "<base>.kmz" for 0, else "<base>_<n>.kmz".
std::u16string numbered_name(const std::u16string& base, std::int32_t n)
{
    std::u16string name = base;
    if (n > 0)
        fundo::append_int(name += u"_", n);
    return name + u".kmz";
}

// The number of an archive name of the date ("" 0, "_1" 1 ... "_9999"); -1 for any other name.
std::int32_t archive_number(const std::u16string& rest)
{
    if (rest.empty())
        return 0;
    if (rest.size() < 2 || rest.size() > 5 || rest[0] != u'_' || rest[1] == u'0' ||
        !std::all_of(rest.begin() + 1, rest.end(), [](char16_t c) { return fundo::is_digit(c); }))
        return -1;
    std::int32_t n = 0;
    for (std::size_t i = 1; i < rest.size(); ++i)
        n = n * 10 + (rest[i] - u'0');
    return n;
}

// The archives of a date that folder holds ("<base>.kmz", "<base>_N.kmz"), in the order of N:
// one walk of the folder, however many names are free between them.
class DateArchives : public os::Finder {
public:
    explicit DateArchives(const std::u16string& base) : title_(os::get_file_name(base)) {}

    bool on_file(const std::u16string& path) override
    {
        const std::u16string title = os::get_file_title(path);
        if (!os::paths_equal(os::get_extension(path), u"kmz") || !title.starts_with(title_))
            return true;
        const std::int32_t n = archive_number(title.substr(title_.size()));
        if (n >= 0 && n <= max_track_number)
            found.emplace_back(n, path);
        return true;
    }

    std::vector<std::pair<std::int32_t, std::u16string>> found;

private:
    std::u16string title_;
};

std::vector<std::u16string> date_archives(const std::u16string& folder, const std::u16string& base)
{
    DateArchives archives(base);
    walk_folder(archives, folder, os::get_file_name(base) + u"*.kmz", u"*", false);
    std::sort(archives.found.begin(), archives.found.end());
    std::vector<std::u16string> paths;
    for (auto& [n, path] : archives.found)
        paths.push_back(std::move(path));
    return paths;
}

// Whether the open entry (of `records` level-0 records) holds, record for record, the start of
// the track's level 0: read and compared a block at a time.
bool holds_level_0_start(ZipReader& archive, const StoredTrack& track, std::int32_t records)
{
    constexpr std::int32_t block = 4096;
    std::vector<std::uint8_t> held(static_cast<std::size_t>(block) * TrackPointRecord::kSize);
    std::vector<std::uint8_t> own(held.size());
    for (std::int32_t first = 0; first < records; first += block) {
        const std::int32_t n = std::min(block, records - first);
        const std::int32_t bytes = n * TrackPointRecord::kSize;
        if (archive.read(held.data(), bytes) != bytes ||
            track.track.read_records(0, first, n, own.data()) != n ||
            !std::equal(held.begin(), held.begin() + bytes, own.begin()))
            return false;
    }
    return !archive.failed();
}

// A name that no file holds, in one of the track folders (a card taken out leaves its names).
bool is_free_in_track_folder(const std::u16string& path)
{
    if (FileInfo(path).exists())
        return false;
    std::vector<std::u16string> folders;
    find_track_folders(folders);
    const std::u16string folder = os::get_folder(path);
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::u16string& f) { return os::paths_equal(f, folder); });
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

std::u16string kmz_file_name(const std::u16string& folder, const StoredTrack& track)
{
    const std::u16string base = os::join_path(folder, date_text(track.date));
    for (const std::u16string& held : date_archives(folder, base))
        if (holds_own_export(held, track))
            return held;
    for (std::int32_t n = 0; n <= max_track_number; ++n) {
        const std::u16string candidate = numbered_name(base, n);
        if (!FileInfo(candidate).exists())
            return candidate;
    }
    return u"";
}

std::u16string kmz_file_name(StoredTrack& track)
{
    const std::u16string& kept = track.archive;
    if (kept.empty() || !(holds_own_export(kept, track) || is_free_in_track_folder(kept)))
        track.archive = kmz_file_name(best_track_folder(), track);
    return track.archive;
}

const std::u16string& archive_name(StoredTrack& track)
{
    if (track.archive.empty())
        kmz_file_name(track);
    return track.archive;
}

bool holds_own_export(const std::u16string& path, const StoredTrack& track)
{
    const std::int32_t count = track.point_count();
    if (count == 0)
        return false;
    ZipReader archive(path);
    const std::u16string level_0 = os::get_file_name(gps::Track::level_path(track.base_path, 0));
    if (!archive.open_file(level_0))
        return false;
    // A track only grows at its end, so its earlier export holds no more points than it does.
    const std::int32_t held = archive.size();
    if (held <= 0 || held % TrackPointRecord::kSize != 0 || held / TrackPointRecord::kSize > count)
        return false;
    return holds_level_0_start(archive, track, held / TrackPointRecord::kSize);
}

ExportResult close_track(std::unique_ptr<StoredTrack>& track, const TrackTexts& texts,
                         std::u16string* archive)
{
    if (!track) {
        return ExportResult::nothing_to_do;
    }
    ExportResult result = ExportResult::nothing_to_do;
    if (track->point_count() > 0) {
        const std::u16string name = kmz_file_name(*track);
        result = export_kmz(track, name, texts);
        if (result == ExportResult::exported && archive != nullptr)
            *archive = name;
    }
    if (result == ExportResult::failed) {
        return result;
    }
    if (result == ExportResult::nothing_to_do && !holds_nothing(*track)) {
        os::log() << u"close_track: today's track files hold what no archive holds; they stay\n";
        return ExportResult::failed;
    }
    track.reset();
    // An archive written now holds the marks files kept aside; without one they stay.
    delete_today_files(result != ExportResult::exported);
    return result;
}

bool open_today_track(std::unique_ptr<StoredTrack>& track, PushpinRestore& pushpin,
                      const StoredTrack::RepairSteps& after_repair_step)
{
    set_links_aside();
    StoredTrack::finish_repair(today_track_path, after_repair_step);
    const TrackMarks marks(today_track_path);
    if (!marks.has_date() && !today_holds_points()) {
        keep_undated_marks_file(marks);
        return false;
    }
    track.reset();
    track = std::make_unique<StoredTrack>(today_track_path);
    if (!track->has_date() && keep_undated_marks_file(*track))
        track->read_in_part = false;
    repair_levels(*track, after_repair_step);
    const bool marks_left = keep_marks_beyond_points(*track);
    if (!track->has_date())
        date_from_first_point(*track);
    if (marks_left)
        track->save();
    pushpin = PushpinRestore();
    restore_pushpin(*track, pushpin);
    return true;
}
