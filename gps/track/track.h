#pragma once

// One track on disk as ten level files: "<base>.0" holds every recorded fix as a 32-byte
// TrackPointRecord; "<base>.1" to "<base>.9" hold ever sparser 16-byte LevelRecords that refer
// into level 0, level n keeping a point only when it lies at least 4^(n-1) metres (1 m, 4 m ...
// 65536 m) from the previous point of that level. Viewers draw or measure a long track from a
// coarse level and refine only where needed.
//
//   gps::Track track(u"%app_path%/tracks/today/track");
//   if (!track.check_levels()) track.rebuild_levels();
//   track.append(fix, false);                 // level 0 and every level the fix qualifies for
//   track.flush();                            // false: not all on disk yet; retried next time
//
// Appends are buffered per level (gps::Track::level_buffer_size); whenever one level's buffer
// is written to its file, all ten are flushed, so the files on disk stay consistent with each
// other. Opening cuts a torn last record off every level (a crash mid-write), and the records of
// zeros at a level's end (blocks a power loss left allocated but never written); a level of more
// records than an index counts is set aside whole. A level's file grows as far as the volume lets
// a file grow (64-bit offsets); what it refuses is told by levels_full. Every index read
// from a level file is checked before it is used, so damaged or hostile files give wrong
// pictures at worst, never a crash; check_levels finds the damage and rebuild_levels repairs it
// from level 0.
//
// Used by one thread at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fundo/shared_buffer.h"
#include "gps/geo/point.h"
#include "gps/track/level_pages.h"
#include "gps/track/level_record.h"

class AppendReadFile;

namespace gps {

class TrackRenderer;

class Track {
public:
    static constexpr int kLevels = 10;
    // The most an append writes: one level-0 record and nine level records.
    static constexpr double kAppendBytes = 176.0;

    // A point as the level files hold it: longitude and latitude as stored integers (degrees x
    // 2^32/360) and its index in level 0.
    struct Location {
        std::int32_t longitude = 0;
        std::int32_t latitude = 0;
        std::int32_t index = 0;

        friend bool operator==(const Location&, const Location&) = default;
    };

    // The area given to render: a circle around centre (only its latitude and longitude count).
    class Viewport {
    public:
        Viewport(const Point& centre, double radius, double resolution);

        bool area = true; // cull by the circle; false keeps every segment
        Point centre;
        double radius;     // metres from the centre to the edge
        double resolution; // metres per pixel; 0 does not limit the detail
    };

    // Receives the points that render chooses, in track order. continues: the line goes on
    // from this point to the next one delivered. Not owned by the track.
    class LineProcessor {
    public:
        virtual void process(const Location& location, bool continues) = 0;

    protected:
        ~LineProcessor() = default;
    };

    // Opens (creating when missing) the ten level files "<base path>.0" to ".9"; existing
    // contents stay, a torn last record of a level and the all-zero records at its end are cut
    // off.
    explicit Track(const std::u16string& base_path);
    // Flushes and closes the levels.
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    const std::u16string& base_path() const { return base_path_; }
    // The file name of a level: the base path, ".", the level number.
    static std::u16string level_path(const std::u16string& base_path, int level);
    // Bytes buffered per level before its file is written: 32768 for level 0, 16 x
    // max(1, 1024 >> n) for level n.
    static std::int32_t level_buffer_size(int level);
    // Metres a point must lie from the previous point of the level: 0, 1, 4, 16 ... 65536.
    double threshold(int level) const;
    // True when every level file opened.
    bool is_open() const;
    // False when a level file opened to be read alone (on a volume or as a file that refuses
    // writing): the track then takes no point. A level that did not open at all is is_open's.
    bool is_writable() const;

    // Records in the level (0 for a level outside 0..9).
    std::int32_t get_count(int level) const;
    // Sum of the ten levels' sizes in bytes, buffered bytes included.
    std::int64_t get_size() const;
    // Empties every level; true when all ten are empty.
    bool clear();
    // Writes every level's buffer to its file and pushes it to the device; false when some
    // bytes are not there yet (they stay buffered and the next flush or append retries).
    bool flush();

    // The level-0 point at index; false, with point untouched, for an index outside the level.
    bool get_point(std::int32_t index, Point& point) const;
    // The same, or the default point.
    Point point_at(std::int32_t index) const;
    // Stored longitude and latitude of point index, and the index.
    bool get_location(std::int32_t index, Location& location) const;
    // Longitude and latitude of point index in degrees.
    bool get_lat_lon(std::int32_t index, double& longitude, double& latitude) const;
    // Altitude in metres and speed in m/s of point index; 0 when it cannot be read, and a
    // speed 0 when the receiver gave none.
    double get_altitude(std::int32_t index) const;
    double get_speed(std::int32_t index) const;

    // Record index of a level 1 to 9; false when it is not there.
    bool read_level_record(int level, std::int32_t index, LevelRecord& record) const;
    // Up to count whole records of a level from record first into bytes; returns the records
    // read (level 0 records are 32 bytes, the others 16).
    std::int32_t read_records(int level, std::int32_t first, std::int32_t count,
                              std::uint8_t* bytes) const;
    // Appends a record to a level 1 to 9; true when all 16 bytes were taken.
    bool write_level_record(int level, const LevelRecord& record);

