// A grid of 10,000 rows filling the work area of a 480x640 screen (a skin at scale 2),
// scrolled by dragging its vertical scroll bar's thumb: one step is one pointer move of the
// drag (the position follows the thumb) and the repaint of the form through its back buffer.
// Reported per step; the target is under 2 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/thread_time.h"
#include "platform/device/device_profile.h"
#include "platform/display/display.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/surface.h"
#include "platform/image/png_encoder.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "ui/controls/control_grid.h"
#include "ui/controls/grid_selection_strategy_single_row.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

namespace {

// Skin source passed to the skin compiler: form Bench holds grid grdRows with 20-pixel rows and
// 12-pixel scroll bars of kinds VBar and HBar. Each picture name matches a PNG that `BenchSkin`
// writes into the same folder.
const char* const bench_skin = R"(skin "Marvento_bench"
resolution 240 320
form Bench
  point Size 240 268
  control grdRows
    point Position 0 0
    point Size 240 268
    int ItemHeight 20
    int ScrollWidth 12
    string KindScroll "VBar"
    string KindHScroll "HBar"
    picture Normal back 0 0 8 8 stretch
    picture ItemNormal cell 0 0 2 2 6 6 8 8 stretch
    font ItemNormal "10 0 0 0 Tahoma"
    color ItemNormal #202020
    picture ItemSelection selected 0 0 2 2 6 6 8 8 stretch
    color ItemSelection #FFFFFF
kind VBar
  int Vertical 1
  int MinButtonSize 12
  int MaxButtonSize 12
  string KindMin "Arrow"
  string KindMax "Arrow"
  string KindSpace "Space"
  string KindTrack "Thumb"
kind HBar
  int MinButtonSize 12
  int MaxButtonSize 12
  string KindMin "Arrow"
  string KindMax "Arrow"
  string KindSpace "Space"
  string KindTrack "Thumb"
kind Arrow
  picture Normal arrow 0 0 8 8 stretch
kind Space
  picture Normal space 0 0 8 8 stretch
kind Thumb
  picture Normal thumb 0 0 2 2 6 6 8 8 stretch
)";

// This is the grid's row count, large enough that dragging the thumb passes over many rows.
constexpr int row_count = 10000;

// Writes an 8x8 picture whose inner square, x and y from 2 to 5, takes fill and whose 2-pixel
// frame takes border. The top byte is set on every pixel.
void write_picture(const std::filesystem::path& path, std::uint32_t border, std::uint32_t fill)
{
    platform::Surface surface(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inner = x >= 2 && x < 6 && y >= 2 && y < 6;
            surface.set_pixel(x, y, (inner ? fill : border) | 0xFF000000u);
        }
    platform::write_png(surface, path.string(), platform::PngChannels::rgb);
}

// The skin compiled into a folder of its own, with its pictures.
class BenchSkin {
public:
    // `mkdtemp` replaces the XXXXXX with a new folder name, and all files are written inside that
    // folder.
    BenchSkin()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marvento-grid-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        // The temporary stream is destroyed at the end of the statement, which flushes the source
        // before the compiler runs.
        std::ofstream(folder_ / "bench.skinsrc") << bench_skin;
        write_picture(folder_ / "back.png", 0x404040, 0x404040);
        write_picture(folder_ / "cell.png", 0xC0C0C0, 0xF4F4F4);
        write_picture(folder_ / "selected.png", 0x204080, 0x3070D0);
        write_picture(folder_ / "arrow.png", 0x2040A0, 0x2040A0);
        write_picture(folder_ / "space.png", 0xD0D8E0, 0xD0D8E0);
        write_picture(folder_ / "thumb.png", 0x303840, 0x607080);
        // The paths are quoted in single quotes for the shell.
        const std::string command =
            std::string("'") + MARVENTO_BINARY_DIR + "/tools/skin-compiler' '" +
            (folder_ / "bench.skinsrc").string() + "' '" + path().string() + "'";
        // This is true only when the compiler exits with status 0; otherwise the benchmark skips.
        ok_ = std::system(command.c_str()) == 0;
    }
    // Removes the folder together with the source, the pictures and the compiled skin.
    ~BenchSkin() { std::filesystem::remove_all(folder_); }
    BenchSkin(const BenchSkin&) = delete;
    BenchSkin& operator=(const BenchSkin&) = delete;

    bool ok() const { return ok_; }
    std::filesystem::path path() const { return folder_ / "bench.skin"; }

