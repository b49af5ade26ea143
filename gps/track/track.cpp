/*
 * Keeps a track as one append-buffered file per level. Level 0 holds every point as a
 * TrackPointRecord. Each coarser level n gets a LevelRecord only when the point lies at least
 * thresholds_[n] from that level's last record, and the record names the level-0 index and the
 * last record of the level below. Opening sets aside levels that no index reaches and cuts torn or
 * all-zero tails. Every rewrite or cut must end in forget_references, which drops the cached last
 * point of each level, pages_ and the renderer. Reads go through read_records, which bounds each
 * request by get_count.
 */
#include "gps/track/track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "base/fundo/text_o_stream.h"
#include "base/os/file.h"
#include "base/os/file_replace.h"
#include "base/os/file_system.h"
#include "base/os/kept_aside.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/time.h"
#include "base/time/stopwatch.h"
#include "gps/geo/geodesy.h"
#include "gps/track/append_read_file.h"
#include "gps/track/level_reader.h"
#include "gps/track/little_endian.h"
#include "gps/track/stored_coordinates.h"
#include "gps/track/track_extent.h"
#include "gps/track/track_point_record.h"
#include "gps/track/track_renderer.h"

namespace gps {
namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
// Level-0 records read at a time by the rebuild.
constexpr std::int32_t kRebuildChunk = 4096;
// A free-space measurement is trusted this long while no buffer is written.
constexpr double kFreeSpaceMaxAge = 1.0;

// The point as level 0 stores it, with only what the level tests use.
Point stored_position(std::int32_t longitude, std::int32_t latitude, std::int32_t altitude)
{
    // Rebuilds the point from its stored fixed-point fields, so that level distances use the
    // position the file holds. Altitude is in hundredths, so 12345 gives 123.45.
    Point point;
    point.longitude = stored_to_degrees(longitude);
    point.latitude = stored_to_degrees(latitude);
    point.altitude = altitude * 0.01;
    return point;
}

Point stored_position(const TrackPointRecord& record)
{
    return stored_position(record.longitude, record.latitude, record.altitude);
}

// Whether the level's records, up to the last one that holds a byte other than zero, number more
// than an index counts: no index of the track reaches those past it. Zeros after them (blocks a
// power loss or a copy left allocated but never written, or a hole) do not count; opening cuts
// them off.
bool lies_past_every_index(const std::u16string& path, std::int32_t record)
{
    os::File file(path, os::File::open_read, os::File::Links::refuse);
    // The bytes that int32 record indices can reach, which is kMaxInt records of this size. A file
    // no longer than that cannot hold unreachable records.
    const std::int64_t reach = std::int64_t{kMaxInt} * record;
    if (file.failed() || file.length() <= reach)
        return false;
    // A negative data end lets the length alone decide. Otherwise, only non-zero data beyond the
    // reach counts.
    const std::int64_t end = file.data_end();
    return end < 0 || end > reach;
}

} // namespace

Track::Viewport::Viewport(const Point& centre, double radius, double resolution)
    : centre(centre), radius(radius), resolution(resolution)
{}

Track::Track(const std::u16string& base_path) : base_path_(base_path)
{
    for (int n = 0; n < kLevels; ++n) {
        // Level 0 takes every point; level n needs a distance of 4^(n-1), so levels 1, 2 and 3
        // need 1, 4 and 16.
        thresholds_[n] = n == 0 ? 0.0 : std::ldexp(1.0, 2 * (n - 1));
        // Runs before the level's file is opened, so a level that was moved aside opens as a
        // fresh, empty file.
        set_aside_if_past_every_index(n);
        levels_[n] =
            std::make_unique<AppendReadFile>(level_path(base_path, n), level_buffer_size(n));
    }
    os::log() << u"Track::Track {" << base_path_ << u"}\n";
    // Needs every level open, since it truncates through the AppendReadFile objects.
    cut_torn_records();
}

Track::~Track()
{
    os::log() << u"Track::~Track {" << base_path_ << u"}\n";
}

