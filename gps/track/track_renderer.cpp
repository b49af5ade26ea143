#include "gps/track/track_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"
#include "base/time/stopwatch.h"
#include "gps/geo/geodesy.h"
#include "gps/track/stored_coordinates.h"

namespace gps {
namespace {

constexpr double kLatitudeUnitsPerMetre = 107.35123607328933;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
// A finer level is walked whole up to this many budgets of visible segments, so that its repeats
// can be dropped before it is judged against the budget; beyond that the coarser selection
// stands.
constexpr std::int64_t kWalkBudgets = 4;
// A level is coarse for an area when its threshold is at least this share of the area's radius.
constexpr double kCoarseShare = 8.0;

// Metres to stored units, truncated to an unsigned 32-bit half-size.
std::int64_t to_half_size(double units)
{
    if (std::isnan(units) || units >= 4294967295.0) {
        return 4294967295LL;
    }
    return units <= 0.0 ? 0 : static_cast<std::int64_t>(units);
}

// The way from the centre to a stored longitude, the short way round.
std::int64_t longitude_offset(std::int32_t longitude, std::int32_t centre)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(longitude) -
                                     static_cast<std::uint32_t>(centre));
}

} // namespace

// The pairs of cells met so far, in one table of open addressing, each with a value of its own
// (the newest segment kept for it, or its place in a list): a coarse level of a long track holds
// thousands of segments, and their pairs are looked up for every rebuild. The laps meet the same
// few pairs over and over, so the table starts small and grows with the pairs, not with the
// segments.
class TrackRenderer::CellPairs {
public:
    using Pair = std::array<std::int64_t, 4>;
    static constexpr std::int32_t kNone = -1;

    CellPairs() : slots_(16) {}

    // The pair's value (kNone when the pair was not met), to be changed by the caller before
    // the next lookup.
    std::int32_t& value(const Pair& pair)
    {
        if (2 * (used_ + 1) > slots_.size()) {
            grow();
        }
        Slot& s = find(pair);
        if (!s.used) {
            s = Slot{pair, kNone, true};
            ++used_;
        }
        return s.value;
    }

    // The pair's value without meeting it: kNone when it was not met.
    std::int32_t value_of(const Pair& pair) const
    {
        const Slot& s = const_cast<CellPairs*>(this)->find(pair);
        return s.used ? s.value : kNone;
    }

private:
    struct Slot {
        Pair pair{};
        std::int32_t value = kNone;
        bool used = false;
    };

