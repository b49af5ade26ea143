// Feeds arbitrary UTF-16 text to the skin font description reader and to the text drawing:
// the first half of the input is a description, the rest a text drawn, measured and cut with
// an ellipsis into a small surface, with fixed metrics and with a real face. Nothing may read
// or write outside the surface, overflow or loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/draw_text.h"
#include "ui/draw/canvas.h"
#include "ui/draw/dib_surface.h"
#include "ui/font/font.h"
#include "ui/font/font_rep.h"

namespace {

std::u16string units(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text += char16_t(data[at] | data[at + 1] << 8);
    return text;
}

void draw_everything(const vestro::Font& font, const std::u16string& text, int number)
{
    vestro::DibSurface surface(vestro::Size{48, 24});
    vestro::Canvas canvas(surface.create_canvas());
    vestro::Point at{number % 64 - 32, (number / 64) % 48 - 24};
    vestro::Size size{(number / 8) % 80 - 8, (number / 16) % 40};
    font.draw_text(canvas, vestro::Color{1, 2, 3, 4}, text, at, size, number % 3, (number / 3) % 3);
    font.draw_text_ellipsis(canvas, vestro::Color{1, 2, 3, 4}, text, at, size, number % 3, 1);
    vestro::Size measured = font.get_text_size(text);
    fuzz_check(measured.x >= 0 && measured.y >= 0);
    platform::Rect rect{at.x, at.y, at.x + size.x, at.y + size.y};
    platform::draw_text(canvas.dc(), text, rect, unsigned(number) & 0x0C2F);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string input = units(data, size);
    std::size_t split = input.find(u'\n');
    std::u16string description_text = input.substr(0, split);
    std::u16string text = split == std::u16string::npos ? u"" : input.substr(split + 1);
    text.resize(std::min<std::size_t>(text.size(), 200));

    vestro::FontDescription description = vestro::default_font_description(1 + int(size % 2));
    vestro::parse_font_description(description, description_text);
    vestro::FontRep::logical_font(description);
    description.height %= 40; // drawing has no use for fonts larger than the surface
    int number = int(size * 7919 % 100000);

    platform::use_fixed_metric_fonts(true);
    draw_everything(vestro::Font::from_description(description), text, number);
    platform::use_fixed_metric_fonts(false);
    draw_everything(vestro::Font::from_description(description), text, number);
    return 0;
}
