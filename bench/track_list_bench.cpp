// The track list opened over 1,000 archives in the documents folder's track folder: the folder
// walked, every archive looked up and the rows sorted, the grid laid out and the form drawn
// once. Reported as wall time per opening ("open_ms"); target under 200 ms.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/document/document.h"
#include "app/forms/form_list.h"
#include "base/os/application.h"
#include "bench/support/bench_home.h"
#include "bench/support/shipped_skins.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/files/file_system.h"
#include "platform/files/special_folders.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;

// The benchmark's own home with the documents folder's track folder, the shipped language in its
// program folder and no storage card.
struct Scratch : BenchHome {
    Scratch()
    {
        fs::create_directories(home() / "Documents" / "Marvento");
        copy_shipped_language();
        platform::set_storage_cards_for_tests(std::vector<std::u16string>{});
    }
    ~Scratch() { platform::set_storage_cards_for_tests(std::nullopt); }
};

// Archives named by consecutive dates from 2005 on, a few kilobytes each.
void write_archives(const fs::path& folder, int count)
{
    const std::string content(3000, 'z');
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d-%02d-%02d.kmz", 2005 + i / 336, 1 + i / 28 % 12,
                      1 + i % 28);
        std::ofstream(folder / name, std::ios::binary) << content;
    }
}

void BM_TrackListOpen(benchmark::State& state)
{
    // One scratch home for the whole process: the special folders are looked up once, so a
    // second home would leave the list looking at the first one's folders.
    static Scratch scratch;
    static const bool written = [&] {
        write_archives(scratch.home() / "Documents" / "Marvento", static_cast<int>(state.range(0)));
        return true;
    }();
    (void)written;
    platform::set_device_profile(*platform::parse_device_profile("pocketpc:240x320"));
    auto display = platform::open_display(platform::DisplayKind::headless);
    {
        os::Application application(0);
        Document document;
        load_shipped_skins(document);
        document.load_settings();

        double total_ms = 0;
        int rows = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            FormList list(nullptr, document.main_skin);
            list.set_active(true);
            platform::update_window(list.window());
            total_ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            rows = list.tracks().get_row_count();
        }
        state.counters["open_ms"] = total_ms / static_cast<double>(state.iterations());
        state.counters["rows"] = rows;
    }
    platform::reset_device_profile();
}
BENCHMARK(BM_TrackListOpen)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
