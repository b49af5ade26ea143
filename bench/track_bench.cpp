// Appending a day and a week of 1 Hz fixes, and rendering one viewport of tracks of growing
// length with the track view's budget.
//
//   bench_track_bench --benchmark_filter=Append   fixes per second of wall time
//   ("items_per_second") bench_track_bench --benchmark_filter=Render   time per render for 10^4,
//   10^5, 10^6 points
//
// "disk" runs in the system's temporary folder, "memory" in /dev/shm, which leaves out the
// device's cost of pushing the files to storage (fsync) when a level buffer fills.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "gps/track/track.h"

namespace {

struct Scratch {
    explicit Scratch(const std::filesystem::path& parent)
    {
        std::string pattern = (parent / "marvento-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// The log switch reads the registry on every log line: keep that inside a scratch folder.
const Scratch& registry_scratch()
{
    static const Scratch scratch(std::filesystem::temp_directory_path());
    static const bool set =
        setenv("MARVENTO_REGISTRY", (scratch.path / "registry").c_str(), 1) == 0;
    (void)set;
    return scratch;
}

std::filesystem::path storage(bool memory)
{
    if (memory && std::filesystem::is_directory("/dev/shm")) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

// A skier's day: about 5 m/s on slowly turning headings, climbing and descending.
std::vector<gps::Point> fixes(std::int64_t count)
{
    std::vector<gps::Point> points(static_cast<std::size_t>(count));
    double latitude = 46.5;
    double longitude = 7.5;
    double heading = 0.0;
    std::uint64_t seed = 12345;
    for (std::int64_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        heading += (static_cast<double>(seed >> 40) / (1 << 24) - 0.5) * 0.3;
        const double step = 2.0 + 6.0 * static_cast<double>((seed >> 16) & 0xFF) / 255.0;
        latitude += step * std::cos(heading) / 110946.25761481377;
        longitude += step * std::sin(heading) /
                     (111319.49079327358 * std::cos(latitude * 0.017453292519943295));
        gps::Point& p = points[static_cast<std::size_t>(i)];
        p.latitude = latitude;
        p.longitude = longitude;
        p.altitude = 1500.0 + 400.0 * std::sin(i / 900.0);
        p.speed = step;
        p.course = std::fmod(heading + 100.0 * 6.283185307179586, 6.283185307179586);
        p.satellites = 8;
        p.hdop = 1.1;
        p.time.set_ticks(128166000000000000ULL + static_cast<std::uint64_t>(i) * 10000000ULL);
    }
    return points;
}

void append_fixes(benchmark::State& state, std::int64_t count, bool memory)
{
    registry_scratch();
    const std::vector<gps::Point> points = fixes(count);
    const Scratch folder(storage(memory));
    gps::Track track((folder.path / "track").u16string());
    for (auto _ : state) {
        state.PauseTiming();
        track.clear();
        state.ResumeTiming();
        for (const gps::Point& point : points) {
            benchmark::DoNotOptimize(track.append(point, false));
        }
        track.flush();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["points"] = static_cast<double>(track.get_count(0));
}

void BM_AppendDay(benchmark::State& state)
{
    append_fixes(state, 86400, state.range(0) != 0);
}
BENCHMARK(BM_AppendDay)
    ->ArgName("memory")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AppendWeek(benchmark::State& state)
{
    append_fixes(state, 604800, state.range(0) != 0);
}
BENCHMARK(BM_AppendWeek)
    ->ArgName("memory")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

class NullProcessor : public gps::Track::LineProcessor {
public:
    void process(const gps::Track::Location& location, bool continues) override
    {
        benchmark::DoNotOptimize(location);
        benchmark::DoNotOptimize(continues);
        ++count;
    }
    std::int64_t count = 0;
};

// One track per length, built once, in the system's temporary folder.
gps::Track& track_of(std::int64_t points)
{
    static std::map<std::int64_t, std::pair<std::unique_ptr<Scratch>, std::unique_ptr<gps::Track>>>
        tracks;
    auto& entry = tracks[points];
    if (!entry.second) {
        registry_scratch();
        entry.first = std::make_unique<Scratch>(std::filesystem::temp_directory_path());
        entry.second = std::make_unique<gps::Track>((entry.first->path / "track").u16string());
        for (const gps::Point& point : fixes(points)) {
            entry.second->append(point, false);
        }
        entry.second->flush();
    }
    return *entry.second;
}

void BM_Render(benchmark::State& state)
{
    gps::Track& track = track_of(state.range(0));
    gps::Point centre = track.point_at(0);
    const gps::Track::Viewport viewport(centre, 2000.0, 0.0);
    NullProcessor processor;
    std::int32_t delivered = 0;
    for (auto _ : state) {
        delivered = track.render(viewport, 2000, &processor);
    }
    state.counters["delivered"] = delivered;
}
BENCHMARK(BM_Render)->ArgName("points")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(
    benchmark::kMicrosecond);

} // namespace
