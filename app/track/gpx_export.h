#pragma once

// A stored track as a GPX 1.1 file, for the route planners, training logs and devices that read
// GPX and not KMZ:
// - `metadata` with the track's name and the time of its first point;
// - each pushpin as a `wpt` at its point, the note (or the translated word "Pushpin") as its
//   name, with the point's time; the marks the recorder sets (start, stops, resumes, passes)
//   are not written;
// - one `trk` of that name, with a `trkseg` for each stretch that the KMZ archive draws as a
//   line: level 0 is walked by TrackSteps, and a step that does not join (a gap, a pause, a
//   Disconnect) ends a segment; a stretch of one point is left out. Unlike the KMZ, which
//   draws from the first run mark on, the points before it (a track whose marks file was lost)
//   are written too;
// - every point as a `trkpt` with `lat` and `lon` to 8 decimals (finer than the 32-bit stored
//   coordinate), `ele` only where the fix had a height, and `time` in UTC ending in "Z".
// Texts hold only what XML 1.0 allows, escaped.
//
// The file is streamed to a temporary file beside it, pushed to the device and put in place in
// one rename: a stop at any moment leaves the old file or the new one whole. A failure or a
// cancel removes the temporary file and leaves the old file as it was.
//
//   GpxExport gpx(track, u"2009-01-05", translate);
//   switch (gpx.write(GpxExport::file_name(archive), [&](double done) { return !cancelled; })) ...
//
// The points and marks are taken as they are when the object is made: today's track may grow
// while a slow write lets the recording go on (the caller keeps the track object alive). Used
// by one thread, the one that owns the track.

#include <cstdint>
#include <functional>
#include <string>

#include "app/track/mark.h"
#include "app/track/stored_track.h"
#include "base/fundo/translator.h"
#include "gps/track/track_reader.h"

class GpxExport {
public:
    enum class Result {
        written,   // the file is complete and in place
        empty,     // no segment and no pushpin to write: no file written, an old one kept
        cancelled, // the progress said stop: no file written, an old one kept
        failed,    // logged; no file written, an old one kept
    };

    // Told after each block of points with the share of the points written so far (0 to 1);
    // false stops the write.
    using Progress = std::function<bool(double done)>;

    // Points read and written between two calls of the progress.
    static constexpr std::int32_t block_points = 4096;
    // What a point takes in the file at most (a trkpt with its height and time in milliseconds),
    // for telling whether a volume has room.
    static constexpr double bytes_per_point = 110.0;

    // The GPX file of an archive: beside it, of its name, with the extension "gpx".
    static std::u16string file_name(const std::u16string& archive);

    GpxExport(const StoredTrack& track, std::u16string name, fundo::Translator translate);

    // Writes the file at path (macro expanded).
    Result write(const std::u16string& path, const Progress& progress = {});

    // The bytes the last write put in the file (0 unless it was written).
    std::uint64_t bytes_written() const { return bytes_written_; }

private:
    class Stream;

    // How the walk over level 0 ended.
    struct TrackWalk {
        std::int32_t ended = 0; // the index it ended at
        bool cancelled = false;
        std::int32_t segments = 0;
        std::int64_t points = 0;
    };

    void append_head(std::string& out, gps::TrackReader& reader) const;
    std::int32_t append_waypoints(std::string& out, gps::TrackReader& reader) const;
    TrackWalk append_track(Stream& stream, gps::TrackReader& reader,
                           const Progress& progress) const;

    const StoredTrack& track_;
    std::u16string name_;
    fundo::Translator translate_;
    MarkList marks_;
    std::int32_t count_ = 0;
    std::uint64_t bytes_written_ = 0;
};
