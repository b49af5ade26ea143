#include "platform/gdi/draw_text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/font/font_engine.h"

namespace platform {

namespace {

// Positions are worked out in 64 bits and kept this far inside an int, so that no sum of a
// position and a text width can overflow.
constexpr long long coordinate_limit = 1 << 29;

int clamp_coordinate(long long value)
{
    return int(std::clamp(value, -coordinate_limit, coordinate_limit));
}

int saturate(long long value)
{
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

struct Line {
    std::u16string shown;
    std::vector<std::size_t> underlined; // positions in `shown` of the prefixed characters
    int width = 0;
};

bool is_break(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

std::vector<std::u16string_view> split_lines(std::u16string_view text, bool single_line)
{
    std::vector<std::u16string_view> lines;
    if (single_line)
        return {text};
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!is_break(text[at]))
            continue;
        lines.push_back(text.substr(start, at - start));
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
    }
    if (start < text.size() || lines.empty())
        lines.push_back(text.substr(start));
    return lines;
}

Line prefixed_line(std::u16string_view text, bool no_prefix)
{
    Line line;
    if (no_prefix) {
        line.shown = text;
        return line;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != u'&') {
            line.shown += text[at];
            continue;
        }
        if (++at == text.size())
            break;
        if (text[at] != u'&')
            line.underlined.push_back(line.shown.size());
        line.shown += text[at];
    }
    return line;
}

std::vector<Line> layout(std::u16string_view text, unsigned format, FontHandle font)
{
    std::vector<Line> lines;
    for (std::u16string_view part : split_lines(text, format & DT_SINGLELINE)) {
        lines.push_back(prefixed_line(part, format & DT_NOPREFIX));
        lines.back().width = text_advance(font, lines.back().shown);
    }
    return lines;
}

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// The characters that an underlined prefix covers: one unit, or a surrogate pair.
std::u16string_view prefixed_character(const std::u16string& shown, std::size_t at)
{
    std::size_t length = is_high_surrogate(shown[at]) && at + 1 < shown.size() ? 2 : 1;
    return std::u16string_view(shown).substr(at, length);
}

long long first_line_top(const Rect& rect, unsigned format, int line_height)
{
    if (!(format & DT_SINGLELINE))
        return rect.top;
    if (format & DT_BOTTOM)
        return (long long)rect.bottom - line_height;
    if (format & DT_VCENTER)
        return rect.top + ((long long)rect.bottom - rect.top - line_height) / 2;
    return rect.top;
}

long long line_left(const Rect& rect, unsigned format, int width)
{
    if (format & DT_RIGHT)
        return (long long)rect.right - width;
    if (format & DT_CENTER)
        return rect.left + ((long long)rect.right - rect.left - width) / 2;
    return rect.left;
}

Rect intersect(const Rect& a, const Rect& b)
{
    Rect cut{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    return cut.empty() ? Rect{} : cut;
}

Rect offset(const Rect& rect, Point by)
{
    return Rect{clamp_coordinate((long long)rect.left + by.x),
                clamp_coordinate((long long)rect.top + by.y),
                clamp_coordinate((long long)rect.right + by.x),
                clamp_coordinate((long long)rect.bottom + by.y)};
}

void fill_cell(Surface& surface, const Rect& area, ColorRef color)
{
    std::uint32_t ink = bgra(colorref_red(color), colorref_green(color), colorref_blue(color), 0);
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = surface.row(y);
        for (int x = area.left; x < area.right; ++x)
            row[x] = (row[x] & 0xFF000000u) | ink;
    }
}

// Draws one line whose left-top is (x, y) in surface coordinates. Glyphs are cut to `visible`
// (the text rectangle within one clip rectangle), the opaque background to the line's cell.
void draw_line(const DcTarget& target, FontHandle font, const Line& line, int x, int y,
               int line_height, const Rect& visible)
{
    Surface& surface = *target.surface;
    if (target.bk_mode == OPAQUE) {
        Rect cell{x, y, clamp_coordinate((long long)x + line.width),
                  clamp_coordinate((long long)y + line_height)};
        fill_cell(surface, intersect(cell, visible), target.bk_color);
    }
    render_text(font, surface, visible, x, y, line.shown, target.text_color);
    for (std::size_t at : line.underlined) {
        int from = x + text_advance(font, std::u16string_view(line.shown).substr(0, at));
        int width = text_advance(font, prefixed_character(line.shown, at));
        render_underline(font, surface, visible, from, y, width, target.text_color);
    }
}

// Draws every line; returns the area drawn on, in DC coordinates.
Rect draw_lines(const DcTarget& target, FontHandle font, const std::vector<Line>& lines,
                const Rect& rect, unsigned format, long long top, int line_height)
{
    Rect on_surface = offset(rect, target.origin);
    for (const Line& line : lines) {
        int x = clamp_coordinate(line_left(rect, format, line.width) + target.origin.x);
        int y = clamp_coordinate(top + target.origin.y);
        top += line_height;
        for (const Rect& clip : target.clip) {
            Rect visible = intersect(on_surface, clip);
            if (!visible.empty())
                draw_line(target, font, line, x, y, line_height, visible);
        }
    }
    return rect;
}

} // namespace

int draw_text(DcHandle dc, std::u16string_view text, Rect& rect, unsigned format)
{
    int result = 0;
    bool drawn = draw_on_dc(dc, [&](const DcTarget& target) -> Rect {
        FontHandle font = target.font == FontHandle::none ? stock_font() : target.font;
        std::vector<Line> lines = layout(text, format, font);
        int line_height = font_metrics(font).height;
        long long height = (long long)line_height * (long long)lines.size();
        result = clamp_coordinate(height);
        if (format & DT_CALCRECT) {
            int widest = 0;
            for (const Line& line : lines)
                widest = std::max(widest, line.width);
            rect.right = saturate((long long)rect.left + widest);
            rect.bottom = saturate((long long)rect.top + height);
            return Rect{};
        }
        long long top = first_line_top(rect, format, line_height);
        if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
            result = clamp_coordinate(top - rect.top + line_height);
        if (!target.surface)
            return Rect{};
        return draw_lines(target, font, lines, rect, format, top, line_height);
    });
    return drawn ? result : 0;
}

} // namespace platform
