#pragma once

// The point selection behind gps::Track::render: starting from a coarse level, it keeps the
// segments that may touch the viewport's circle and refines towards level 1 while the budget
// (quota) allows and a finer level adds detail, then hands at most quota of the chosen points
// to the line processor in track order. On a coarse level crowded with the laps of a path ridden
// over and over, only the newest of the segments that repeat within a pixel is kept and
// refined, so the line drawn does not grow with the laps while every path a pixel apart from
// the others is drawn.
//
// The track keeps its renderer between renders, and the renderer keeps what it made of the
// start level's records: a level only grows at its end, and the preview draws it again at
// every fix, so a render takes in only the records added since the last and sorts again only
// the repeats the newest point may change.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/fundo/shared_buffer.h"
#include "gps/track/level_reader.h"
#include "gps/track/track.h"

namespace gps {

class TrackRenderer {
public:
    // How a render sorts the start level's repeats: kept, from what the renderer sorted before
    // wherever the render changes nothing of it; afresh, every pair of cells at every render, the
    // plain sort that the kept one must equal.
    enum class Sorting { kept, afresh };

    TrackRenderer(Track& track, fundo::SharedBuffer& cache, Sorting sorting = Sorting::kept);
    ~TrackRenderer();
    TrackRenderer(const TrackRenderer&) = delete;
    TrackRenderer& operator=(const TrackRenderer&) = delete;

    // Returns the number of points delivered to the processor.
    std::int32_t render(const Track::Viewport& viewport, std::int32_t quota,
                        Track::LineProcessor* processor);

private:
    // A chosen point. kind 1 starts a new line, kind 2 continues the line from the previous
    // entry; finer is the record's index in the next finer level.
    struct Entry {
        std::int32_t finer = 0;
        std::int32_t kind = 2;
        std::int32_t longitude = 0;
        std::int32_t latitude = 0;
        std::int32_t index = 0;
    };
    static constexpr std::int32_t kNewLine = 1;
    static constexpr std::int32_t kContinues = 2;

    // Half-sizes of a level's culling box in stored units.
    struct Box {
        std::int64_t half_longitude = 0;
        std::int64_t half_latitude = 0;
    };

    struct Selection {
        std::vector<Entry> entries;
        std::int64_t visible = 0; // visible segments
        std::int64_t covered = 0; // level-0 points those segments span
        bool complete = true;     // false when the walk stopped at its limit
    };

    class CellPairs;
    struct SegmentLine;
    class RepeatSieve;
    // The start level's segments and their repeats, as far as its records were taken in.
    struct Memory;

    static bool levels_usable(const Track& track);
    void set_area(const Track::Viewport& viewport);
    static int finest_level(const Track& track, double resolution);
    int start_level(int finest) const;
    // The walk of the start level's every record, without its repeats when they crowd it.
    Selection select_start(int level, std::int32_t quota);
    void take_in_records(int level);
    void sort_repeats(Memory& memory) const;
    Selection visible_segments(const std::vector<bool>& visible,
                               const std::optional<Entry>& newest) const;
    std::optional<Selection> kept_segments(const std::vector<bool>& visible,
                                           const std::optional<Entry>& newest, double apart,
                                           std::int64_t most) const;
    Selection walk(int level, const std::vector<Entry>& previous, std::int64_t stop_above);
    using CellPair = std::array<std::int64_t, 4>;
    // The cells of the level's threshold that the segment joins, in its direction.
    CellPair cells_of(int level, const Entry& from, const Entry& to) const;
    // The segment in metres east and north from the origin, the short way round.
    SegmentLine line_between(const Entry& from, const Entry& to, std::int32_t origin_longitude,
                             std::int32_t origin_latitude) const;
    // Record of level, or the newest point of level 0 when record is the level's count.
    bool read_point(int level, std::int32_t count, std::int32_t record, std::int32_t until,
                    Entry& entry);
    Box box_of(int level) const;
    bool segment_visible(const Entry& a, const Entry& b, const Box& box) const;
    bool laps_crowd(int level, int start, bool complete, std::int64_t visible,
                    std::int32_t quota) const;
    void drop_repeats(int level, Selection& selection, std::int32_t quota) const;
    // The selection without the segments that join the same two cells of the level as a newer
    // one and lie within apart metres of its line; none once more than most segments are kept.
    std::optional<Selection> without_repeats(int level, const Selection& selection, double apart,
                                             std::int64_t most) const;
    static void append_segment(Selection& selection, const Entry& from, const Entry& to,
                               bool joined);
    static void thin(std::vector<Entry>& entries, std::int32_t quota);
    static std::int32_t deliver(const std::vector<Entry>& entries, Track::LineProcessor& processor);

    Track& track_;
    fundo::SharedBuffer& cache_;
    Sorting sorting_;
    // Made afresh at each render: others use the cache between renders.
    std::optional<LevelReader> reader_;
    std::unique_ptr<Memory> memory_;
    bool cull_ = true;
    std::int32_t centre_longitude_ = 0;
    std::int32_t centre_latitude_ = 0;
    double radius_ = 0.0;
    double pixel_ = 0.0; // metres a pixel covers: paths farther apart are drawn apart
    double longitude_units_per_metre_ = 0.0;
    double latitude_units_per_metre_ = 0.0;
    std::int32_t points_ = 0;
};

} // namespace gps