private:
    std::filesystem::path folder_;
    bool ok_ = false;
};

// Rows with a number and a name in two columns.
class RowGrid : public vestro::ControlGrid, public vestro::GridSelectionStrategySingleRow {
public:
    explicit RowGrid(vestro::Container& container)
        : ControlGrid(container, u"grdRows", vestro::ControlMode::BY_ID)
    {
        // Called in the derived constructor, where the overrides of this class are already the
        // ones dispatched.
        refresh();
    }
    int get_row_count() const override { return row_count; }
    int get_column_count() const override { return 2; }
    int get_column_width(int column) const override { return column == 0 ? 120 : -1; }
    void draw_cell(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                   vestro::Size size, bool selected, bool highlighted) override
    {
        const vestro::StateSkin& style = get_item_style(selected, highlighted);
        style.picture.draw(canvas, position, size);
        // For example, row 400 shows "400" and "Track of day 36", since 400 % 365 + 1 = 36.
        const std::u16string text =
            column == 0 ? platform::utf8_to_utf16(std::to_string(row))
                        : u"Track of day " + platform::utf8_to_utf16(std::to_string(row % 365 + 1));
        style.font.draw_text(canvas, style.color, text, position, size, column == 0 ? 2 : 0, 1);
    }
};

class BenchForm : public vestro::Form {
public:
    explicit BenchForm(vestro::Properties& skin) : Form(nullptr, skin, u"Bench"), grid(*this) {}
    RowGrid grid;
};

void BM_GridThumbDragStep480x640(benchmark::State& state)
{
    // The profile is set before the display opens and the skin loads, so the screen size below
    // comes from it.
    platform::set_device_profile(*platform::parse_device_profile("pocketpc:480x640"));
    platform::use_fixed_metric_fonts(true);
    auto display = platform::open_display(platform::DisplayKind::headless);
    BenchSkin files;
    if (!files.ok()) {
        state.SkipWithError("the bench skin did not compile");
        return;
    }
    vestro::Properties skin;
    const vestro::Size screen = vestro::FormImpl::get_screen_size();
    // The screen size and work area passed here make the skin scale to the 480x640 screen.
    skin.load_skin(platform::utf8_to_utf16(files.path().string()), screen,
                   vestro::FormImpl::get_work_area(false).size);
    {
        BenchForm form(skin);
        // Selecting a row and pumping messages lets the first paint happen before timing starts.
        form.grid.select(0);
        vestro::FormImpl::pump_messages();

        const vestro::Control& thumb = form.grid.v_scroll_bar().thumb();
        // The thumb is grabbed halfway across and 4 pixels below its top.
        const vestro::Point grab = thumb.position() + vestro::Point{thumb.size().x / 2, 4};
        form.on_pointer_down(grab, false);
        const int top = grab.y;
        // This is the bottom edge of the vertical scroll bar, the lower limit of the drag.
        const int bottom =
            form.grid.v_scroll_bar().position().y + form.grid.v_scroll_bar().size().y;
        int y = top;
        int step = 3;
        long moved_rows = 0;
        const double start = thread_ms();
        for (auto _ : state) {
            const int before = form.grid.first_visible_row();
            // The drag bounces: step 3 moves down until the next y would pass `bottom`, then -3
            // moves back up until it would pass `top`.
            if (y + step > bottom || y + step < top)
                step = -step;
            y += step;
            form.on_pointer_move(vestro::Point{grab.x, y});
            platform::update_window(form.window());
            // The rows scrolled per step come from the change in the first visible row.
            moved_rows += std::abs(form.grid.first_visible_row() - before);
        }
        const double step_ms = (thread_ms() - start) / static_cast<double>(state.iterations());
        // The pointer is released only after timing, so ending the drag is not measured.
        form.on_pointer_up(vestro::Point{grab.x, y}, false);
        state.counters["step_ms"] = step_ms;
        state.counters["rows_per_step"] =
            static_cast<double>(moved_rows) / static_cast<double>(state.iterations());
    }
    // The font setting is restored for other benchmarks in the same process.
    platform::use_fixed_metric_fonts(false);
}
BENCHMARK(BM_GridThumbDragStep480x640)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
