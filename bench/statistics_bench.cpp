// The statistics of a 100,000-point track, as the track view computes them when it opens:
// one record per segment, fed point by point, then merged.
//
//   bench_statistics_bench    points per second of wall time ("items_per_second")

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/statistics/track_statistics.h"
#include "gps/geo/geodesy.h"
#include "tests/support/utc_time.h"

namespace {

constexpr std::int64_t track_points = 100000;

// A skier's day at 1 Hz: lifts up at 2.5 m/s, runs down at 10 m/s on slowly turning
// headings, pauses between them.
std::vector<gps::Point> ski_day(std::int64_t count)
{
    const std::uint64_t start = test_support::utc(2009, 1, 5, 8).ticks();
    std::vector<gps::Point> points;
    points.reserve(static_cast<std::size_t>(count));
    const double metres_per_degree_longitude =
        gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree);
    gps::Point p;
    p.latitude = 46.0;
    p.longitude = 7.0;
    p.altitude = 1200.0;
    p.satellites = 8;
    p.hdop = 1.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t phase = i % 600;
        const bool lift = phase < 300;
        const bool pause = phase % 300 >= 270;
        const double speed = pause ? 0.1 : lift ? 2.5 : 10.0;
        const double heading = 0.001 * static_cast<double>(i);
        p.speed = speed;
        p.course = heading;
        p.latitude += speed * std::cos(heading) / gps::metres_per_degree_latitude;
        p.longitude += speed * std::sin(heading) / metres_per_degree_longitude;
        p.altitude += pause ? 0.0 : lift ? 0.75 : -0.75;
        p.time = DateTime::from_ticks(start + static_cast<std::uint64_t>(i) * 10'000'000u);
        points.push_back(p);
    }
    return points;
}

const std::vector<gps::Point>& day()
{
    static const std::vector<gps::Point> points = ski_day(track_points);
    return points;
}

void BM_StatisticsOneRecord(benchmark::State& state)
{
    const std::vector<gps::Point>& points = day();
    for (auto _ : state) {
        TrackStatistics statistics;
        for (std::size_t i = 0; i < points.size(); ++i) {
            statistics.add_point(points[i], static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(statistics.total_distance);
    }
    state.SetItemsProcessed(state.iterations() * track_points);
}
BENCHMARK(BM_StatisticsOneRecord)->Unit(benchmark::kMillisecond);

// Segments of 1000 points each, sharing their boundary points, merged into the totals.
void BM_StatisticsSegmentsMerged(benchmark::State& state)
{
    const std::vector<gps::Point>& points = day();
    constexpr std::size_t segment = 1000;
    for (auto _ : state) {
        TrackStatistics totals;
        for (std::size_t first = 0; first + 1 < points.size(); first += segment) {
            const std::size_t last = std::min(first + segment, points.size() - 1);
            TrackStatistics record;
            for (std::size_t i = first; i <= last; ++i) {
                record.add_point(points[i], static_cast<std::int32_t>(i));
            }
            totals.merge(record);
        }
        benchmark::DoNotOptimize(totals.total_distance);
    }
    state.SetItemsProcessed(state.iterations() * track_points);
}
BENCHMARK(BM_StatisticsSegmentsMerged)->Unit(benchmark::kMillisecond);

} // namespace
