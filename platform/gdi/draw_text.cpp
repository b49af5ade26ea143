/*
 * Draws or measures text in a DC's rectangle. layout() splits the text into lines at CR, LF or
 * CRLF unless it is single-line, turns & prefixes into underline positions and, with word break,
 * breaks lines wider than the rectangle at blanks. draw_text() then either writes the text's
 * extent into the rectangle (DT_CALCRECT) or places each line by the alignment flags and draws it
 * once per clip rectangle, after reporting the lines the rectangle cuts to TextCutRecorder. It
 * returns the height of the text.
 */
#include "platform/gdi/draw_text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/font/font_engine.h"
#include "platform/gdi/text_cuts.h"
#include "platform/text/utf8.h"

namespace platform {

namespace {

// Positions are worked out in 64 bits and kept this far inside an int, so that no sum of a
// position and a text width can overflow.
constexpr long long text_coordinate_limit = 1 << 29;

int clamp_coordinate(long long value)
{
    return int(std::clamp(value, -text_coordinate_limit, text_coordinate_limit));
}

// Used for the rectangle handed back by DT_CALCRECT, which may go beyond the text coordinate limit
// but not beyond the int range.
int saturate(long long value)
{
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

struct Line {
    std::u16string shown;
    // Each position is an index in `shown` after the & prefixes have been removed.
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
    // CRLF counts as one break and a lone CR as a break of its own; a final break adds no empty
    // line. "a\n\nb" gives "a", "" and "b", "a\n" gives only "a", and empty text gives one empty
    // line, so it still measures one line high.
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
    // "&&" shows one '&' with no underline, "&X" shows X underlined, and a lone '&' at the end is
    // dropped. Example: "Save &As" shows "Save As" with position 5 underlined.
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

bool is_blank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// The length of the character at `at`: a surrogate pair is one character.
std::size_t character_length(std::u16string_view text, std::size_t at)
{
    // A high surrogate without a low surrogate after it counts as one unit.
    return is_high_surrogate(text[at]) && at + 1 < text.size() && is_low_surrogate(text[at + 1])
               ? 2
               : 1;
}

// The part [from, to) of a line, with the underlined positions that fall in it.
Line piece_of(const Line& line, std::size_t from, std::size_t to, FontHandle font)
{
    Line piece;
    piece.shown = line.shown.substr(from, to - from);
    // Underline positions inside the piece are rebased to the piece's start.
    for (std::size_t at : line.underlined)
        if (at >= from && at < to)
            piece.underlined.push_back(at - from);
    piece.width = text_advance(font, piece.shown);
    return piece;
}

// Where the line that starts at `from` ends: after the last character that still fits, at
// least one character on.
std::size_t fitting_end(std::u16string_view text, std::size_t from, FontHandle font, int width)
{
    long long used = 0;
    std::size_t end = from;
    while (end < text.size()) {
        const std::size_t length = character_length(text, end);
        used += text_advance(font, text.substr(end, length));
        // A character that overflows is left out, unless it is the first character of the line; in
        // that case it is taken alone, so each line holds at least one character even when the
        // width is smaller than the character. With width 10 and advances of 4, the line ends
        // after two characters.
        if (used > width && end > from)
            break;
        end += length;
        if (used > width)
            break;
    }
    return end;
}

// Breaks one line into lines no wider than `width`, at blanks where it can.
void append_broken(std::vector<Line>& lines, const Line& line, FontHandle font, int width)
{
    std::u16string_view text = line.shown;
    std::size_t from = 0;
    do {
        std::size_t end = fitting_end(text, from, font, width);
        std::size_t next = end;
        // When the cut falls inside a word, the line goes back to the blank before that word. With
        // "ab cd", if "ab c" fits, the cut moves back to the blank and gives "ab", then "cd". A
        // word with no blank before it on the line is cut where it stops fitting.
        if (end < text.size() && !is_blank(text[end])) {
            std::size_t blank = end;
            while (blank > from && !is_blank(text[blank - 1]))
                --blank;
            if (blank > from)
                end = next = blank - 1;
        }
        // Blanks at the end of a line are trimmed, and the blanks after the cut are skipped, so no
        // line starts or ends with blanks.
        while (end > from && is_blank(text[end - 1]))
            --end;
        lines.push_back(piece_of(line, from, end, font));
        while (next < text.size() && is_blank(text[next]))
            ++next;
        from = next;
    } while (from < text.size());
}

std::vector<Line> layout(std::u16string_view text, unsigned format, FontHandle font, int width)
{
    const bool single_line = format & DT_SINGLELINE;
    const bool word_break = !single_line && (format & DT_WORDBREAK);
    std::vector<Line> lines;
    for (std::u16string_view part : split_lines(text, single_line)) {
        Line line = prefixed_line(part, format & DT_NOPREFIX);
        line.width = text_advance(font, line.shown);
        // Lines that already fit are kept whole, and so are all lines when word break is off.
        if (word_break && line.width > width)
            append_broken(lines, line, font, width);
        else
            lines.push_back(std::move(line));
    }
    return lines;
}

// The characters that an underlined prefix covers: one unit, or a surrogate pair.
std::u16string_view prefixed_character(const std::u16string& shown, std::size_t at)
{
    // A high surrogate takes the next unit with it, so the underline spans the whole pair.
    std::size_t length = is_high_surrogate(shown[at]) && at + 1 < shown.size() ? 2 : 1;
    return std::u16string_view(shown).substr(at, length);
}

long long first_line_top(const Rect& rect, unsigned format, int line_height)
{
    // The vertical flags apply only to single-line text, and DT_BOTTOM wins over DT_VCENTER.
    // Example: top 0, bottom 30 and line height 16 put a centred line at 7.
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
    // DT_RIGHT wins over DT_CENTER. A line wider than the rectangle starts left of it: right 100
    // and width 130 give -30.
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
    // The ink has alpha 0, so OR-ing it with the masked pixel keeps the surface's own alpha byte.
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
    // The background goes down first, so the glyphs and underlines blend over it; it covers only
    // the line's own advance, not the whole rectangle.
    if (target.bk_mode == OPAQUE) {
        Rect cell{x, y, clamp_coordinate((long long)x + line.width),
                  clamp_coordinate((long long)y + line_height)};
        fill_cell(surface, intersect(cell, visible), target.bk_color);
    }
    render_text(font, surface, visible, x, y, line.shown, target.text_color);
    for (std::size_t at : line.underlined) {
        // The underline starts at the advance of the shown text before the underlined character.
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
        // The line is drawn once per clip rectangle and cut to it, so each part of the region is
        // drawn separately.
        for (const Rect& clip : target.clip) {
            Rect visible = intersect(on_surface, clip);
            if (!visible.empty())
                draw_line(target, font, line, x, y, line_height, visible);
        }
    }
    // The whole text rectangle is reported as drawn, even where the lines are shorter.
    return rect;
}

// Tells a listening recorder of the lines that the rectangle cuts: wider than it, or, of
// several lines, reaching below it.
void note_cuts(const std::vector<Line>& lines, const Rect& rect, unsigned format, long long top,
               int line_height)
{
    const long long room = (long long)rect.right - rect.left;
    for (const Line& line : lines) {
        // A line that is too wide is reported by its width; one that reaches below the rectangle
        // is reported by its height, and only in multi-line text. A line is reported once, and its
        // width is checked first.
        if (line.width > room)
            TextCutRecorder::note(TextCutKind::clipped, line.shown, line.width,
                                  clamp_coordinate(room));
        else if (!(format & DT_SINGLELINE) && top + line_height > rect.bottom)
            TextCutRecorder::note(TextCutKind::clipped, line.shown, line_height,
                                  clamp_coordinate(rect.bottom - top));
        top += line_height;
    }
}

} // namespace

int draw_text(DcHandle dc, std::u16string_view text, Rect& rect, unsigned format)
{
    int result = 0;
    bool drawn = draw_on_dc(dc, [&](const DcTarget& target) -> Rect {
        // A DC without a font of its own draws with the stock font.
        FontHandle font = target.font == FontHandle::none ? stock_font() : target.font;
        std::vector<Line> lines =
            layout(text, format, font, clamp_coordinate((long long)rect.right - rect.left));
        int line_height = font_metrics(font).height;
        long long height = (long long)line_height * (long long)lines.size();
        result = clamp_coordinate(height);
        // DT_CALCRECT keeps left and top and sets right and bottom to the widest line and the
        // total height. It draws nothing and reports no drawn area.
        if (format & DT_CALCRECT) {
            int widest = 0;
            for (const Line& line : lines)
                widest = std::max(widest, line.width);
            rect.right = saturate((long long)rect.left + widest);
            rect.bottom = saturate((long long)rect.top + height);
            return Rect{};
        }
        long long top = first_line_top(rect, format, line_height);
        // With vertical alignment, the result is the distance from the rectangle's top to the
        // line's bottom: top 7 and line height 16 give 23.
        if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
            result = clamp_coordinate(top - rect.top + line_height);
        // Without a surface the text is laid out and measured, but nothing is drawn and no cuts
        // are reported.
        if (!target.surface)
            return Rect{};
        note_cuts(lines, rect, format, top, line_height);
        return draw_lines(target, font, lines, rect, format, top, line_height);
    });
    // When draw_on_dc reports failure, the computed height is discarded and 0 is returned.
    return drawn ? result : 0;
}

} // namespace platform