    // The pair's slot, or the free one where it goes.
    Slot& find(const Pair& pair)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash(pair) & mask;; slot = (slot + 1) & mask) {
            Slot& s = slots_[slot];
            if (!s.used || s.pair == pair) {
                return s;
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.used) {
                find(s.pair) = s;
            }
        }
    }

    static std::size_t hash(const Pair& pair)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (std::int64_t part : pair) {
            h = (h ^ static_cast<std::uint64_t>(part)) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        return static_cast<std::size_t>(h);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// A segment as drawn, in metres from an origin.
struct TrackRenderer::SegmentLine {
    SegmentLine(double ax, double ay, double bx, double by)
        : ax(ax), ay(ay), bx(bx), by(by), dx(bx - ax), dy(by - ay),
          length(std::sqrt(dx * dx + dy * dy))
    {}

    // Whether both ends of the other segment lie within apart metres of this one's line.
    bool covers(const SegmentLine& other, double apart) const
    {
        return near(other.ax, other.ay, apart) && near(other.bx, other.by, apart);
    }

    // Whether the point lies within apart metres of the line through the segment (of its
    // point when it has no length).
    bool near(double px, double py, double apart) const
    {
        if (length == 0.0) {
            return (px - ax) * (px - ax) + (py - ay) * (py - ay) <= apart * apart;
        }
        return std::fabs(dx * (py - ay) - dy * (px - ax)) <= apart * length;
    }

    double ax, ay, bx, by, dx, dy, length;
};

// The repeats among segments offered newest first: a segment is one when a newer kept segment
// of its pair of cells covers it within apart metres, or, with no bound on apart, when its pair
// has a newer kept segment at all.
class TrackRenderer::RepeatSieve {
public:
    explicit RepeatSieve(double apart) : apart_(apart), any_line_(std::isinf(apart)) {}

    // Whether the segment is kept. newest is the newest kept segment of its pair (kNone: none
    // yet), and becomes this one when it is kept.
    bool keep(std::int32_t& newest, const SegmentLine& line)
    {
        bool repeat = any_line_ && newest != CellPairs::kNone;
        for (std::int32_t j = newest; j != CellPairs::kNone && !repeat;
             j = kept_[static_cast<std::size_t>(j)].earlier) {
            repeat = kept_[static_cast<std::size_t>(j)].line.covers(line, apart_);
        }
        if (repeat) {
            return false;
        }
        kept_.push_back(Kept{line, newest});
        newest = static_cast<std::int32_t>(kept_.size() - 1);
        return true;
    }

private:
    // A segment kept, and the one kept before it for the same pair of cells.
    struct Kept {
        SegmentLine line;
        std::int32_t earlier;
    };

    std::vector<Kept> kept_;
    double apart_;
    bool any_line_;
};

// The start level's every segment between two records that could be read, in track order, as
// far as its records were taken in, and for each pair of cells its segments and those kept of
// them when all are drawn. What they were measured with is kept too: another measure, another
// level or another pixel takes them in afresh.
struct TrackRenderer::Memory {
    struct Segment {
        Entry from;
        Entry to;
        SegmentLine line; // in metres from the memory's origin
        std::int32_t pair;
    };
    struct PairSegments {
        std::vector<std::int32_t> segments; // track order
        std::vector<std::int32_t> kept;     // newest first
    };

    // Offers the pair's segments to the sieve newest first, only the visible ones when visible
    // is given, and adds those it keeps to kept.
    void keep_of(const PairSegments& pair, const std::vector<bool>* visible, RepeatSieve& sieve,
                 std::int32_t& newest, std::vector<std::int32_t>& kept) const
    {
        for (auto k = pair.segments.rbegin(); k != pair.segments.rend(); ++k) {
            const auto segment = static_cast<std::size_t>(*k);
            if ((visible == nullptr || (*visible)[segment]) &&
                sieve.keep(newest, segments[segment].line)) {
                kept.push_back(*k);
            }
        }
    }

    bool measures(int level_now, double longitude_now, double latitude_now, double apart_now) const
    {
        return level == level_now && longitude_units_per_metre == longitude_now &&
               latitude_units_per_metre == latitude_now && apart == apart_now;
    }

    int level = -1;
    double longitude_units_per_metre = 0.0;
    double latitude_units_per_metre = 0.0;
    double apart = 0.0;
    std::int32_t records = 0;  // the level's records taken in
    bool whole = true;         // false once a record could not be read
    std::optional<Entry> last; // the last record read
    Entry origin;              // the first record read
    std::vector<Segment> segments;
    CellPairs pair_of_cells; // the place of each pair in pairs
    std::vector<PairSegments> pairs;
    std::vector<std::int32_t> unsorted; // pairs whose kept segments wait for new ones
};

namespace {

void append_line(std::u16string& text, const char* label, std::int64_t value)
{
    for (const char* c = label; *c != '\0'; ++c) {
        text += static_cast<char16_t>(*c);
    }
    for (char c : std::to_string(value)) {
        text += static_cast<char16_t>(c);
    }
}

} // namespace

TrackRenderer::TrackRenderer(Track& track, fundo::SharedBuffer& cache, Sorting sorting)
    : track_(track), cache_(cache), sorting_(sorting)
{}

TrackRenderer::~TrackRenderer() = default;

std::int32_t TrackRenderer::render(const Track::Viewport& viewport, std::int32_t quota,
                                   Track::LineProcessor* processor)
{
    if (quota <= 0 || processor == nullptr || !levels_usable(track_)) {
        return 0;
    }
    Stopwatch stopwatch;
    reader_.emplace(track_, cache_, LevelReader::kCacheBytes);
    points_ = track_.get_count(0);
    set_area(viewport);
    const int finest = finest_level(track_, viewport.resolution);
    const int start = start_level(finest);

    std::vector<Entry> previous;
    bool refined = false;
    Selection current;
    for (int level = start;; --level) {
        if (level == start) {
            current = select_start(level, quota);
        } else {
            current = walk(level, previous, std::int64_t{quota} * kWalkBudgets);
            if (laps_crowd(level, start, current.complete, current.visible, quota)) {
                drop_repeats(level, current, quota);
            }
        }
        if (current.visible == 0) {
            os::log() << u"TrackRenderer::render: nothing visible\n";
            return 0;
        }
        const bool worth_refining =
            current.visible * 2 <= quota && current.visible * 2 <= current.covered;
        if (!worth_refining || level == finest) {
            break;
        }
        previous = std::move(current.entries);
        refined = true;
    }
    std::vector<Entry> chosen =
        current.visible > quota && refined ? std::move(previous) : std::move(current.entries);
    thin(chosen, quota);
    const double basic_ms = stopwatch.lap() * 1000.0;
    const std::int32_t delivered = deliver(chosen, *processor);
    const double on_line_ms = stopwatch.lap() * 1000.0;

    std::u16string text;
    append_line(text, "render: basic time=", static_cast<std::int64_t>(basic_ms));
    append_line(text, "\nrender: on_line time=", static_cast<std::int64_t>(on_line_ms));
    append_line(text, "\nrender: quota=", quota);
    append_line(text, " return=", delivered);
    text += u'\n';
    os::log().write(text);
    return delivered;
}

bool TrackRenderer::levels_usable(const Track& track)
{
    const std::int32_t points = track.get_count(0);
    for (int n = 1; n < Track::kLevels; ++n) {
        // A level longer than level 0 is damaged (check_levels refuses it): reading it could
        // cost more than the whole track.
        if (track.get_count(n) == 0 || track.get_count(n) > points) {
            return false;
        }
    }
    return points >= 2;
}

void TrackRenderer::set_area(const Track::Viewport& viewport)
{
    cull_ = viewport.area;
    centre_longitude_ = longitude_to_stored(viewport.centre.longitude);
    centre_latitude_ = latitude_to_stored(viewport.centre.latitude);
    radius_ = viewport.radius;
    pixel_ = viewport.resolution;
    // The metres of a longitude are measured with the cosine of the centre's latitude rounded
    // down to a step of 1/256 of an octave: the preview's centre moves at every fix, and what
    // the renderer kept of the start level holds only while the measure stays. Rounded down,
    // the culling box can only grow.
    const double cosine = std::fabs(std::cos(viewport.centre.latitude * radians_per_degree));
    const double cos_latitude =
        cosine > 0.0 ? std::exp2(std::floor(std::log2(cosine) * 256.0) / 256.0) : cosine;
    longitude_units_per_metre_ =
        kStoredUnitsPerDegree / (cos_latitude * kTrackMetresPerDegreeLongitude);
    latitude_units_per_metre_ = kLatitudeUnitsPerMetre;
}

int TrackRenderer::finest_level(const Track& track, double resolution)
{
    int finest = 1;
    while (finest < Track::kLevels - 1 && track.threshold(finest + 1) <= resolution) {
        ++finest;
    }
    return finest;
}

int TrackRenderer::start_level(int finest) const
{
    int start = Track::kLevels - 1;
    while (start > finest && track_.get_count(start) <= 1) {
        --start;
    }
    return start;
}

TrackRenderer::Selection TrackRenderer::walk(int level, const std::vector<Entry>& previous,
                                             std::int64_t stop_above)
{
    Selection out;
    out.entries.reserve(previous.size());
    const std::int32_t count = track_.get_count(level);
    const Box box = box_of(level);
    std::int64_t last_visited = -1;
    std::int32_t last_index = -1; // level-0 index of the last point visited
    bool has_previous_point = false;
    bool previous_appended = false;
    Entry previous_point;
    std::size_t run_end = 0;
    std::int32_t run_until = 0;

    for (std::size_t k = 1; k < previous.size(); ++k) {
        if (previous[k].kind != kContinues) {
            continue;
        }
        const std::int32_t from = std::clamp(previous[k - 1].finer, 0, count);
        const std::int32_t to = std::clamp(previous[k].finer, 0, count);
        if (to < from) {
            continue; // a damaged level: its finer indices run backwards
        }
        if (from > last_visited) {
            has_previous_point = false;
        }
        if (k > run_end) {
            run_end = k;
            while (run_end + 1 < previous.size() && previous[run_end + 1].kind == kContinues) {
                ++run_end;
            }
            run_until = std::clamp(previous[run_end].finer, 0, count);
        }
        for (std::int64_t r = std::max<std::int64_t>(from, last_visited + 1); r <= to; ++r) {
            Entry point;
            if (!read_point(level, count, static_cast<std::int32_t>(r), run_until, point)) {
                continue;
            }
            if (r == count && point.index == last_index) {
                continue; // the level's last record already is the newest point
            }
            last_index = point.index;
            if (has_previous_point && segment_visible(previous_point, point, box)) {
                append_segment(out, previous_point, point, previous_appended);
                previous_appended = true;
                if (out.visible > stop_above) {
                    out.complete = false;
                    return out;
                }
            } else {
                previous_appended = false;
            }
            previous_point = point;
            has_previous_point = true;
        }
        last_visited = std::max<std::int64_t>(last_visited, to);
    }
    return out;
}

bool TrackRenderer::read_point(int level, std::int32_t count, std::int32_t record,
                               std::int32_t until, Entry& entry)
{
    if (record == count) {
        Track::Location newest;
        if (!track_.get_location(points_ - 1, newest)) {
            return false;
        }
        entry = Entry{track_.get_count(level - 1), kContinues, newest.longitude, newest.latitude,
                      newest.index};
        return true;
    }
    LevelRecord stored;
    if (!reader_->read(level, record, until, stored) || stored.index < 0 ||
        stored.index >= points_) {
        return false;
    }
    entry = Entry{stored.finer, kContinues, stored.longitude, stored.latitude, stored.index};
    return true;
}

// A path ridden over and over piles the segments of a coarse level on each other, each drawn
// across the whole area, and holds the refinement back on them once they take half the budget:
// their repeats are dropped. A fine level's laps lie within a few pixels of each other, each of
// its segments a short stretch of the area, and they are drawn as recorded.
bool TrackRenderer::laps_crowd(int level, int start, bool complete, std::int64_t visible,
                               std::int32_t quota) const
{
    const bool coarse = level == start || track_.threshold(level) * kCoarseShare >= radius_;
    return coarse && complete && visible * 2 > quota;
}

TrackRenderer::Box TrackRenderer::box_of(int level) const
{
    const double metres = radius_ + track_.threshold(level);
    return Box{to_half_size(metres * longitude_units_per_metre_),
               to_half_size(metres * latitude_units_per_metre_)};
}

bool TrackRenderer::segment_visible(const Entry& a, const Entry& b, const Box& box) const
{
    if (!cull_) {
        return true;
    }
    const std::int64_t ax = longitude_offset(a.longitude, centre_longitude_);
    const std::int64_t bx = longitude_offset(b.longitude, centre_longitude_);
    const std::int64_t ay = std::int64_t{a.latitude} - centre_latitude_;
    const std::int64_t by = std::int64_t{b.latitude} - centre_latitude_;
    const bool west = ax < -box.half_longitude && bx < -box.half_longitude;
    const bool east = ax > box.half_longitude && bx > box.half_longitude;
    const bool south = ay < -box.half_latitude && by < -box.half_latitude;
    const bool north = ay > box.half_latitude && by > box.half_latitude;
    return !(west || east || south || north);
}

// The laps lie on each other: of the segments that join the same two cells of the level's
// threshold the same way and lie within a pixel of each other, only the newest is kept, and the
// refinement goes on along those; two paths farther apart than a pixel are both kept, however
// near their cells. A path that bends within a cell gives chords that do not lie on each other
// from lap to lap: where that leaves the level crowded, every segment that joins the same two
// cells the same way as a newer one is a repeat, which still keeps a lift apart from the piste
// beside it.
void TrackRenderer::drop_repeats(int level, Selection& selection, std::int32_t quota) const
{
    const std::int64_t most = quota / 2;
    std::optional<Selection> apart = without_repeats(level, selection, pixel_, most);
    if (!apart) {
        apart =
            without_repeats(level, selection, std::numeric_limits<double>::infinity(), kNoLimit);
    }
    selection = std::move(*apart);
}

std::optional<TrackRenderer::Selection> TrackRenderer::without_repeats(int level,
                                                                       const Selection& selection,
                                                                       double apart,
                                                                       std::int64_t most) const
{
    const std::vector<Entry>& entries = selection.entries;
    std::vector<bool> kept(entries.size(), false);
    std::int64_t count = 0;
    RepeatSieve sieve(apart);
    CellPairs seen;
    for (std::size_t k = entries.size(); k-- > 1;) {
        if (entries[k].kind != kContinues) {
            continue;
        }
        std::int32_t& newest = seen.value(cells_of(level, entries[k - 1], entries[k]));
        const SegmentLine line =
            line_between(entries[k - 1], entries[k], centre_longitude_, centre_latitude_);
        if (sieve.keep(newest, line)) {
            kept[k] = true;
            if (++count > most) {
                return std::nullopt; // still crowded: no need to look further
            }
        }
    }
    Selection out;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        if (kept[k]) {
            append_segment(out, entries[k - 1], entries[k], kept[k - 1]);
        }
    }
    return out;
}

