// The recording path of one fix on a skier's day, one lift and one slope ridden over and over:
// the Document's intake into today's track, the main form's preview rebuilt from the track
// store and the form painted at 480x640, as the program does for every fix. Today's track
// already holds 10^4 or 10^6 points of the same laps. Reported as CPU time of the thread per fix
// ("fix_ms"); the figure at 10^6 points stays within 1.5 times the one at 10^4.
//
// The program folder lies in /dev/shm when there is one: writing 10^6 points ahead of the run
// would otherwise wait on the disk for minutes, and the measure is the thread's CPU anyway.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "app/document/document.h"
#include "app/forms/form_main.h"
#include "app/track/stored_track.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/no_driver.h"
#include "bench/support/shipped_skins.h"
#include "bench/support/thread_time.h"
#include "gps/geo/fix_dating.h"
#include "gps/geo/geodesy.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/support/utc_time.h"
#include "ui/form/form_impl.h"

namespace {

namespace fs = std::filesystem;

// One lap of 2000 fixes: 1400 up a straight lift of 1.7 km (600 m of climb), then 600 down a
// slope that swings from side to side back to the lift's foot. Each pass lies a few metres
// beside the last, as a receiver's fixes do. The fixes come 20 a second, so that 10^6 of them
// fit in one day (a new day would start a new track); their speed and course stay steady, which
// the fix tests take.
constexpr std::int64_t lift_fixes = 1400;
constexpr std::int64_t lap_fixes = 2000;
constexpr std::uint64_t ticks_per_fix = DateTime::ticks_per_second / 20;

gps::Point fix(std::int64_t i)
{
    static const std::uint64_t start = test_support::utc(2009, 1, 5, 1).ticks();
    const std::int64_t in_lap = i % lap_fixes;
    double north = 0.0;
    double east = 0.0;
    double up = 0.0;
    if (in_lap < lift_fixes) {
        const double share = static_cast<double>(in_lap) / lift_fixes;
        north = 1700.0 * share;
        up = 600.0 * share;
    } else {
        const double share = static_cast<double>(in_lap - lift_fixes) / (lap_fixes - lift_fixes);
        north = 1700.0 * (1.0 - share);
        east = 250.0 + 200.0 * std::sin(share * 6.0 * std::numbers::pi);
        up = 600.0 * (1.0 - share);
    }
    const auto lap = static_cast<double>(i / lap_fixes);
    east += 3.0 * std::sin(lap * 1.7);
    north += 3.0 * std::cos(lap * 2.3);

    gps::Point point;
    point.latitude = 46.5 + north / gps::metres_per_degree_latitude;
    point.longitude =
        7.5 + east / (gps::metres_per_degree_longitude * std::cos(46.5 * gps::radians_per_degree));
    point.altitude = 1500.0 + up;
    point.time = DateTime::from_ticks(start + static_cast<std::uint64_t>(i) * ticks_per_fix);
    point.speed = 5.0;
    point.satellites = 8;
    point.course = 0.0;
    point.hdop = 1.0;
    return point;
}

void write_today_track(std::int64_t count)
{
    StoredTrack today(u"%app_path%/tracks/today/track");
    today.reset();
    today.date = fix(0).time;
    today.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    for (std::int64_t i = 0; i < count; ++i) {
        today.track.append(fix(i), false);
    }
    today.save();
}

void BM_RecordFix(benchmark::State& state)
{
    if (fs::is_directory("/dev/shm")) {
        setenv("TMPDIR", "/dev/shm", 1);
    }
    const BenchHome home;
    // The fixes are of 2009: dated as on a device built before and whose clock is not set.
    const gps::FixDating::Replacement dating(DateTime::from_calendar({2000, 1, 6, 1}),
                                             [] { return DateTime(); });
    fs::create_directories(home.app() / "tracks" / "today");
    home.copy_shipped_language();
    platform::set_device_profile(*platform::parse_device_profile("pocketpc:480x640"));
    auto display = platform::open_display(platform::DisplayKind::headless);
    std::int64_t i = state.range(0);
    write_today_track(i);
    {
        os::Application application(0);
        Document document;
        load_shipped_skins(document);
        document.load_settings();
        document.open_today_track();
        FormMain form(nullptr, document.main_skin);
        vestro::FormImpl::pump_messages();
        NoDriver driver;

        const double start = thread_ms();
        for (auto _ : state) {
            document.on_gps_point(driver, fix(i), DateTime());
            platform::update_window(form.window());
            ++i;
        }
        const double recorded = document.track ? document.track->point_count() : 0;
        // A figure of fixes the intake refused would measure nothing of the recording path.
        if (recorded < static_cast<double>(state.range(0) + state.iterations()))
            state.SkipWithError("the Document refused fixes of the run");
        state.counters["fix_ms"] = (thread_ms() - start) / static_cast<double>(state.iterations());
        state.counters["preview_points"] = static_cast<double>(form.preview().points.size());
        state.counters["points"] = recorded;
        state.counters["level_6"] =
            static_cast<double>(document.track ? document.track->track.get_count(6) : 0);
    }
    platform::reset_device_profile();
}
BENCHMARK(BM_RecordFix)->ArgName("points")->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