std::u16string Track::level_path(const std::u16string& base_path, int level)
{
    std::u16string path = base_path;
    path.push_back(u'.');
    path.push_back(static_cast<char16_t>(u'0' + level));
    return path;
}

std::int32_t Track::level_buffer_size(int level)
{
    // Level 0 gets 32 KiB. Level n gets 16 x (1024 >> n) bytes, e.g. 8 KiB at level 1 and 32 bytes
    // at level 9, and never less than 16 bytes.
    if (level <= 0) {
        return 32 * 1024;
    }
    return 16 * std::max(1, 1024 >> level);
}

double Track::threshold(int level) const
{
    return level >= 0 && level < kLevels ? thresholds_[level] : 0.0;
}

bool Track::is_open() const
{
    return std::none_of(levels_.begin(), levels_.end(),
                        [](const auto& level) { return level->failed(); });
}

bool Track::is_writable() const
{
    // A failed level does not count against writability here; is_open is what reports failures.
    return std::none_of(levels_.begin(), levels_.end(),
                        [](const auto& level) { return !level->failed() && !level->writable(); });
}

void Track::set_free_space_probe(std::function<double(const std::u16string&)> probe)
{
    free_space_probe_ = std::move(probe);
    // Forces the next has_room to measure with the new probe.
    free_space_measured_at_ = -1.0;
}

// A level whose records no index reaches is damage: it is set aside whole under
// "<level>.unreachable" and the level starts afresh beside it (levels 1 to 9 are rebuilt from
// level 0), so the recording goes on; set_aside_levels tells of it.
void Track::set_aside_if_past_every_index(int level)
{
    const std::u16string path = level_path(base_path_, level);
    if (!lies_past_every_index(path, record_size(level)))
        return;
    const os::KeptAside kept =
        os::keep_aside(path, path + u".unreachable",
                       u"Track: level " + std::u16string(1, static_cast<char16_t>(u'0' + level)) +
                           u" holds more records than an index counts");
    // Only a level that was actually moved is reported. If the move failed, the level stays and
    // get_count caps its count at kMaxInt.
    if (kept != os::KeptAside::failed)
        set_aside_levels_.push_back(os::expand_path(path));
}

void Track::cut_torn_records()
{
    for (int n = 0; n < kLevels; ++n) {
        const std::int64_t size = levels_[n]->size();
        // A partial record left at the end. For example, a size of 1000 with 16-byte records
        // leaves 8 torn bytes and is cut to 992.
        const auto torn = static_cast<std::int32_t>(size % record_size(n));
        if (torn != 0) {
            os::log() << u"Track: level " << n << u" ends in a torn record of " << torn
                      << u" bytes, cut off\n";
            levels_[n]->truncate(size - torn);
        }
        const std::int64_t count = levels_[n]->size() / record_size(n);
        // Counted after the torn bytes are gone, so only whole records are compared.
        const std::int64_t kept = count_without_zero_tail(n);
        if (kept < count) {
            os::log() << u"Track: level " << n << u" ends in " << count - kept
                      << u" records of zeros, cut off\n";
            levels_[n]->truncate(kept * record_size(n));
        }
    }
    // The cuts change the counts, so last points and pages read earlier no longer hold.
    forget_references();
}

// The records of the level up to its last one that holds a byte other than zero, found back from
// the end over the holes the file system keeps; counted in 64 bits, since zeros may lie past
// every index.
std::int64_t Track::count_without_zero_tail(int level)
{
    const std::int32_t size = record_size(level);
    const std::int64_t count = levels_[level]->size() / size;
    const std::int64_t end = levels_[level]->data_end();
    // Rounds the data end up to a whole record, so a record with any non-zero byte is kept: size
    // 16 and end 40 give 3 records. A negative end keeps the full count.
    return end < 0 ? count : std::min(count, (end + size - 1) / size);
}

std::int32_t Track::get_count(int level) const
{
    // Out-of-range levels count 0, and read_records relies on this to reject them.
    if (level < 0 || level >= kLevels) {
        return 0;
    }
    // Records past every index (a level that could not be set aside) are out of reach.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(levels_[level]->size() / record_size(level), kMaxInt));
}

