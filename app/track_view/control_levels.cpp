/*
 * Draws a colour list as a gradient bar along the control's longer side, one pixel-wide stripe per
 * step. paint asks colour_at for each stripe's colour, filling columns left to right on a wide
 * control or rows bottom up otherwise, then lets the base control paint. set_colours only stores
 * the pointer and asks for a redraw.
 */
#include "app/track_view/control_levels.h"

#include <algorithm>
#include <cstdint>

namespace {

std::uint8_t blend(std::uint8_t low, std::uint8_t high, double t)
{
    // Linear mix truncated toward zero; with t in [0, 1) the result stays between the two values,
    // e.g. 0 and 255 at t 0.5 give 127.
    return static_cast<std::uint8_t>(low * (1.0 - t) + high * t);
}

} // namespace

ControlLevels::ControlLevels(vestro::Container& container, const std::u16string& name,
                             vestro::ControlMode mode)
    : vestro::Control(container, name, mode)
{}

ControlLevels::~ControlLevels() = default;

void ControlLevels::set_colours(const std::vector<vestro::Color>* colours)
{
    colours_ = colours;
    redraw();
}

vestro::Color ControlLevels::colour_at(const std::vector<vestro::Color>& colours, int step,
                                       int length)
{
    // In 64 bits: a long bar over a long list must not overflow the product.
    const std::int64_t f =
        static_cast<std::int64_t>(step) * static_cast<std::int64_t>(colours.size());
    // Since step is below length, index stays below the list's size. With 3 colours, length 100
    // and step 50: f is 150, index 1 and t 0.5, halfway between entries 1 and 2.
    const std::size_t index = static_cast<std::size_t>(f / length);
    const double t = static_cast<double>(f) / length - static_cast<double>(index);
    const vestro::Color& low = colours[index];
    // The last entry has no successor and blends with itself.
    const vestro::Color& high = index + 1 < colours.size() ? colours[index + 1] : low;
    return vestro::Color{blend(low.red, high.red, t), blend(low.green, high.green, t),
                         blend(low.blue, high.blue, t), blend(low.alpha, high.alpha, t)};
}

void ControlLevels::paint(vestro::Canvas& canvas, vestro::Point clip_position,
                          vestro::Size clip_size)
{
    const vestro::Size s = size();
    const int length = std::max(s.x, s.y);
    if (colours_ != nullptr && !colours_->empty() && length > 0) {
        const vestro::Point p = position();
        // A square control counts as upright.
        const bool horizontal = s.x > s.y;
        for (int step = 0; step < length; ++step) {
            const vestro::Color colour = colour_at(*colours_, step, length);
            if (horizontal)
                canvas.fill_rect(vestro::Point{p.x + step, p.y}, vestro::Size{1, s.y}, colour);
            else
                canvas.fill_rect(vestro::Point{p.x, p.y + s.y - 1 - step}, vestro::Size{s.x, 1},
                                 colour);
        }
    }
    vestro::Control::paint(canvas, clip_position, clip_size);
}