TrackRenderer::CellPair TrackRenderer::cells_of(int level, const Entry& from, const Entry& to) const
{
    const double cell_metres = track_.threshold(level);
    const double longitude_cell = std::max(1.0, cell_metres * longitude_units_per_metre_);
    const double latitude_cell = std::max(1.0, cell_metres * latitude_units_per_metre_);
    const auto column = [&](const Entry& e) {
        return static_cast<std::int64_t>(std::floor(e.longitude / longitude_cell));
    };
    const auto row = [&](const Entry& e) {
        return static_cast<std::int64_t>(std::floor(e.latitude / latitude_cell));
    };
    return CellPair{column(from), row(from), column(to), row(to)};
}

TrackRenderer::SegmentLine TrackRenderer::line_between(const Entry& from, const Entry& to,
                                                       std::int32_t origin_longitude,
                                                       std::int32_t origin_latitude) const
{
    const auto east = [&](const Entry& e) {
        return static_cast<double>(longitude_offset(e.longitude, origin_longitude)) /
               longitude_units_per_metre_;
    };
    const auto north = [&](const Entry& e) {
        return static_cast<double>(std::int64_t{e.latitude} - origin_latitude) /
               latitude_units_per_metre_;
    };
    return SegmentLine(east(from), north(from), east(to), north(to));
}

