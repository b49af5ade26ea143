// The recording path of one fix: the Document's intake into today's track, the main form's
// preview rebuilt from the track store and the form painted, as the program does for every fix.
// Reported as CPU time of the thread per fix ("fix_ms"), with the process's read calls per fix
// ("reads") and the points the preview holds at the end ("preview_points").
//
// BM_RecordFix: a skier's day of one lift and one slope ridden over and over, at 480x640, today's
// track already holding 10^4 or 10^6 points of the same laps; the figure at 10^6 points stays
// within 1.5 times the one at 10^4. Its program folder lies in /dev/shm when there is one.
//
// BM_RecordFixToAndFro: one 2 km path ridden to and fro all day, at the program's own screens
// (the Pocket PC's 240x320 and the Smartphone's 176x220), today's level files on the disk and
// already holding 2,000, 40,000 or 10^6 points; the figures at 40,000 and 10^6 points stay within
// 1.5 times the one at 2,000 on the same screen.
//
// Each fix takes the shipped program's own path on its UI thread: the Document's intake, the
// hint that rebuilds the main form's preview from the track store (which keeps the level
// records it read, so that a fix reads only what it added, and its renderer keeps the coarsest
// level's segments and their repeats, so that a fix sorts only what it changed), and the paint. It
// differs from the program in three ways, none of which grows with the track: the fixes come from a
// NoDriver instead of the NMEA driver's reader thread (the parsing of an epoch costs the same early
// and late), the figure is the UI thread's CPU and not the process's, and today's track was written
// before the run instead of recorded by it (its files are the same; the level buffers start empty).
//
// Writing 10^6 points ahead of a run on the disk would wait on its flushes for minutes, so the
// track is written in /dev/shm when there is one and its files copied; the measure is the
// thread's CPU anyway.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "app/document/document.h"
#include "app/forms/form_main.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/no_driver.h"
#include "bench/support/path_fix.h"
#include "bench/support/path_today_track.h"
#include "bench/support/shipped_skins.h"
#include "bench/support/thread_time.h"
#include "bench/support/to_and_fro_path.h"
#include "gps/geo/fix_dating.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/support/read_calls.h"
#include "tests/support/utc_time.h"
#include "ui/form/form_impl.h"

namespace {

namespace fs = std::filesystem;

using Path = gps::Point (*)(std::int64_t);

// One lap of 2000 fixes: 1400 up a straight lift of 1.7 km (600 m of climb), then 600 down a
// slope that swings from side to side back to the lift's foot. Each pass lies a few metres
// beside the last, as a receiver's fixes do. The fixes come 20 a second, so that 10^6 of them
// fit in one day (a new day would start a new track); their speed and course stay steady, which
// the fix tests take.
constexpr std::int64_t lift_fixes = 1400;
constexpr std::int64_t lap_fixes = 2000;

gps::Point lap_fix(std::int64_t i)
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
    return path_fix(north, east, up,
                    start + static_cast<std::uint64_t>(i) * DateTime::ticks_per_second / 20);
}

// The path's day of 2009, from midnight.
gps::Point to_and_fro_fix(std::int64_t i)
{
    static const ToAndFroPath path(test_support::utc(2009, 1, 5));
    return path.fix(i);
}

// Records the fixes of path after `state.range(0)` of them already in today's track, on the
// given device profile.
void record_fixes(benchmark::State& state, const BenchHome& home, Path path, const char* device)
{
    // The fixes are of 2009: dated as on a device built before and whose clock is not set.
    const gps::FixDating::Replacement dating(DateTime::from_calendar({2000, 1, 6, 1}),
                                             [] { return DateTime(); });
    home.copy_shipped_language();
    platform::set_device_profile(*platform::parse_device_profile(device));
    auto display = platform::open_display(platform::DisplayKind::headless);
    // Today's track ends on the first fix of a lap, which the run goes on from: the recorder
    // continues its time line from the last recorded fix, and the slope's end lies far from
    // the lift's foot.
    const std::int64_t stored = state.range(0) + 1;
    std::int64_t i = stored;
    write_path_today_track(home.app() / "tracks" / "today", path, stored);
    {
        os::Application application(0);
        Document document;
        load_shipped_skins(document);
        document.load_settings();
        document.open_today_track();
        FormMain form(nullptr, document.main_skin);
        vestro::FormImpl::pump_messages();
        NoDriver driver;

        const std::uint64_t reads = test_support::read_call_count().value_or(0);
        const double start = thread_ms();
        for (auto _ : state) {
            document.on_gps_point(driver, path(i), DateTime());
            platform::update_window(form.window());
            ++i;
        }
        const double recorded = document.track ? document.track->point_count() : 0;
        // A figure of fixes the intake refused would measure nothing of the recording path.
        if (recorded < static_cast<double>(stored + state.iterations()))
            state.SkipWithError("the Document refused fixes of the run");
        state.counters["fix_ms"] = (thread_ms() - start) / static_cast<double>(state.iterations());
        state.counters["reads"] =
            static_cast<double>(test_support::read_call_count().value_or(0) - reads) /
            static_cast<double>(state.iterations());
        state.counters["preview_points"] = static_cast<double>(form.preview().points.size());
        state.counters["points"] = recorded;
        state.counters["level_6"] =
            static_cast<double>(document.track ? document.track->track.get_count(6) : 0);
    }
    platform::reset_device_profile();
}

void BM_RecordFix(benchmark::State& state)
{
    if (fs::is_directory("/dev/shm")) {
        setenv("TMPDIR", "/dev/shm", 1);
    }
    const BenchHome home;
    record_fixes(state, home, lap_fix, "pocketpc:480x640");
}
BENCHMARK(BM_RecordFix)->ArgName("points")->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const char* const screens[] = {"pocketpc:240x320", "smartphone:176x220"};

void BM_RecordFixToAndFro(benchmark::State& state)
{
    unsetenv("TMPDIR"); // the system's temporary folder, on the disk
    const BenchHome home;
    const char* screen = screens[state.range(1)];
    state.SetLabel(screen);
    record_fixes(state, home, to_and_fro_fix, screen);
}
BENCHMARK(BM_RecordFixToAndFro)
    ->ArgNames({"points", "screen"})
    ->ArgsProduct({{2000, 40000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