std::int64_t Track::get_size() const
{
    std::int64_t total = 0;
    for (const auto& level : levels_) {
        total += level->size();
    }
    return total;
}

bool Track::clear()
{
    bool cleared = true;
    for (const auto& level : levels_) {
        // Every level is truncated even after one fails; the result is true only if all succeeded.
        cleared = level->truncate(0) && cleared;
    }
    forget_references();
    return cleared;
}

bool Track::flush()
{
    bool flushed = true;
    for (const auto& level : levels_) {
        // As in clear, no level is skipped after a failure.
        flushed = level->flush() && flushed;
    }
    return flushed;
}

std::int32_t Track::read_records(int level, std::int32_t first, std::int32_t count,
                                 std::uint8_t* bytes) const
{
    const std::int32_t available = get_count(level);
    // A bad or empty request reads nothing, so callers go by the returned count.
    if (first < 0 || count <= 0 || first >= available) {
        return 0;
    }
    // Clipped to the records present. For example, 10 available, first 8 and count 5 read 2.
    count = std::min(count, available - first);
    const std::int32_t size = record_size(level);
    AppendReadFile& file = *levels_[level];
    if (level != 0) {
        // Levels above 0 are served through pages_; level 0 is read directly from its file.
        return pages_.read(level, file, available, first, count, bytes);
    }
    if (!file.set_position(std::int64_t{first} * size)) {
        return 0;
    }
    // A short read yields only the whole records it holds.
    return file.read(bytes, count * size) / size;
}

bool Track::get_point(std::int32_t index, Point& point) const
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    if (read_records(0, index, 1, bytes) != 1) {
        return false;
    }
    point = TrackPointRecord::decode(bytes).to_point();
    return true;
}

Point Track::point_at(std::int32_t index) const
{
    Point point;
    // On a failed read the default Point comes back; callers that must tell the difference use
    // get_point.
    get_point(index, point);
    return point;
}

bool Track::get_location(std::int32_t index, Location& location) const
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    if (read_records(0, index, 1, bytes) != 1) {
        return false;
    }
    // Decodes only longitude and latitude, at offsets 0 and 4, and keeps the level-0 index beside
    // them.
    location = Location{get_little_endian(bytes, 4), get_little_endian(bytes + 4, 4), index};
    return true;
}

bool Track::get_lat_lon(std::int32_t index, double& longitude, double& latitude) const
{
    Location location;
    if (!get_location(index, location)) {
        return false;
    }
    longitude = stored_to_degrees(location.longitude);
    latitude = stored_to_degrees(location.latitude);
    return true;
}

double Track::get_altitude(std::int32_t index) const
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    if (read_records(0, index, 1, bytes) != 1) {
        return 0.0;
    }
    // Altitude is stored at offset 8, in hundredths.
    return get_little_endian(bytes + 8, 4) * 0.01;
}

double Track::get_speed(std::int32_t index) const
{
    std::uint8_t bytes[TrackPointRecord::kSize];
    if (read_records(0, index, 1, bytes) != 1) {
        return 0.0;
    }
    // Speed is the 3-byte field at offset 12, sign-extended, in hundredths. A negative value such
    // as bytes FF FF FF (-1) reads as 0.
    return std::max(get_little_endian(bytes + 12, 3), 0) * 0.01;
}

bool Track::read_level_record(int level, std::int32_t index, LevelRecord& record) const
{
    // Level 0 uses a different record layout, so only levels 1 and above are decoded here.
    if (level < 1 || level >= kLevels) {
        return false;
    }
    std::uint8_t bytes[LevelRecord::kSize];
    if (read_records(level, index, 1, bytes) != 1) {
        return false;
    }
    record = LevelRecord::decode(bytes);
    return true;
}

bool Track::write_level_record(int level, const LevelRecord& record)
{
    // make_room must leave space for a whole record before anything is written.
    if (level < 1 || level >= kLevels || !make_room(level)) {
        return false;
    }
    std::uint8_t bytes[LevelRecord::kSize];
    record.encode(bytes);
    return levels_[level]->write(bytes, LevelRecord::kSize) == LevelRecord::kSize;
}

