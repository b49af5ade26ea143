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

// The pairs of cells met so far, in one table of open addressing, each with the newest of the
// segments kept for it: a coarse level of a long track holds thousands of segments, and their
// pairs are looked up for every rebuild. The laps meet the same few pairs over and over, so the
// table starts small and grows with the pairs, not with the segments.
class CellPairs {
public:
    using Pair = std::array<std::int64_t, 4>;
    static constexpr std::int32_t kNone = -1;

    CellPairs() : slots_(16) {}

    // The newest segment kept for the pair (kNone when the pair was not met), to be changed by
    // the caller before the next lookup.
    std::int32_t& newest_kept(const Pair& pair)
    {
        if (2 * (used_ + 1) > slots_.size()) {
            grow();
        }
        Slot& s = find(pair);
        if (!s.used) {
            s = Slot{pair, kNone, true};
            ++used_;
        }
        return s.kept;
    }

private:
    struct Slot {
        Pair pair{};
        std::int32_t kept = kNone;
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

// A segment kept as drawn, in metres from the area's centre, and the one kept before it for
// the same pair of cells.
struct KeptSegment {
    KeptSegment(double ax, double ay, double bx, double by, std::int32_t earlier)
        : x(ax), y(ay), dx(bx - ax), dy(by - ay), length(std::sqrt(dx * dx + dy * dy)),
          earlier(earlier)
    {}

    // Whether the point lies within apart metres of the line through the segment (of its
    // point when it has no length).
    bool near(double px, double py, double apart) const
    {
        if (length == 0.0) {
            return (px - x) * (px - x) + (py - y) * (py - y) <= apart * apart;
        }
        return std::fabs(dx * (py - y) - dy * (px - x)) <= apart * length;
    }

    double x, y, dx, dy, length;
    std::int32_t earlier;
};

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

TrackRenderer::TrackRenderer(Track& track, fundo::SharedBuffer& cache)
    : track_(track), reader_(track, cache, LevelReader::kCacheBytes)
{}

std::int32_t TrackRenderer::render(const Track::Viewport& viewport, std::int32_t quota,
                                   Track::LineProcessor* processor)
{
    if (quota <= 0 || processor == nullptr || !levels_usable(track_)) {
        return 0;
    }
    Stopwatch stopwatch;
    points_ = track_.get_count(0);
    set_area(viewport);
    const int finest = finest_level(track_, viewport.resolution);
    const int start = start_level(finest);

    std::vector<Entry> previous(static_cast<std::size_t>(track_.get_count(start)) + 1);
    for (std::size_t r = 0; r < previous.size(); ++r) {
        previous[r].finer = static_cast<std::int32_t>(r);
    }
    bool refined = false;
    Selection current;
    for (int level = start;; --level) {
        current = walk(level, previous, refined ? std::int64_t{quota} * kWalkBudgets : kNoLimit);
        if (current.visible == 0) {
            os::log() << u"TrackRenderer::render: nothing visible\n";
            return 0;
        }
        if (laps_crowd(level, start, current, quota)) {
            drop_repeats(level, current, quota);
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
    const double cos_latitude = std::cos(viewport.centre.latitude * radians_per_degree);
    longitude_units_per_metre_ =
        kStoredUnitsPerDegree / (std::fabs(cos_latitude) * kTrackMetresPerDegreeLongitude);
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
                if (!previous_appended) {
                    previous_point.kind = kNewLine;
                    out.entries.push_back(previous_point);
                }
                point.kind = kContinues;
                out.entries.push_back(point);
                out.covered += std::int64_t{point.index} - previous_point.index;
                ++out.visible;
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
    if (!reader_.read(level, record, until, stored) || stored.index < 0 ||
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
bool TrackRenderer::laps_crowd(int level, int start, const Selection& selection,
                               std::int32_t quota) const
{
    const bool coarse = level == start || track_.threshold(level) * kCoarseShare >= radius_;
    return coarse && selection.complete && selection.visible * 2 > quota;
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
    const double cell_metres = track_.threshold(level);
    const double longitude_cell = std::max(1.0, cell_metres * longitude_units_per_metre_);
    const double latitude_cell = std::max(1.0, cell_metres * latitude_units_per_metre_);
    const auto cell = [&](const Entry& e) {
        return std::pair{static_cast<std::int64_t>(std::floor(e.longitude / longitude_cell)),
                         static_cast<std::int64_t>(std::floor(e.latitude / latitude_cell))};
    };
    const auto metres = [&](const Entry& e) {
        return std::pair{static_cast<double>(longitude_offset(e.longitude, centre_longitude_)) /
                             longitude_units_per_metre_,
                         static_cast<double>(std::int64_t{e.latitude} - centre_latitude_) /
                             latitude_units_per_metre_};
    };
    const bool any_line = std::isinf(apart);
    std::vector<bool> kept(entries.size(), false);
    std::vector<KeptSegment> drawn;
    CellPairs seen;
    for (std::size_t k = entries.size(); k-- > 1;) {
        if (entries[k].kind != kContinues) {
            continue;
        }
        const auto from = cell(entries[k - 1]);
        const auto to = cell(entries[k]);
        std::int32_t& newest = seen.newest_kept({from.first, from.second, to.first, to.second});
        const auto [ax, ay] = metres(entries[k - 1]);
        const auto [bx, by] = metres(entries[k]);
        bool repeat = any_line && newest != CellPairs::kNone;
        for (std::int32_t j = newest; j != CellPairs::kNone && !repeat;
             j = drawn[static_cast<std::size_t>(j)].earlier) {
            const KeptSegment& other = drawn[static_cast<std::size_t>(j)];
            repeat = other.near(ax, ay, apart) && other.near(bx, by, apart);
        }
        if (!repeat) {
            drawn.push_back(KeptSegment{ax, ay, bx, by, newest});
            newest = static_cast<std::int32_t>(drawn.size() - 1);
            kept[k] = true;
            if (static_cast<std::int64_t>(drawn.size()) > most) {
                return std::nullopt; // still crowded: no need to look further
            }
        }
    }
    Selection out;
    bool joined = false;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        if (!kept[k]) {
            joined = false;
            continue;
        }
        if (!joined) {
            out.entries.push_back(entries[k - 1]);
            out.entries.back().kind = kNewLine;
        }
        out.entries.push_back(entries[k]);
        out.covered += std::int64_t{entries[k].index} - entries[k - 1].index;
        ++out.visible;
        joined = true;
    }
    return out;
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
