// Loads arbitrary bytes as a skin and builds from each form section it offers what a form holds:
// the section's automatic controls (buttons, frames, pictures, panels with their templates) and
// the track drawing with a short track, laid out at the section's size and at sizes up to the
// ends of the int range, painted whole with the section's background, and given a few taps and
// focus keys. A skin that lacks a part the forms need ends the program by design (its box is
// turned into an exception here, so the next input runs); nothing else may fail.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "app/track_view/control_track.h"
#include "fuzz/fuzz_file.h"
#include "platform/display/display.h"
#include "platform/font/font_engine.h"
#include "platform/window/message_box.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/form/container.h"
#include "ui/form/key_code.h"
#include "ui/skin/properties.h"

namespace {

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

const std::u16string form_names[] = {u"FormMain", u"FormView", u"Test", u"Main", u"TplPanel"};

// The fatal reporter's box: thrown past the program's end.
struct SkinRefused {};

void install_box_answer()
{
    platform::set_message_box_hook([](const platform::MessageBoxRequest& box) {
        if (box.caption != u"Unsupported")
            throw SkinRefused{};
        return int(platform::message_box_id_ok);
    });
}

ScreenPointList short_track()
{
    ScreenPointList points;
    const double at[][2] = {{0, 0}, {30, 20}, {-1e9, 5}, {40, -60}, {40, -60}};
    for (std::size_t i = 0; i < std::size(at); ++i) {
        PointStyle style;
        style.width = static_cast<std::uint8_t>(i % 2);
        style.colour = static_cast<std::int32_t>(i);
        style.mark = static_cast<std::int32_t>(i + 1);
        style.pointer = i == 3;
        points.push_back(ScreenPoint{at[i][0], at[i][1], 0, true, style});
    }
    return points;
}

void paint(vestro::Container& form, vestro::DibSurface& screen)
{
    vestro::Canvas canvas(screen.create_canvas());
    const vestro::Point origin{0, 0};
    form.get_picture(u"Background", vestro::Picture()).draw(canvas, origin, form.get_size());
    form.paint(canvas, origin, screen.size());
}

void use(vestro::Container& form, vestro::DibSurface& screen)
{
    const vestro::Size design = form.get_size();
    const vestro::Size needed = form.get_needed_size();
    const vestro::Size sizes[] = {design,        needed, screen.size(), {0, 0}, {int_max, int_max},
                                  {int_min, 100}};
    const vestro::Point positions[] = {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {int_max, 0}, {0, int_min}};
    form.set_active(true);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        form.set_rect(positions[i], sizes[i]);
        paint(form, screen);
        for (const vestro::Point tap : {vestro::Point{10, 10}, vestro::Point{120, 150}}) {
            form.on_pointer_down(tap, false);
            form.on_pointer_up(tap, false);
        }
        form.on_key_down(vestro::KeyCode::tab);
        form.on_key_up(vestro::KeyCode::tab);
    }
}

void build_form(vestro::Properties& skin, const std::u16string& name, vestro::DibSurface& screen)
{
    try {
        vestro::Container form(nullptr, skin, name, vestro::ControlMode::BY_ID, nullptr);
        form.create_controls();
        std::unique_ptr<ControlTrack> track;
        try {
            track = std::make_unique<ControlTrack>(form, u"ctrlTrack", vestro::ControlMode::BY_ID);
            track->points = short_track();
            track->colours = {{255, 0, 0, 255}, {0, 0, 255, 255}};
            track->refresh();
        } catch (const SkinRefused&) {
            // A form without a track drawing.
        }
        use(form, screen);
    } catch (const SkinRefused&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    static const auto display = [] {
        platform::use_fixed_metric_fonts(true);
        install_box_answer();
        return platform::open_display(platform::DisplayKind::headless);
    }();
    const FuzzInputFile input("form_layout", data, size, ".skin");
    for (const vestro::Size screen_size : {vestro::Size{240, 320}, vestro::Size{480, 640}}) {
        const vestro::Size work_area{screen_size.x, screen_size.y - 52};
        vestro::Properties skin;
        skin.load_skin(input.path(), screen_size, work_area);
        if (!skin.check_version(u"", screen_size))
            continue;
        vestro::DibSurface screen(screen_size);
        for (const std::u16string& name : form_names)
            build_form(skin, name, screen);
    }
    return 0;
}
