// One full redraw of the main form's track preview at 480 x 640 (Pocket PC at scale 2): a
// track of 10^5 points chosen down to the preview's budget of 500 by the track store,
// projected by the line processor, painted into the control's surface and copied to the
// form's back buffer, as the control does when its owner refreshes it.
//
//   bench_track_control_bench --benchmark_filter=Redraw   render, projection, paint and copy
//   bench_track_control_bench --benchmark_filter=Paint    the paint of the chosen points only
//   bench_track_control_bench --benchmark_filter=Copy     a repaint without rebuild (panning)
//
// The main form's whole redraw has to stay under 8 ms; these give the track's part of it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "app/track_view/line_processor.h"
#include "app/track_view/track_painter.h"
#include "gps/geo/simple_transformation.h"
#include "gps/track/track.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/window_dc.h"
#include "ui/draw/canvas.h"
#include "ui/draw/rs_canvas_impl.h"

namespace {

constexpr vestro::Size screen{480, 640};
constexpr int preview_quota = 500;
constexpr int track_points = 100000;

struct Scratch {
    Scratch()
    {
        const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm")
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "marvento-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
        setenv("MARVENTO_REGISTRY", (path / "registry").c_str(), 1);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// A day's wandering walk at 1 Hz: about 1.4 m/s on slowly turning headings.
std::unique_ptr<gps::Track> make_track(const Scratch& scratch)
{
    auto track = std::make_unique<gps::Track>((scratch.path / "track").u16string());
    double latitude = 46.0;
    double longitude = 7.0;
    for (int i = 0; i < track_points; ++i) {
        const double heading = std::sin(i / 700.0) * 3.0 + std::sin(i / 53.0);
        latitude += 1.4 * std::cos(heading) / 111111.0;
        longitude += 1.4 * std::sin(heading) / (111111.0 * std::cos(46.0 * M_PI / 180.0));
        gps::Point fix;
        fix.latitude = latitude;
        fix.longitude = longitude;
        fix.altitude = 500.0 + 50.0 * std::sin(i / 900.0);
        fix.speed = 1.4;
        track->append(fix, false);
    }
    track->flush();
    return track;
}

class Preview {
public:
    Preview() : track_(make_track(scratch_))
    {
        double radius = 0.0;
        track_->dimension(0, track_->get_count(0), preview_quota, centre_, radius);
        radius_ = radius;
        transformation_.set_centre(centre_.longitude, centre_.latitude);
        transformation_.set_scale(2.0 * radius / screen.x);
        colours_ = {{255, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 255, 255}};
        look_.background = {255, 255, 255, 255};
        look_.width_small = 2;
        look_.width_big = 4;
    }

    // What the preview does when the Document reports a new fix.
    void redraw()
    {
        points_.clear();
        LineProcessor processor(points_, transformation_);
        track_->render(gps::Track::Viewport(centre_, radius_, 0.0), preview_quota, &processor);
        processor.add_track_point(track_->get_count(0) - 1, track_.get(), false, pointer_style());
        paint();
        copy();
    }
    void paint()
    {
        Stopwatch stopwatch;
        painter_.paint(points_, colours_, look_, screen, stopwatch);
    }
    void copy() { painter_.surface().blit(back_buffer_, vestro::Point{0, 0}); }
    std::size_t points() const { return points_.size(); }

private:
    Scratch scratch_;
    std::unique_ptr<gps::Track> track_;
    gps::Point centre_;
    double radius_ = 0.0;
    gps::SimpleTransformation transformation_;
    ScreenPointList points_;
    std::vector<vestro::Color> colours_;
    TrackLook look_;
    TrackPainter painter_{screen};
    platform::WindowDc screen_dc_{0};
    platform::GdiOwner bitmap_{
        platform::create_compatible_bitmap(screen_dc_.get(), screen.x, screen.y)};
    vestro::Canvas back_buffer_{
        std::make_unique<vestro::RSCanvasImpl>(screen_dc_.get(), bitmap_.get(), screen)};
};

Preview& preview()
{
    static Preview* const made = new Preview();
    return *made;
}

void BM_TrackPreviewRedraw(benchmark::State& state)
{
    Preview& p = preview();
    for (auto _ : state)
        p.redraw();
    state.counters["points"] = static_cast<double>(p.points());
}
BENCHMARK(BM_TrackPreviewRedraw)->Unit(benchmark::kMillisecond);

void BM_TrackPreviewPaint(benchmark::State& state)
{
    Preview& p = preview();
    p.redraw();
    for (auto _ : state)
        p.paint();
    state.counters["points"] = static_cast<double>(p.points());
}
BENCHMARK(BM_TrackPreviewPaint)->Unit(benchmark::kMillisecond);

void BM_TrackPreviewCopy(benchmark::State& state)
{
    Preview& p = preview();
    p.redraw();
    for (auto _ : state)
        p.copy();
}
BENCHMARK(BM_TrackPreviewCopy)->Unit(benchmark::kMillisecond);

} // namespace