    // Appends the fix to level 0 and to every level it qualifies for (all of them with force).
    // Refused (false, nothing written) when a level takes no writes (is_writable), or when the
    // volume of the track's folder has less room than the bytes this append may write: 176 plus
    // everything buffered. True when every record was taken.
    bool append(const Point& point, bool force);
    // Whether the last append was refused for want of room. The log hears of the change both
    // ways, once each, not of every refused fix.
    bool volume_full() const { return volume_full_; }
    // Whether the last append was refused although the volume had room: level 0 holds as many
    // records as an index counts (2^31 - 1), or a level's file takes no more bytes (the largest
    // file the volume allows). Logged as volume_full is.
    bool levels_full() const { return levels_full_; }
    // The level files (paths expanded) that opening set aside because they held more records
    // than an index counts: each was kept whole as "<level>.unreachable" and the level began
    // afresh.
    const std::vector<std::u16string>& set_aside_levels() const { return set_aside_levels_; }
    // Whether the fix goes to the level: with force, into an empty level, or when it lies at
    // least threshold(level) metres (in three dimensions) from the level's last point.
    bool needs_level_record(const Point& point, int level, bool force);

    // False when a level holds more records than level 0, or when a level's last record is
    // unreadable, refers outside its levels, or lies more than twice its threshold from the
    // last point of level 0. True for an empty track.
    bool check_levels() const;
    // Rewrites levels 1 to 9 from level 0 (an empty level 0 leaves them empty); true when every
    // record was written.
    bool rebuild_levels();
    // Rewrites level 0 without the records that are not fixes (find_non_fixes) and rebuilds the
    // other levels from it; returns the level-0 indices dropped, ascending. The new level 0
    // replaces the old one only once it is whole, so a failure (logged) changes nothing and
    // returns no index. The same as stage_fixes, replace_level_0 and rebuild_levels in turn.
    std::vector<std::int32_t> drop_non_fixes();
    // The level-0 indices, ascending, of the records that are no fixes: those that
    // TrackPointRecord::is_fix refuses (what a torn write leaves). Its time alone never makes a
    // fix one of them: fixes days apart, or back in time, stay the track's as they were recorded.
    std::vector<std::int32_t> find_non_fixes();
    // Where a level 0 without the records that are no fixes waits to replace level 0:
    // "<base path>.0.fixes". Not a track file.
    static std::u16string staged_level_0_path(const std::u16string& base_path);
    // Writes level 0 without the dropped records (ascending indices) to the staged path, through
    // a temporary file, so that the staged file is whole whenever it is there. Level 0 stays as
    // it is. False (logged) when it could not be written; nothing is left staged then.
    bool stage_fixes(const std::vector<std::int32_t>& dropped);
    // Puts the staged level 0 in the place of level 0 in one rename and opens it again; the
    // other levels must then be rebuilt. False when that failed: level 0 stays as it was.
    bool replace_level_0();

    // Centre and radius (metres) of the points with level-0 indices left to right - 1, read
    // from the coarsest level that needs at most quota records for the range. False when
    // there is nothing to measure.
    bool dimension(std::int32_t left, std::int32_t right, std::int32_t quota, Point& centre,
                   double& radius);

    // Chooses at most quota points of the track to draw the viewport and hands them in
    // track order to the processor; returns the number delivered. Nothing (0) without a
    // processor, a positive quota and two points, or when a level is empty or longer than
    // level 0.
    std::int32_t render(const Viewport& viewport, std::int32_t quota, LineProcessor* processor);

    // Replaces the measurement of free bytes on a folder (os::get_free_space by default), for
    // tests that play a full volume.
    void set_free_space_probe(std::function<double(const std::u16string&)> probe);

private:
    std::int32_t record_size(int level) const { return level == 0 ? 32 : 16; }
    void set_aside_if_past_every_index(int level);
    void cut_torn_records();
    std::int64_t count_without_zero_tail(int level);
    bool for_each_kept_record(
        const std::vector<std::int32_t>& left_out,
        const std::function<bool(std::int32_t index, const std::uint8_t* bytes)>& visit);
    bool write_fixes(const std::u16string& path, const std::vector<std::int32_t>& dropped);
    std::int32_t levels_reached(const Point& point, bool force);
    bool has_room(std::int32_t reached);
    void note_levels_full(bool full);
    double measure_free_space();
    bool make_room(int level);
    bool write_point(const Point& point, std::int32_t index, std::int32_t reached);
    bool flush_if_written(int level);
    const std::optional<Point>& reference(int level);
    bool refers_to(int finer_level, const LevelRecord& record) const;
    void forget_references();

    std::u16string base_path_;
    std::array<std::unique_ptr<AppendReadFile>, kLevels> levels_;
    std::array<double, kLevels> thresholds_{};
    fundo::SharedBuffer cache_;
    // Kept between renders with what it made of the levels' records.
    std::unique_ptr<TrackRenderer> renderer_;
    // The records of levels 1 to 9 read so far, so that the preview's rebuild at every fix reads
    // only what the fix added.
    mutable LevelPages pages_;
    // The last point of each level (as stored), so appends need no file access.
    std::array<std::optional<Point>, kLevels> references_;
    std::array<bool, kLevels> reference_known_{};
    std::function<double(const std::u16string&)> free_space_probe_;
    double free_space_estimate_ = 0.0;
    double free_space_measured_at_ = -1.0;
    bool volume_full_ = false;
    bool levels_full_ = false;
    std::vector<std::u16string> set_aside_levels_;
};

} // namespace gps
