// A full repaint of a 480x640 form (the test skin's form at scale 2) through its back buffer:
// the background and every control drawn into the buffer, then the whole client area copied to
// the screen. Reported per frame beside one plain 480x640 copy measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/thread_time.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/gdi_owner.h"
#include "platform/gdi/memory_dc.h"
#include "platform/gdi/selected_object.h"
#include "platform/gdi/window_dc.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/ui/support/test_form.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

namespace {

// Milliseconds of one plain copy of the form's size from a memory bitmap onto its window.
double plain_copy_ms(platform::WindowHandle window, int width, int height)
{
    platform::WindowDc screen(window);
    platform::MemoryDc memory(screen.get());
    platform::GdiOwner bitmap(platform::create_compatible_bitmap(screen.get(), width, height));
    platform::SelectedObject selected(memory.get(), bitmap.get());
    constexpr int rounds = 200;
    const double start = thread_ms();
    for (int i = 0; i < rounds; ++i)
        platform::bit_blt(screen.get(), 0, 0, width, height, memory.get(), 0, 0, platform::SRCCOPY);
    return (thread_ms() - start) / rounds;
}

void BM_FormFullRepaint480x640(benchmark::State& state)
{
    platform::set_device_profile(*platform::parse_device_profile("pocketpc:480x640"));
    platform::use_fixed_metric_fonts(true);
    auto display = platform::open_display(platform::DisplayKind::headless);
    vestro::Properties skin;
    const vestro::Size screen = vestro::FormImpl::get_screen_size();
    skin.load_skin(platform::utf8_to_utf16(std::string(MARVENTO_BINARY_DIR) +
                                           "/tests/data/skins/test/test.skin"),
                   screen, vestro::FormImpl::get_work_area(false).size);
    {
        TestForm form(skin);
        form.move_window(vestro::Point{0, 0}, vestro::Size{480, 640});
        vestro::FormImpl::pump_messages();
        const double copy_ms = plain_copy_ms(form.window(), 480, 640);

        const double start = thread_ms();
        for (auto _ : state) {
            form.invalidate(vestro::Point{0, 0}, form.get_size());
            platform::update_window(form.window());
        }
        const double frame_ms = (thread_ms() - start) / static_cast<double>(state.iterations());
        state.counters["frame_ms"] = frame_ms;
        state.counters["copy_ms"] = copy_ms;
        state.counters["ratio_to_copy"] = frame_ms / copy_ms;
    }
    platform::use_fixed_metric_fonts(false);
}
BENCHMARK(BM_FormFullRepaint480x640)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
