#include "app/track/track_export.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/track/track_folders.h"
#include "app/track/track_steps.h"
#include "app/track/track_zone.h"
#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/kmz/kmz_writer.h"
#include "gps/track/track_reader.h"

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

constexpr KmzWriter::Color run_color{0, 0, 255};
constexpr double run_width = 4.0;

// The position of the next mark of kind 3 or higher after position, or the list's length.
std::size_t next_run_mark(const MarkList& marks, std::size_t position)
{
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

// Where the line of a run ends when the next run begins at next: on that run's first point, so
// that the lines join, unless a gap lies between; then, as at the end of the track, on the
// run's own last point.
std::int32_t line_end(const StoredTrack& stored, const TrackSteps& steps, std::int32_t next)
{
    if (next >= stored.point_count() ||
        !steps.joins(next, stored.track.point_at(next - 1), stored.track.point_at(next))) {
        return next;
    }
    return next + 1;
}

// A run's line over the points first to end - 1, cut where a gap lies between two of them (a
// Disconnect mark, a pause, or a step over a minute that a marks file without its Disconnect
// marks leaves inside a run): the stretches of two points or more, each from its first point up
// to its end, and their length as the track's steps count it. A lone point between two gaps
// draws no line. The line ends at the first point that cannot be read.
struct RunLine {
    std::vector<std::pair<std::int32_t, std::int32_t>> stretches;
    double length = 0.0;

    void add_stretch(std::int32_t from, std::int32_t to)
    {
        if (to - from >= 2)
            stretches.emplace_back(from, to);
    }
};

RunLine run_line(const StoredTrack& stored, const TrackSteps& steps, std::int32_t first,
                 std::int32_t end)
{
    constexpr std::int32_t points_per_block = 1024;
    gps::TrackReader reader(stored.track, points_per_block);
    RunLine line;
    std::int32_t stretch_first = first;
    const std::int32_t ended = steps.walk(
        reader, first, end, [&](std::int32_t index, const gps::Point&, bool joined, double metres) {
            if (joined) {
                line.length += metres;
            } else if (index > first) {
                line.add_stretch(stretch_first, index);
                stretch_first = index;
            }
            return true;
        });
    line.add_stretch(stretch_first, ended);
    return line;
}

// What a line of a run tells: the times of its own points. The run's figures are told once, by
// its placemark.
std::u16string line_description(const StoredTrack& stored, std::int32_t from, std::int32_t to,
                                const TrackZone& zone)
{
    return stamp_text(zone.local_time(stored.track.point_at(from).time)) + u" - " +
           format_clock(zone.local_time(stored.track.point_at(to - 1).time), true) + u"<br>";
}

// The distance is the length of the run's line, not the mark's value: the recorder accumulates
// the whole day's distance in the track's first mark and nothing in the others. The times are
// those of the run's own points; the duration is taken in UTC, so that a change to or from
// daylight saving within the run neither adds nor takes an hour.
std::u16string run_description(double length, const DateTime& first_utc, const DateTime& last_utc,
                               const TrackZone& zone, const TrackTexts& texts)
{
    return stamp_text(zone.local_time(first_utc)) + u" - " +
           format_clock(zone.local_time(last_utc), true) + u"<br>" + texts.translate(u"Distance") +
           u" " + format_length(length, true, true, texts.unit_system, texts.translate) + u"<br>" +
           texts.translate(u"Duration") + u" " +
           format_duration(last_utc.diff_seconds(first_utc), texts.translate) + u"<br>";
}

void add_breaks(KmzWriter& writer, const StoredTrack& stored, std::size_t from, std::size_t to,
                const TrackZone& zone, const TrackTexts& texts)
{
    const std::int32_t count = stored.point_count();
    for (std::size_t i = from; i < to; ++i) {
        const Mark& mark = stored.marks[i];
        if (mark.kind != mark_kind_break || mark.index < 0 || mark.index >= count) {
            continue;
        }
        const gps::Point point = stored.track.point_at(mark.index);
        writer.add_placemark(point, stamp_text(zone.local_time(point.time)),
                             mark_display_name(mark, texts.translate) + u" " +
                                 format_duration(mark.value, texts.translate),
                             u"coffee");
    }
}

// The position of the first run mark that stands on the same point as the one at position: run
// marks that share a point open one run between them, drawn once.
std::size_t first_run_mark_on_point(const MarkList& marks, std::size_t position)
{
    std::size_t first = position;
    for (std::size_t i = position; i > 0 && marks[i - 1].index == marks[position].index; --i) {
        if (marks[i - 1].kind >= mark_kind_disconnect)
            first = i - 1;
    }
    return first;
}

// Every run mark on the run's first point keeps its placemark: a pushpin set where the recording
// resumed, or before the track's first fix, stands beside the Disconnect or Track_begin mark.
void add_run_placemarks(KmzWriter& writer, const MarkList& marks, std::size_t from, std::size_t to,
                        const gps::Point& first, const std::u16string& description,
                        const TrackZone& zone, const TrackTexts& texts)
{
    const std::u16string stamp = stamp_text(zone.local_time(first.time));
    for (std::size_t i = from; i <= to; ++i) {
        const Mark& mark = marks[i];
        if (mark.kind >= mark_kind_disconnect)
            writer.add_placemark(first, mark_display_name(mark, texts.translate) + u" " + stamp,
                                 description, u"golf");
    }
}

// The run of the last run mark on a point; the others on that point open nothing of their own.
void add_run(KmzWriter& writer, const StoredTrack& stored, const TrackSteps& steps,
             std::size_t position, const TrackZone& zone, const TrackTexts& texts)
{
    const MarkList& marks = stored.marks;
    const Mark& mark = marks[position];
    const std::int32_t count = stored.point_count();
    const std::size_t next_position = next_run_mark(marks, position);
    // A mark beyond the end of level 0 (kept from a damaged archive) ends its run at the end.
    const std::int32_t next =
        next_position < marks.size() ? std::min(marks[next_position].index, count) : count;
    if (mark.index < 0 || mark.index >= next) {
        return;
    }
    const gps::Point first = stored.track.point_at(mark.index);
    const DateTime last_time = stored.track.point_at(next - 1).time;
    const std::u16string name =
        mark_display_name(mark, texts.translate) + u" " + stamp_text(zone.local_time(first.time));
    const RunLine line = run_line(stored, steps, mark.index, line_end(stored, steps, next));
    const std::u16string description =
        run_description(line.length, first.time, last_time, zone, texts);
    for (const auto& [from, to] : line.stretches)
        writer.add_track(stored.track, from, to, name, line_description(stored, from, to, zone),
                         run_color, run_width, false);
    const std::size_t opening = first_run_mark_on_point(marks, position);
    add_run_placemarks(writer, marks, opening, position, first, description, zone, texts);
    add_breaks(writer, stored, opening + 1, next_position, zone, texts);
}

void add_runs(KmzWriter& writer, const StoredTrack& stored, const TrackTexts& texts)
{
    const TrackSteps steps(stored.marks);
    const TrackZone zone(&stored);
    for (std::size_t i = 0; i < stored.marks.size(); ++i) {
        if (stored.marks[i].kind >= mark_kind_disconnect) {
            add_run(writer, stored, steps, i, zone, texts);
        }
    }
}

// Puts every file of the track's folder that belongs to a stored track into the archive, and
// the marks files kept aside beside it, whose marks no other file holds.
bool add_track_files(KmzWriter& writer, const StoredTrack& stored)
{
    FileCollector collector;
    walk_folder(collector, os::get_folder(stored.base_path), u"*.*", u"*", false);
    bool whole = true;
    for (const std::u16string& file : collector.files) {
        if (!is_track_file(file) && !is_kept_marks_file(file))
            continue;
        // A marks file read whole goes in as the list now is; one read in part stays as it is.
        const std::u16string name = os::get_file_name(file);
        const bool own_marks =
            !stored.read_in_part && os::paths_equal(name, os::get_file_name(stored.marks_path()));
        if (own_marks ? !writer.add_bytes(name, stored.file_text()) : !writer.add_file(file, u""))
            whole = false;
    }
    return whole;
}

// The marks file and every buffered point must be on disk before the files go into the archive.
// A track whose level files take no writes (a write-protected card) buffers nothing: its files
// go into the archive as they are, and the archive's document holds the marks as they are now.
bool store_track_files(StoredTrack& stored)
{
    if (!stored.track.is_writable())
        return stored.track.is_open();
    const bool saved = stored.save();
    const bool flushed = stored.track.flush();
    return saved && flushed;
}

// An archive is a finished track: no point follows its last, so the marks the recorder set for
// the next point (the Disconnect of a restart, a stop) have none there. A pushpin among them was
// set while the last fix still told the position, and stands on that point. Marks further on
// are what a damaged file held, kept as read.
MarkList archive_marks(const StoredTrack& stored)
{
    const std::int32_t count = stored.point_count();
    MarkList marks;
    for (const Mark& mark : stored.marks) {
        if (mark.index != count)
            marks.push_back(mark);
        else if (mark.kind == mark_kind_pushpin)
            marks.emplace_back(mark.name, count - 1, mark.kind, mark.value, mark.checked);
    }
    std::stable_sort(marks.begin(), marks.end(), mark_less);
    return marks;
}

ExportResult report_failure(const std::u16string& file, const char16_t* why)
{
    os::log() << u"export_kmz: " << os::expand_path(file) << u" not written (" << why
              << u"); the track stays\n";
    return ExportResult::failed;
}

} // namespace

ExportResult export_kmz(std::unique_ptr<StoredTrack>& track, const std::u16string& file_name,
                        const TrackTexts& texts)
{
    if (!track || track->point_count() == 0 || !track->has_date()) {
        return ExportResult::nothing_to_do;
    }
    const std::u16string file = file_name.empty() ? kmz_file_name(*track) : file_name;
    if (file.empty()) {
        return report_failure(os::join_path(best_track_folder(), date_text(track->date)),
                              u"every archive name of its date holds another track");
    }
    os::create_folders(os::get_folder(file));
    if (!store_track_files(*track)) {
        return report_failure(file, u"the track's files could not be brought to disk");
    }
    KmzWriter writer(file);
    // The archive's document and marks file tell the finished track; today's marks stay as the
    // recording left them.
    MarkList recorded = archive_marks(*track);
    std::swap(recorded, track->marks);
    add_runs(writer, *track, texts);
    const bool files_added = add_track_files(writer, *track);
    std::swap(recorded, track->marks);
    if (!writer.close() || !files_added) {
        return report_failure(file, files_added ? u"the archive could not be completed"
                                                : u"a track file could not be stored");
    }
    track.reset();
    return ExportResult::exported;
}