bool Track::needs_level_record(const Point& point, int level, bool force)
{
    if (level < 0 || level >= kLevels) {
        return false;
    }
    // Level 0 takes every point, and an empty track or empty level takes the first point. Force
    // makes every level take the point.
    if (force || level == 0 || get_count(0) == 0 || get_count(level) == 0) {
        return true;
    }
    // May read the level's last record and its level-0 point from disk when nothing is cached.
    const std::optional<Point>& last = reference(level);
    if (!last) {
        return true;
    }
    return distance(point, *last, true) >= thresholds_[level];
}

bool Track::append(const Point& point, bool force)
{
    // The count before writing is the index the new point will get in level 0.
    const std::int32_t index = get_count(0);
    if (!is_writable())
        return false;
    // At kMaxInt points no index is left, so nothing is written.
    const std::int32_t reached = index < kMaxInt ? levels_reached(point, force) : 0;
    if (reached > 0 && !has_room(reached)) {
        return false;
    }
    const bool written = reached > 0 && write_point(point, index, reached);
    // Any failure, including a full volume, counts as the levels being full; the state is logged
    // only when it changes.
    note_levels_full(!written);
    return written;
}

void Track::note_levels_full(bool full)
{
    if (full != levels_full_)
        os::log() << u"Track::append: the levels " << (full ? u"take no more" : u"take fixes again")
                  << u" {" << base_path_ << u"} points=" << get_count(0) << u"\n";
    levels_full_ = full;
}

std::int32_t Track::levels_reached(const Point& point, bool force)
{
    std::int32_t reached = 0;
    // Stops at the first level that needs no record. The written levels are therefore always 0 to
    // reached-1, and each coarser record has a record below it to refer to.
    while (reached < kLevels && needs_level_record(point, reached, force)) {
        ++reached;
    }
    return reached;
}

bool Track::has_room(std::int32_t reached)
{
    double buffered = 0.0;
    bool writes_file = false;
    for (int n = 0; n < kLevels; ++n) {
        const AppendReadFile& level = *levels_[n];
        buffered += level.buffered();
        // A level whose buffer this record would fill will write to its file, so the free space is
        // measured afresh.
        if (n < reached && level.buffered() + record_size(n) >= level.capacity()) {
            writes_file = true;
        }
    }
    // Room is needed for kAppendBytes plus everything still sitting in the buffers.
    const double needed = kAppendBytes + buffered;
    const double age = os::seconds_since_start() - free_space_measured_at_;
    // Remeasures when a file write is due, when nothing was measured yet, when the measurement is
    // older than kFreeSpaceMaxAge seconds, or when it falls short.
    if (writes_file || free_space_measured_at_ < 0.0 || age > kFreeSpaceMaxAge ||
        free_space_estimate_ < needed) {
        free_space_estimate_ = measure_free_space();
        free_space_measured_at_ = os::seconds_since_start();
    }
    const bool full = free_space_estimate_ < needed;
    if (full != volume_full_)
        os::log() << u"Track::has_room: volume " << (full ? u"full" : u"has room again") << u" {"
                  << base_path_ << u"}\n";
    volume_full_ = full;
    if (full)
        return false;
    // Charges this append to the estimate, so later appends inside the age see less room. For
    // example, reached 3 takes one level-0 record and two level records.
    free_space_estimate_ -= record_size(0) + (reached - 1) * record_size(1);
    return true;
}

double Track::measure_free_space()
{
    const std::u16string named = os::get_folder(base_path_);
    // An empty folder name means the current directory.
    const std::u16string folder = named.empty() ? std::u16string(u".") : named;
    return free_space_probe_ ? free_space_probe_(folder) : os::get_free_space(folder);
}

bool Track::make_room(int level)
{
    AppendReadFile& file = *levels_[level];
    if (file.capacity() - file.buffered() >= record_size(level)) {
        return true;
    }
    // A write the file refused earlier left no room for a whole record; records never
    // straddle a failed write, so try to get the buffer out first.
    file.flush();
    return file.capacity() - file.buffered() >= record_size(level);
}

