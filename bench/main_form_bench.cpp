// One full redraw of the main form at 480x640 (the Pocket PC VGA screen, the main skin at
// scale 2) over today's track of 10^5 points: the preview rebuilt from the track store (at
// most 500 points, styled by run) and drawn, then every control and the whole client area
// painted through the back buffer. Reported as CPU time of the drawing thread per redraw
// ("redraw_ms"); target under 8 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/document/document.h"
#include "app/forms/form_main.h"
#include "app/track/stored_track.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/shipped_skins.h"
#include "bench/support/thread_time.h"
#include "gps/geo/geodesy.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "tests/support/utc_time.h"
#include "ui/form/form_impl.h"

namespace {

namespace fs = std::filesystem;

// Today's track: a walk of `count` fixes, one a second, winding around a valley.
void write_today_track(int count)
{
    StoredTrack today(u"%app_path%/tracks/today/track");
    today.reset();
    const DateTime start = test_support::utc(2009, 1, 5, 6);
    today.date = start;
    today.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    for (int i = 0; i < count; ++i) {
        gps::Point fix;
        const double t = i;
        fix.latitude = 46.0 + 0.02 * std::sin(t / 3000.0) + t * 1e-7;
        fix.longitude = 7.0 + 0.03 * std::cos(t / 2000.0);
        fix.altitude = 800.0 + 200.0 * std::sin(t / 500.0);
        fix.time = DateTime::from_ticks(start.ticks() +
                                        static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
        fix.speed = 1.5;
        fix.satellites = 8;
        fix.hdop = 1.0;
        today.track.append(fix, false);
    }
    today.save();
}

void BM_MainFormRedraw480x640(benchmark::State& state)
{
    const BenchHome home;
    fs::create_directories(home.app() / "tracks" / "today");
    home.copy_shipped_language();
    platform::set_device_profile(*platform::parse_device_profile("pocketpc:480x640"));
    auto display = platform::open_display(platform::DisplayKind::headless);
    write_today_track(static_cast<int>(state.range(0)));
    {
        os::Application application(0);
        Document document;
        load_shipped_skins(document);
        document.load_settings();
        document.open_today_track();
        FormMain form(nullptr, document.main_skin);
        vestro::FormImpl::pump_messages();

        const double start = thread_ms();
        for (auto _ : state) {
            form.update_track_preview();
            form.invalidate(vestro::Point{0, 0}, form.get_size());
            platform::update_window(form.window());
        }
        state.counters["redraw_ms"] =
            (thread_ms() - start) / static_cast<double>(state.iterations());
        state.counters["preview_points"] = static_cast<double>(form.preview().points.size());
    }
    platform::reset_device_profile();
}
BENCHMARK(BM_MainFormRedraw480x640)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
