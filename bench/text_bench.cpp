// Text drawing as the forms do it on every paint: a skin font measuring and drawing short
// labels on a memory DC, with real faces. Glyphs are cached, so after the first paint the cost
// is blending coverage and looking up glyphs.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/font/font_engine.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/font/font.h"

namespace {

struct Scene {
    Scene()
    {
        platform::use_fixed_metric_fonts(false);
        vestro::FontDescription description = vestro::default_font_description(1);
        font = vestro::Font::from_description(description);
        surface.fill(vestro::Color{255, 255, 255, 255});
        canvas = std::make_unique<vestro::Canvas>(surface.create_canvas());
    }
    vestro::Font font;
    vestro::DibSurface surface{vestro::Size{240, 40}};
    std::unique_ptr<vestro::Canvas> canvas;
};

void BM_DrawLabel(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.font.draw_text(*scene.canvas, vestro::Color{0, 0, 0, 255}, u"Distance: 12.34 km",
                             {0, 0}, {240, 40}, 1, 1);
}
BENCHMARK(BM_DrawLabel);

void BM_MeasureLabel(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.font.get_text_size(u"Distance: 12.34 km"));
}
BENCHMARK(BM_MeasureLabel);

void BM_DrawEllipsis(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.font.draw_text_ellipsis(*scene.canvas, vestro::Color{0, 0, 0, 255},
                                      u"2026-12-15_3.kmz recorded on the way home from work",
                                      {0, 0}, {120, 20}, 0, 1);
}
BENCHMARK(BM_DrawEllipsis);

} // namespace