bool Track::write_point(const Point& point, std::int32_t index, std::int32_t reached)
{
    const TrackPointRecord record = TrackPointRecord::from_point(point);
    // The reference is taken from the encoded record, so later distances match those that
    // rebuild_levels computes from the file.
    const Point stored = stored_position(record);
    std::uint8_t bytes[TrackPointRecord::kSize];
    record.encode(bytes);
    if (!make_room(0) ||
        levels_[0]->write(bytes, TrackPointRecord::kSize) != TrackPointRecord::kSize) {
        return false;
    }
    // References move only after the write succeeded.
    references_[0] = stored;
    reference_known_[0] = true;
    flush_if_written(0);
    for (int n = 1; n < reached; ++n) {
        // Level 1 refers straight to the level-0 index. A coarser level refers to the record just
        // written to the level below, which is that level's last.
        const std::int32_t finer = n == 1 ? index : get_count(n - 1) - 1;
        if (!write_level_record(n, LevelRecord{record.longitude, record.latitude, index, finer})) {
            return false;
        }
        references_[n] = stored;
        reference_known_[n] = true;
        flush_if_written(n);
    }
    return true;
}

bool Track::flush_if_written(int level)
{
    // While the record still sits in the buffer nothing is flushed. Once the level's buffer is
    // empty after a write, all levels are flushed together.
    if (levels_[level]->buffered() != 0) {
        return true;
    }
    return flush();
}

const std::optional<Point>& Track::reference(int level)
{
    // Reloads lazily after forget_references. For a coarser level, the reference is the level-0
    // point that its last record names.
    if (!reference_known_[level]) {
        references_[level].reset();
        Point point;
        if (level == 0) {
            // On an empty level the index is -1, so the read fails; the reference stays empty but
            // is still marked as known.
            if (get_point(get_count(0) - 1, point)) {
                references_[level] = point;
            }
        } else {
            LevelRecord record;
            if (read_level_record(level, get_count(level) - 1, record) &&
                get_point(record.index, point)) {
                references_[level] = point;
            }
        }
        reference_known_[level] = true;
    }
    return references_[level];
}

// After a level was rewritten or cut, nothing read from it before holds.
void Track::forget_references()
{
    reference_known_.fill(false);
    pages_.forget();
    // The renderer is rebuilt on the next render.
    renderer_.reset();
}

bool Track::check_levels() const
{
    const std::int32_t points = get_count(0);
    for (int n = 1; n < kLevels; ++n) {
        // No coarser level may hold more records than level 0.
        if (get_count(n) > points) {
            return false;
        }
    }
    if (points == 0) {
        return true;
    }
    Point last;
    if (!get_point(points - 1, last)) {
        return false;
    }
    for (int n = 1; n < kLevels; ++n) {
        LevelRecord record;
        Location target;
        Point referred;
        // Each coarser level must be non-empty, and its last record must name a readable level-0
        // point with the same stored coordinates.
        if (get_count(n) == 0 || !read_level_record(n, get_count(n) - 1, record) ||
            !get_location(record.index, target) || !get_point(record.index, referred)) {
            return false;
        }
        if (target.longitude != record.longitude || target.latitude != record.latitude) {
            return false;
        }
        // In level 1, finer must equal index. In a coarser level, the finer record in the level
        // below must name the same level-0 point.
        if (n == 1 ? record.finer != record.index : !refers_to(n - 1, record)) {
            return false;
        }
        // The last point must lie within twice the level's threshold of the level's last record,
        // e.g. 8 at level 2.
        if (distance(last, referred, true) > 2.0 * thresholds_[n]) {
            return false;
        }
    }
    return true;
}

bool Track::refers_to(int finer_level, const LevelRecord& record) const
{
    LevelRecord finer;
    return read_level_record(finer_level, record.finer, finer) && finer.index == record.index;
}

