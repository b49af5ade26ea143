#pragma once

// Today's track of a program folder written ahead of a run: a track-begin mark, then the first
// fixes of a path, dated on the local day of its first fix and saved as a recorder leaves them.
//
// Writing 10^6 points on the disk would wait on its flushes for minutes, so the track is written
// in /dev/shm when there is one and its files copied.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/track/stored_track.h"
#include "gps/geo/point.h"

// The fix i of a path, 0 being its first.
using PathFixes = std::function<gps::Point(std::int64_t)>;

inline void write_path_track_files(const std::filesystem::path& folder, const PathFixes& path,
                                   std::int64_t count)
{
    StoredTrack today((folder / "track").u16string());
    today.reset();
    today.date = to_local_time(path(0).time);
    today.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    for (std::int64_t i = 0; i < count; ++i) {
        today.track.append(path(i), false);
    }
    today.save();
}

// Writes the first `count` fixes of path as the track in `today`, a program folder's
// "tracks/today".
inline void write_path_today_track(const std::filesystem::path& today, const PathFixes& path,
                                   std::int64_t count)
{
    namespace fs = std::filesystem;
    fs::create_directories(today);
    std::string scratch = "/dev/shm/marvento-written-XXXXXX";
    if (!fs::is_directory("/dev/shm") || mkdtemp(scratch.data()) == nullptr) {
        write_path_track_files(today, path, count);
        return;
    }
    write_path_track_files(scratch, path, count);
    fs::copy(scratch, today, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove_all(scratch);
}
