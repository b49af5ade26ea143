// Opens arbitrary bytes as the ten level files of a track and runs every reader over them:
// render, dimension, the block reader, the check, the rebuild and the dropping of records that
// are no fixes. Nothing may crash or read outside the files, rendered indices must lie in level
// 0, a rebuilt track must pass the check, and a track without its non-fixes holds fixes only.
//
// Input: ten 32-bit little-endian lengths, then the files' bytes one after the other (a length
// past the end of the input takes what is left).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"
#include "gps/track/track.h"
#include "gps/track/track_point_record.h"
#include "gps/track/track_reader.h"

namespace {

// The store pushes its files to the device as it writes: tools/run-fuzzers.sh keeps the
// scratch folder in memory where it can.
const std::filesystem::path& folder()
{
    return fuzz_scratch_folder();
}

void write_levels(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 4 * gps::Track::kLevels;
    for (int n = 0; n < gps::Track::kLevels; ++n) {
        std::uint32_t length = 0;
        if (size >= at) {
            for (int k = 3; k >= 0; --k) {
                length = (length << 8) | data[4 * n + k];
            }
        }
        const std::size_t available = size > at ? size - at : 0;
        const std::size_t taken = std::min<std::size_t>(length, available);
        const std::string name = (folder() / ("track." + std::to_string(n))).string();
        std::FILE* file = std::fopen(name.c_str(), "wb");
        fuzz_check(file != nullptr);
        if (taken > 0) {
            fuzz_check(std::fwrite(data + at, 1, taken, file) == taken);
        }
        std::fclose(file);
        at += taken;
    }
}

class Checker : public gps::Track::LineProcessor {
public:
    explicit Checker(std::int32_t points) : points_(points) {}
    void process(const gps::Track::Location& location, bool) override
    {
        fuzz_check(location.index >= 0 && location.index < points_);
    }

private:
    std::int32_t points_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    write_levels(data, size);
    gps::Track track((folder() / "track").u16string());
    const std::int32_t points = track.get_count(0);

    Checker checker(points);
    gps::Point centre = track.point_at(points / 2);
    for (double radius : {10.0, 5000.0, 1e7}) {
        fuzz_check(track.render(gps::Track::Viewport(centre, radius, 0.0), 500, &checker) >= 0);
    }
    fuzz_check(track.render(gps::Track::Viewport(centre, 100.0, 300.0), 3, &checker) >= 0);

    double radius = 0.0;
    track.dimension(0, points, 2000, centre, radius);
    track.dimension(points / 2, points, 5, centre, radius);

    gps::TrackReader reader(track, 64);
    gps::Point point;
    for (std::int32_t i = 0; i < points && i < 4096; ++i) {
        fuzz_check(reader.read_point(i, point));
    }

    if (!track.check_levels()) {
        fuzz_check(track.rebuild_levels());
        fuzz_check(track.check_levels());
    }

    const std::vector<std::int32_t> dropped = track.drop_non_fixes();
    fuzz_check(track.get_count(0) == points - static_cast<std::int32_t>(dropped.size()));
    std::uint8_t record[TrackPointRecord::kSize];
    for (std::int32_t i = 0; i < track.get_count(0) && i < 4096; ++i) {
        fuzz_check(track.read_records(0, i, 1, record) == 1);
        fuzz_check(TrackPointRecord::decode(record).is_fix());
    }
    fuzz_check(track.check_levels());
    return 0;
}