bool Track::rebuild_levels()
{
    const std::int32_t points = get_count(0);
    os::log() << u"Track::rebuild_levels {" << base_path_ << u"} points=" << points << u"\n";
    bool written = true;
    for (int n = 1; n < kLevels; ++n) {
        // Every coarser level is emptied first; a failed truncate stops the rebuild before
        // anything is written.
        written = levels_[n]->truncate(0) && written;
    }
    forget_references();
    if (!written || points == 0) {
        return written;
    }
    constexpr std::int32_t chunk_bytes = kRebuildChunk * TrackPointRecord::kSize;
    // cache_ is also handed to LevelReader and the renderer; here it is grown to hold one chunk of
    // level-0 records.
    if (cache_.length() < chunk_bytes) {
        cache_ = fundo::SharedBuffer::with_size(chunk_bytes);
    }
    // Holds each level's last point written during the rebuild, in the role that references_ plays
    // for append.
    std::array<std::optional<Point>, kLevels> last;
    for (std::int32_t first = 0; first < points && written; first += kRebuildChunk) {
        const std::int32_t got = read_records(0, first, kRebuildChunk, cache_.data());
        if (got <= 0) {
            written = false;
            break;
        }
        for (std::int32_t k = 0; k < got && written; ++k) {
            const std::uint8_t* bytes = cache_.bytes() + k * TrackPointRecord::kSize;
            // The level-1 form of the record, whose index and finer are both the level-0 index.
            const LevelRecord base{get_little_endian(bytes, 4), get_little_endian(bytes + 4, 4),
                                   first + k, first + k};
            const Point position =
                stored_position(base.longitude, base.latitude, get_little_endian(bytes + 8, 4));
            for (int n = 1; n < kLevels; ++n) {
                // Stops at the first level the point is too close for, as levels_reached does, so
                // higher levels get nothing either.
                if (last[n] && distance(position, *last[n], true) < thresholds_[n]) {
                    break;
                }
                LevelRecord record = base;
                // Level n-1 was written just before for this point, so its last record is the one
                // to refer to.
                record.finer = n == 1 ? base.index : get_count(n - 1) - 1;
                if (!write_level_record(n, record)) {
                    written = false;
                    break;
                }
                last[n] = position;
                flush_if_written(n);
            }
        }
    }
    return flush() && written;
}

std::vector<std::int32_t> Track::drop_non_fixes()
{
    const std::vector<std::int32_t> dropped = find_non_fixes();
    // Nothing changes unless the remaining records were staged in full and then swapped in; only
    // then is the list returned.
    if (dropped.empty() || !stage_fixes(dropped) || !replace_level_0())
        return {};
    // Indices in level 0 have shifted, so every coarser level is built again.
    rebuild_levels();
    return dropped;
}

std::u16string Track::staged_level_0_path(const std::u16string& base_path)
{
    return level_path(base_path, 0) + u".fixes";
}

bool Track::stage_fixes(const std::vector<std::int32_t>& dropped)
{
    const std::u16string staged = os::expand_path(staged_level_0_path(base_path_));
    const std::u16string written = os::temporary_path_for(staged);
    // Written to a temporary path and then moved onto the staged name, so the staged file holds a
    // complete copy.
    if (write_fixes(written, dropped) && os::replace_file(written, staged))
        return true;
    os::delete_file(written);
    os::log() << u"Track::stage_fixes {" << base_path_ << u"}: level 0 without its "
              << static_cast<std::int32_t>(dropped.size())
              << u" records that are no fixes could not be written; they stay\n";
    return false;
}

bool Track::replace_level_0()
{
    const std::u16string level_0 = os::expand_path(level_path(base_path_, 0));
    const std::int32_t before = get_count(0);
    // The level is closed while it is replaced, and opened again whatever the outcome.
    levels_[0].reset();
    const bool replaced = os::replace_file(staged_level_0_path(base_path_), level_0);
    levels_[0] = std::make_unique<AppendReadFile>(level_0, level_buffer_size(0));
    forget_references();
    if (!replaced) {
        os::log() << u"Track::replace_level_0 {" << base_path_ << u"}: level 0 could not be "
                  << u"replaced; it stays as it was\n";
        return false;
    }
    // The drop is reported as the difference between the counts before and after.
    os::log() << u"Track::replace_level_0 {" << base_path_ << u"}: " << before - get_count(0)
              << u" records that are no fixes left out\n";
    return true;
}