// The start level is every record of its level, drawn again at every render while the track
// grows: its segments and their repeats are kept in the memory, and a render only looks at
// which are visible and at what the newest point changes.
TrackRenderer::Selection TrackRenderer::select_start(int level, std::int32_t quota)
{
    take_in_records(level);
    const Memory& memory = *memory_;
    const std::int32_t count = track_.get_count(level);
    std::optional<Entry> newest;
    Entry point;
    if (memory.last && read_point(level, count, count, count, point) &&
        point.index != memory.last->index) {
        newest = point;
    }
    const Box box = box_of(level);
    std::vector<bool> visible(memory.segments.size());
    std::int64_t visible_count = 0;
    for (std::size_t k = 0; k < visible.size(); ++k) {
        const Memory::Segment& segment = memory.segments[k];
        visible[k] = segment_visible(segment.from, segment.to, box);
        visible_count += visible[k] ? 1 : 0;
    }
    if (newest && !segment_visible(*memory.last, *newest, box)) {
        newest.reset();
    }
    visible_count += newest ? 1 : 0;
    Selection selection;
    if (!laps_crowd(level, level, true, visible_count, quota)) {
        selection = visible_segments(visible, newest);
    } else {
        std::optional<Selection> apart = kept_segments(visible, newest, pixel_, quota / 2);
        selection = apart ? std::move(*apart)
                          : *kept_segments(visible, newest, std::numeric_limits<double>::infinity(),
                                           kNoLimit);
    }
    if (!memory.whole) {
        memory_.reset(); // a record that could not be read may be read later
    }
    return selection;
}

