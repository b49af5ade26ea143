// The track view at 480x640 (the Pocket PC VGA screen, the main skin at scale 2):
//
//   BM_TrackViewOpen          building the view of a 10^6-point track and its first paint:
//                             the opening extent, the map of at most 1000 points coloured by
//                             segment, the points list ("open_ms"; target under 100 ms)
//   BM_TrackViewPanStep       one step of the Right key: the map rebuilt around the new centre
//                             and the form repainted ("pan_ms"), on a 10^6-point track with
//                             10 marks and on a 10^5-point track with 10^4 marks (target under
//                             16 ms), and on one with 5*10^4 marks, a month's recording (target
//                             under 33 ms, two frames); the map draws each mark's point that
//                             lies half a pixel or more from the one before
//   BM_SegmentStatistics      the statistics of a 10^5-point track over its mark segments as
//                             the view computes them when it opens: read block by block, the
//                             window messages dispatched after every point while the progress
//                             timer runs ("items_per_second"; target 5 M points/s)
//
// Times are CPU time of the UI thread.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/document/document.h"
#include "app/forms/form_view.h"
#include "app/track/stored_track.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/shipped_skins.h"
#include "bench/support/thread_time.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/files/special_folders.h"
#include "platform/window/window.h"
#include "tests/support/utc_time.h"

namespace {

namespace fs = std::filesystem;

// The benchmark's own home with a track folder and the shipped language in its program folder.
struct Scratch : BenchHome {
    Scratch()
    {
        fs::create_directories(app() / "tracks" / "view");
        copy_shipped_language();
    }
};

// A day of `count` fixes, one a second, winding around a valley, with a mark every
// `mark_every` points, every other one checked.
std::unique_ptr<StoredTrack> write_track(int count, int mark_every)
{
    auto track = std::make_unique<StoredTrack>(u"%app_path%/tracks/view/track");
    const DateTime start = test_support::utc(2009, 1, 5, 6);
    track->date = start;
    for (int i = 0; i < count; i += mark_every)
        track->marks.emplace_back(u"", i, i == 0 ? mark_kind_track_begin : mark_kind_break, 0.0,
                                  (i / mark_every) % 2 == 0);
    for (int i = 0; i < count; ++i) {
        gps::Point fix;
        const double t = i;
        fix.latitude = 46.0 + 0.02 * std::sin(t / 30000.0) + t * 1e-8;
        fix.longitude = 7.0 + 0.03 * std::cos(t / 20000.0);
        fix.altitude = 800.0 + 200.0 * std::sin(t / 500.0);
        fix.time = DateTime::from_ticks(start.ticks() +
                                        static_cast<std::uint64_t>(i) * DateTime::ticks_per_second);
        fix.speed = 1.5 + std::fabs(std::sin(t / 300.0)) * 10.0;
        fix.satellites = 8;
        fix.hdop = 1.0;
        track->track.append(fix, false);
    }
    track->track.flush();
    return track;
}

// The device, the application, the Document with the shipped skins, as the program has them
// when the track list opens a view.
class Setting {
public:
    Setting()
    {
        platform::set_device_profile(*platform::parse_device_profile("pocketpc:480x640"));
        display_ = platform::open_display(platform::DisplayKind::headless);
        application_ = std::make_unique<os::Application>(0);
        document_ = std::make_unique<Document>();
        load_shipped_skins(*document_);
        document_->load_settings();
    }
    ~Setting()
    {
        document_.reset();
        application_.reset();
        display_.reset();
        platform::reset_device_profile();
    }

    vestro::Properties& skin() { return document_->main_skin; }

private:
    std::unique_ptr<platform::Display> display_;
    std::unique_ptr<os::Application> application_;
    std::unique_ptr<Document> document_;
};

void paint(FormView& view)
{
    view.invalidate(vestro::Point{0, 0}, view.get_size());
    platform::update_window(view.window());
}

void BM_TrackViewOpen(benchmark::State& state)
{
    Scratch scratch;
    Setting setting;
    std::unique_ptr<StoredTrack> track = write_track(static_cast<int>(state.range(0)), 100000);
    double total = 0.0;
    for (auto _ : state) {
        const double start = thread_ms();
        FormView view(nullptr, setting.skin(), track.get());
        paint(view);
        total += thread_ms() - start;
        state.counters["map_points"] = static_cast<double>(view.map().points.size());
    }
    state.counters["open_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrackViewOpen)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TrackViewPanStep(benchmark::State& state)
{
    Scratch scratch;
    Setting setting;
    std::unique_ptr<StoredTrack> track =
        write_track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FormView view(nullptr, setting.skin(), track.get());
    view.compute_statistics();
    paint(view);
    int step = 0;
    const double start = thread_ms();
    for (auto _ : state) {
        // Back and forth, so that the map stays on the track.
        view.on_key_down((step++ / 4) % 2 == 0 ? vestro::KeyCode::right : vestro::KeyCode::left);
        paint(view);
    }
    state.counters["pan_ms"] = (thread_ms() - start) / static_cast<double>(state.iterations());
    state.counters["map_points"] = static_cast<double>(view.map().points.size());
}
BENCHMARK(BM_TrackViewPanStep)
    ->Args({1000000, 100000})
    ->Args({100000, 10})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_SegmentStatistics(benchmark::State& state)
{
    Scratch scratch;
    Setting setting;
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<StoredTrack> track = write_track(count, 10000);
    FormView view(nullptr, setting.skin(), track.get());
    const std::uint32_t timer = view.start_timer(FormView::progress_seconds);
    for (auto _ : state)
        view.compute_statistics();
    view.stop_timer(timer);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SegmentStatistics)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