std::vector<std::int32_t> Track::find_non_fixes()
{
    std::vector<std::int32_t> found;
    const std::int32_t points = get_count(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kRebuildChunk) *
                                    TrackPointRecord::kSize);
    for (std::int32_t first = 0; first < points; first += kRebuildChunk) {
        const std::int32_t got = read_records(0, first, kRebuildChunk, bytes.data());
        // An unreadable chunk yields no list at all, so nothing is dropped.
        if (got <= 0)
            return {};
        for (std::int32_t k = 0; k < got; ++k)
            if (!TrackPointRecord::decode(bytes.data() + k * TrackPointRecord::kSize).is_fix())
                found.push_back(first + k);
    }
    return found;
}

// Hands every level-0 record but the left-out ones (ascending indices) to visit, in order, until
// visit returns false; false then, or when level 0 could not be read.
bool Track::for_each_kept_record(
    const std::vector<std::int32_t>& left_out,
    const std::function<bool(std::int32_t index, const std::uint8_t* bytes)>& visit)
{
    const std::int32_t points = get_count(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kRebuildChunk) *
                                    TrackPointRecord::kSize);
    // left_out must be ascending, since this iterator only moves forward alongside the records.
    auto next_left_out = left_out.begin();
    for (std::int32_t first = 0; first < points; first += kRebuildChunk) {
        const std::int32_t got = read_records(0, first, kRebuildChunk, bytes.data());
        if (got <= 0)
            return false;
        for (std::int32_t k = 0; k < got; ++k) {
            if (next_left_out != left_out.end() && *next_left_out == first + k) {
                ++next_left_out;
                continue;
            }
            if (!visit(first + k, bytes.data() + k * TrackPointRecord::kSize))
                return false;
        }
    }
    return true;
}

// Level 0 without the dropped records, written whole and pushed to the device at path.
bool Track::write_fixes(const std::u16string& path, const std::vector<std::int32_t>& dropped)
{
    AppendReadFile file(path, level_buffer_size(0));
    // A file left over at this path is emptied before writing.
    if (file.failed() || !file.truncate(0))
        return false;
    const std::int32_t points = get_count(0);
    if (!for_each_kept_record(dropped, [&](std::int32_t, const std::uint8_t* bytes) {
            return file.write(bytes, TrackPointRecord::kSize) == TrackPointRecord::kSize;
        }))
        return false;
    // Checked against the expected size. For example, 100 points with 3 dropped must leave exactly
    // 97 records.
    return file.flush() &&
           file.size() == std::int64_t{points - static_cast<std::int32_t>(dropped.size())} *
                              TrackPointRecord::kSize;
}

bool Track::dimension(std::int32_t left, std::int32_t right, std::int32_t quota, Point& centre,
                      double& radius)
{
    const Stopwatch stopwatch;
    // right is exclusive and clipped to the point count; an empty or inverted range fails.
    right = std::min(right, get_count(0));
    if (quota <= 0 || left < 0 || left >= right) {
        return false;
    }
    // The reader refills from the shared cache_, which can grow it to kCacheBytes.
    LevelReader reader(*this, cache_, LevelReader::kCacheBytes);
    const TrackExtent extent = measure_extent(reader, *this, left, right, quota);
    if (!extent.valid) {
        return false;
    }
    centre = Point();
    centre.latitude = extent.centre_latitude;
    centre.longitude = extent.centre_longitude;
    radius = extent.radius;
    os::log() << u"dimension: left=" << left << u" right=" << right << u" time="
              << static_cast<int>(stopwatch.elapsed() * 1000.0) << u"\n";
    return true;
}

std::int32_t Track::render(const Viewport& viewport, std::int32_t quota, LineProcessor* processor)
{
    // The renderer is created on first use and dropped by forget_references whenever a level
    // changes.
    if (!renderer_) {
        renderer_ = std::make_unique<TrackRenderer>(*this, cache_);
    }
    return renderer_->render(viewport, quota, processor);
}

} // namespace gps