// Takes the level's records added since the last render into the memory, or all of them when
// the memory was of another level or measure.
void TrackRenderer::take_in_records(int level)
{
    const std::int32_t count = track_.get_count(level);
    if (!memory_ ||
        !memory_->measures(level, longitude_units_per_metre_, latitude_units_per_metre_, pixel_) ||
        memory_->records > count) {
        memory_ = std::make_unique<Memory>();
        memory_->level = level;
        memory_->longitude_units_per_metre = longitude_units_per_metre_;
        memory_->latitude_units_per_metre = latitude_units_per_metre_;
        memory_->apart = pixel_;
    }
    Memory& memory = *memory_;
    for (std::int32_t r = memory.records; r < count; ++r) {
        Entry point;
        if (!read_point(level, count, r, count, point)) {
            memory.whole = false;
            continue;
        }
        if (!memory.last) {
            memory.origin = point;
        } else {
            std::int32_t& pair = memory.pair_of_cells.value(cells_of(level, *memory.last, point));
            if (pair == CellPairs::kNone) {
                pair = static_cast<std::int32_t>(memory.pairs.size());
                memory.pairs.emplace_back();
            }
            memory.pairs[static_cast<std::size_t>(pair)].segments.push_back(
                static_cast<std::int32_t>(memory.segments.size()));
            memory.unsorted.push_back(pair);
            memory.segments.push_back(Memory::Segment{
                *memory.last, point,
                line_between(*memory.last, point, memory.origin.longitude, memory.origin.latitude),
                pair});
        }
        memory.last = point;
    }
    memory.records = count;
    sort_repeats(memory);
}

