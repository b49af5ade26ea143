// Writing a track as GPX beside gpsbabel writing GPX from the same points read from the track's
// KML (the "Doc.kml" of its KMZ archive), both timed in the same run on the same points: a day
// of 1 Hz fixes (86,400) and 10^6. Both write into /dev/shm when there is one, so that neither
// waits on the device.
//
//   bench_gpx_export_bench
//     marvento_s   seconds Marvento takes to write the GPX file
//     gpsbabel_s   seconds `gpsbabel -i kml -f Doc.kml -o gpx -F out.gpx` takes
//     ratio        marvento_s / gpsbabel_s (the aim: at most 1/3, and under 1 s for a day)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/track/gpx_export.h"
#include "app/track/track_export.h"
#include "base/zip/zip_reader.h"
#include "bench/support/bench_home.h"
#include "bench/support/path_fix.h"
#include "bench/support/path_today_track.h"

namespace {

namespace fs = std::filesystem;

// A skier's day: 5 m/s north and back in laps of ten minutes, climbing and descending.
gps::Point lap_fix(std::int64_t i)
{
    const std::int64_t lap = 600;
    const double along = static_cast<double>(i % lap) * 5.0;
    const bool back = (i / lap) % 2 == 1;
    const double north = back ? 3000.0 - along : along;
    const double up = back ? -along * 0.2 : along * 0.2;
    return path_fix(north, static_cast<double>(i / lap % 7) * 12.0, up,
                    DateTime::from_ticks(128749536000000000ull).ticks() +
                        static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
}

fs::path scratch_parent()
{
    return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// The track of count points and the KML its archive holds, made once for each count.
struct Day {
    explicit Day(std::int64_t count)
    {
        std::string pattern = (scratch_parent() / "marvento-gpx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
        write_path_track_files(folder, lap_fix, count);
        auto exported = std::make_unique<StoredTrack>((folder / "track").u16string());
        const TrackTexts texts{[](const std::u16string& key) { return key; }, 0};
        const fs::path kmz = folder / "day.kmz";
        ok = export_kmz(exported, kmz.u16string(), texts) == ExportResult::exported;
        ZipReader zip(kmz.u16string());
        ok = ok && zip.extract(u"Doc.kml", folder.u16string());
        track = std::make_unique<StoredTrack>((folder / "track").u16string());
    }
    ~Day()
    {
        track.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    std::unique_ptr<StoredTrack> track;
    bool ok = false;
};

Day& day(std::int64_t count)
{
    static BenchHome home;
    static std::map<std::int64_t, std::unique_ptr<Day>> days;
    auto& found = days[count];
    if (!found)
        found = std::make_unique<Day>(count);
    return *found;
}

double seconds_of(const std::function<bool()>& run, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GpxBesideGpsbabel(benchmark::State& state)
{
    Day& d = day(state.range(0));
    if (!d.ok || std::system("gpsbabel -V >/dev/null 2>&1") != 0) {
        state.SkipWithError("the track's KMZ could not be written, or gpsbabel is not installed");
        return;
    }
    const fs::path ours = d.folder / "marvento.gpx";
    const std::string babel = "gpsbabel -i kml -f '" + (d.folder / "Doc.kml").string() +
                              "' -o gpx -F '" + (d.folder / "gpsbabel.gpx").string() + "'";
    double marvento = 0.0;
    double gpsbabel = 0.0;
    bool ok = true;
    for (auto _ : state) {
        const double ours_s = seconds_of(
            [&] {
                GpxExport gpx(*d.track, u"day", [](const std::u16string& key) { return key; });
                return gpx.write(ours.u16string()) == GpxExport::Result::written;
            },
            ok);
        const double babel_s = seconds_of([&] { return std::system(babel.c_str()) == 0; }, ok);
        state.SetIterationTime(ours_s);
        marvento += ours_s;
        gpsbabel += babel_s;
    }
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["marvento_s"] = marvento / n;
    state.counters["gpsbabel_s"] = gpsbabel / n;
    state.counters["ratio"] = marvento / gpsbabel;
    state.counters["points"] = static_cast<double>(d.track->point_count());
    state.counters["MB"] = static_cast<double>(fs::file_size(ours)) / 1e6;
}

BENCHMARK(BM_GpxBesideGpsbabel)
    ->Arg(86400)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
