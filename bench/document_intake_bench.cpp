// Fixes through the Document's intake into today's track: the fix tests, the recorder, the
// append to the level files and the flush rule, as a receiver's fixes arrive.
//
//   bench_document_intake_bench      fixes per second of wall time ("fixes_per_second")
//
// "Walk" is a steady walk (no marks after the first); "Stops" stops every 40 s for 20 s,
// slowing all the while, so a Break mark is added and moved to every slower fix, each time
// saving the marks file and flushing the level files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/document/document.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/no_driver.h"
#include "gps/geo/fix_dating.h"
#include "gps/geo/geodesy.h"
#include "tests/support/utc_time.h"

namespace {

// Fix number i, one second after the previous: 3 m/s north-east, or, when `stops`, standing
// during the second half of every 40 s while the receiver's speed sinks towards 0.
gps::Point fix(std::int64_t i, bool stops)
{
    static const std::uint64_t start = test_support::utc(2009, 1, 5, 8).ticks();
    constexpr double pace = 3.0;
    const std::int64_t in_cycle = i % 40;
    const bool standing = stops && in_cycle >= 20;
    const double walked =
        stops ? pace * static_cast<double>((i / 40) * 20 + std::min<std::int64_t>(in_cycle, 20))
              : pace * static_cast<double>(i);
    gps::Point point;
    point.latitude = 46.0 + walked * 0.7071 / gps::metres_per_degree_latitude;
    point.longitude =
        7.0 + walked * 0.7071 /
                  (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    point.altitude = 500.0 + std::sin(static_cast<double>(i) / 100.0) * 20.0;
    point.time =
        DateTime::from_ticks(start + static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
    point.speed = standing ? 0.3 - 0.01 * static_cast<double>(in_cycle - 20) : pace;
    point.satellites = 8;
    point.course = std::numbers::pi / 4;
    point.hdop = 1.0;
    return point;
}

void intake(benchmark::State& state, bool stops)
{
    const BenchHome home;
    // The fixes are of 2009: dated as on a device built before and whose clock is not set.
    const gps::FixDating::Replacement dating(DateTime::from_calendar({2000, 1, 6, 1}),
                                             [] { return DateTime(); });
    os::Application application(0);
    Document document;
    NoDriver driver;
    std::int64_t i = 0;
    for (auto _ : state) {
        document.on_gps_point(driver, fix(i, stops), DateTime());
        ++i;
    }
    state.counters["fixes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["points"] =
        static_cast<double>(document.track ? document.track->point_count() : 0);
    state.counters["marks"] =
        static_cast<double>(document.track ? document.track->marks.size() : 0);
}

void Walk(benchmark::State& state)
{
    intake(state, false);
}

void Stops(benchmark::State& state)
{
    intake(state, true);
}

BENCHMARK(Walk)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Stops)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