// The kept segments of each pair that took in new ones, as if all were drawn.
void TrackRenderer::sort_repeats(Memory& memory) const
{
    std::sort(memory.unsorted.begin(), memory.unsorted.end());
    memory.unsorted.erase(std::unique(memory.unsorted.begin(), memory.unsorted.end()),
                          memory.unsorted.end());
    RepeatSieve sieve(memory.apart);
    for (const std::int32_t pair : memory.unsorted) {
        Memory::PairSegments& segments = memory.pairs[static_cast<std::size_t>(pair)];
        segments.kept.clear();
        std::int32_t newest = CellPairs::kNone;
        memory.keep_of(segments, nullptr, sieve, newest, segments.kept);
    }
    memory.unsorted.clear();
}

// The visible segments as the walk gives them, the newest point's last.
TrackRenderer::Selection TrackRenderer::visible_segments(const std::vector<bool>& visible,
                                                         const std::optional<Entry>& newest) const
{
    const Memory& memory = *memory_;
    Selection out;
    for (std::size_t k = 0; k < visible.size(); ++k) {
        if (visible[k]) {
            const Memory::Segment& segment = memory.segments[k];
            append_segment(out, segment.from, segment.to, k > 0 && visible[k - 1]);
        }
    }
    if (newest) {
        append_segment(out, *memory.last, *newest, !visible.empty() && visible.back());
    }
    return out;
}

// The visible segments without their repeats, as without_repeats gives them: a pair whose
// segments are all visible, and which the newest point's segment leaves as it was, keeps what
// the memory sorted; any other is sorted again from its visible segments.
std::optional<TrackRenderer::Selection>
TrackRenderer::kept_segments(const std::vector<bool>& visible, const std::optional<Entry>& newest,
                             double apart, std::int64_t most) const
{
    const Memory& memory = *memory_;
    const auto newest_id = static_cast<std::int32_t>(memory.segments.size());
    std::optional<SegmentLine> newest_line;
    std::int32_t newest_pair = CellPairs::kNone;
    if (newest) {
        newest_line =
            line_between(*memory.last, *newest, memory.origin.longitude, memory.origin.latitude);
        newest_pair = memory.pair_of_cells.value_of(cells_of(memory.level, *memory.last, *newest));
    }
    std::vector<std::int32_t> kept;
    if (newest && newest_pair == CellPairs::kNone) {
        kept.push_back(newest_id);
    }
    RepeatSieve sieve(apart);
    const bool sorted_apart = sorting_ == Sorting::kept && apart == memory.apart;
    for (std::size_t p = 0; p < memory.pairs.size(); ++p) {
        const Memory::PairSegments& pair = memory.pairs[p];
        const bool has_newest = newest && newest_pair == static_cast<std::int32_t>(p);
        const bool all_visible = std::all_of(pair.segments.begin(), pair.segments.end(),
                                             [&](std::int32_t k) { return visible[k]; });
        const bool newest_covers_one =
            has_newest && std::any_of(pair.kept.begin(), pair.kept.end(), [&](std::int32_t k) {
                return newest_line->covers(memory.segments[static_cast<std::size_t>(k)].line,
                                           apart);
            });
        if (sorted_apart && all_visible && !newest_covers_one) {
            if (has_newest) {
                kept.push_back(newest_id);
            }
            kept.insert(kept.end(), pair.kept.begin(), pair.kept.end());
        } else {
            std::int32_t newest_kept = CellPairs::kNone;
            if (has_newest && sieve.keep(newest_kept, *newest_line)) {
                kept.push_back(newest_id);
            }
            memory.keep_of(pair, &visible, sieve, newest_kept, kept);
        }
        if (static_cast<std::int64_t>(kept.size()) > most) {
            return std::nullopt; // still crowded: no need to look further
        }
    }
    std::sort(kept.begin(), kept.end());
    Selection out;
    std::int32_t previous = CellPairs::kNone;
    for (const std::int32_t k : kept) {
        const bool is_newest = k == newest_id;
        const Entry& from =
            is_newest ? *memory.last : memory.segments[static_cast<std::size_t>(k)].from;
        const Entry& to = is_newest ? *newest : memory.segments[static_cast<std::size_t>(k)].to;
        append_segment(out, from, to, previous != CellPairs::kNone && k == previous + 1);
        previous = k;
    }
    return out;
}

void TrackRenderer::append_segment(Selection& selection, const Entry& from, const Entry& to,
                                   bool joined)
{
    if (!joined) {
        selection.entries.push_back(from);
        selection.entries.back().kind = kNewLine;
    }
    selection.entries.push_back(to);
    selection.entries.back().kind = kContinues;
    selection.covered += std::int64_t{to.index} - from.index;
    ++selection.visible;
}

// The last guard of the budget, for a level whose segments do not repeat: keep every k-th entry
// and the last, joined where the dropped ones ran on.
void TrackRenderer::thin(std::vector<Entry>& entries, std::int32_t quota)
{
    const std::size_t size = entries.size();
    const auto budget = static_cast<std::size_t>(quota);
    if (size <= budget) {
        return;
    }
    const std::size_t stride = budget > 1 ? (size - 1 + budget - 2) / (budget - 1) : size;
    std::size_t kept = 0;
    bool gap = false;
    for (std::size_t k = 0; k < size; ++k) {
        gap = gap || entries[k].kind != kContinues;
        const bool last = budget > 1 && k + 1 == size;
        if (k % stride != 0 && !last) {
            continue;
        }
        entries[kept] = entries[k];
        entries[kept].kind = gap || kept == 0 ? kNewLine : kContinues;
        ++kept;
        gap = false;
    }
    entries.resize(kept);
}

std::int32_t TrackRenderer::deliver(const std::vector<Entry>& entries,
                                    Track::LineProcessor& processor)
{
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const bool continues = k + 1 < entries.size() && entries[k + 1].kind == kContinues;
        const Entry& e = entries[k];
        processor.process(Track::Location{e.longitude, e.latitude, e.index}, continues);
    }
    return static_cast<std::int32_t>(entries.size());
}

} // namespace gps
