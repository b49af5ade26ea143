#include "ui/controls/control_frame.h"

#include "platform/gdi/text_cuts.h"
#include "ui/draw/clip_scope.h"

#include <algorithm>

namespace vestro {

namespace {

constexpr char16_t ellipsis_character = u'\u2026';
constexpr char16_t zero_width_space = u'\u200B';

// Space, tab, newline, the other control characters and the zero-width space: a line may
// break there, and the break character shows on neither line.
bool is_break(char16_t unit)
{
    return unit < 33 || unit == zero_width_space;
}

// A path's separators: a line without a blank to break at may break after one, which stays at
// the end of its line, so that a path too long for a line breaks between its folders rather
// than inside a name (and "km/h" in a sentence still breaks at a blank).
bool is_separator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

// Splits a text into lines at its break characters (after its separators where a line has no
// break character) and wherever a line would grow wider than the room. Widths are summed piece
// by piece as the scan moves on, so that a text whose breaks take no room (thousands of control
// characters) is not measured again from its line start at every break.
//
// The last `kept_tail` code units (the words an ellipsis keeps in sight, such as a port's
// "@ speed") break only at the blank they begin with, so they stay together on one line.
class LineWrapper {
public:
    LineWrapper(const std::u16string& text, const Font& font, int room,
                const std::u16string& line_break, std::size_t kept_tail)
        : text_(text), font_(font), room_(room), line_break_(line_break),
          kept_from_(text.size() - std::min(kept_tail, text.size()))
    {}

    std::vector<std::u16string> run()
    {
        std::size_t at = 0;
        while (at < text_.size()) {
            if (is_kept_together(at))
                ++at;
            else if (is_break(text_[at]))
                at = take_break(at);
            else if (!line_break_.empty() &&
                     text_.compare(at, line_break_.size(), line_break_) == 0)
                at = take_line_break_text(at);
            else if (is_separator(text_[at]))
                at = take_separator(at);
            else
                ++at;
        }
        const long long end_width = width_to(text_.size());
        break_while_too_wide(end_width);
        end_line(text_.size(), text_.size() + 1, end_width);
        return std::move(lines_);
    }

private:
    // A blank or a separator inside the kept words, after the blank that opens them.
    bool is_kept_together(std::size_t at) const
    {
        return at > kept_from_ && (text_[at] == u' ' || is_separator(text_[at]));
    }

    // Where a line may end, where the next one then starts, and the width before that start.
    struct Break {
        std::size_t end = 0;
        std::size_t next = 0;
        long long width_next = 0;
    };

    std::size_t take_break(std::size_t at)
    {
        const long long width_at = width_to(at);
        const long long width_after = width_to(at + 1);
        break_while_too_wide(width_at);
        if (text_[at] == u'\n')
            end_line(at, at + 1, width_after);
        else
            blank_ = Break{at, at + 1, width_after};
        return at + 1;
    }

    std::size_t take_line_break_text(std::size_t at)
    {
        const std::size_t next = at + line_break_.size();
        const long long width_at = width_to(at);
        const long long width_next = width_to(next);
        break_while_too_wide(width_at);
        end_line(at, next, width_next);
        return next;
    }

    // A separator that opens the line ends no line: a line is never a lone "/".
    std::size_t take_separator(std::size_t at)
    {
        if (at == line_start_)
            return at + 1;
        const long long width_after = width_to(at + 1);
        break_while_too_wide(width_after);
        separator_ = Break{at + 1, at + 1, width_after};
        return at + 1;
    }

    // The break that ends a line too wide: its last blank, else its last separator; null when
    // the line has neither.
    const Break* line_end() const
    {
        if (blank_.end > line_start_)
            return &blank_;
        if (separator_.end > line_start_)
            return &separator_;
        return nullptr;
    }

    // A separator after the blank that ended the line before may still end this one, unless it
    // opens it.
    void start_line_at(std::size_t start, long long width)
    {
        line_start_ = start;
        line_start_width_ = width;
        blank_ = Break{start, start, 0};
        if (separator_.end <= start + 1)
            separator_ = blank_;
    }

    // While the line, up to the width `width_at`, is wider than the room, it ends at its last
    // break: the rest after one break may still be too wide and hold another (a separator after
    // the blank taken), and every character of it goes on to the next line.
    void break_while_too_wide(long long width_at)
    {
        while (width_at - line_start_width_ > room_) {
            const Break* end = line_end();
            if (!end)
                return;
            const Break taken = *end;
            lines_.push_back(text_.substr(line_start_, taken.end - line_start_));
            start_line_at(taken.next, taken.width_next);
        }
    }

    // Ends the line at `at` whatever its width; the next one starts at `next`, after a width of
    // `width_next`.
    void end_line(std::size_t at, std::size_t next, long long width_next)
    {
        lines_.push_back(text_.substr(line_start_, at - line_start_));
        start_line_at(next, width_next);
    }

    // The width of the text before `position`, which never moves back. Each measured piece
    // is a break character, a line-break text or a run without breaks, so no piece holds a line
    // end of its own and the pieces' widths add up.
    long long width_to(std::size_t position)
    {
        position = std::min(position, text_.size());
        if (position > measured_to_) {
            measured_width_ +=
                font_.get_text_size(text_.substr(measured_to_, position - measured_to_)).x;
            measured_to_ = position;
        }
        return measured_width_;
    }

    const std::u16string& text_;
    const Font& font_;
    long long room_;
    const std::u16string& line_break_;
    std::size_t kept_from_;
    std::vector<std::u16string> lines_;
    std::size_t line_start_ = 0;
    Break blank_;
    Break separator_;
    long long line_start_width_ = 0;
    std::size_t measured_to_ = 0;
    long long measured_width_ = 0;
};

// The lines of `text` at its newline characters and line-break texts only; no empty line
// follows a last break.
std::vector<std::u16string> split_at_breaks(const std::u16string& text,
                                            const std::u16string& line_break)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        if (text[at] == u'\n')
            length = 1;
        else if (!line_break.empty() && text.compare(at, line_break.size(), line_break) == 0)
            length = line_break.size();
        if (length == 0) {
            ++at;
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        at += length;
        start = at;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The widest line and the sum of the heights.
Size lines_size(const Font& font, const std::vector<std::u16string>& lines)
{
    Size total;
    for (const std::u16string& line : lines) {
        const Size size = font.get_text_size(line);
        total.x = std::max(total.x, size.x);
        total.y += size.y;
    }
    return total;
}

} // namespace

ControlFrame::ControlFrame(Container& container, const std::u16string& name, ControlMode mode)
    : Control(container, name, mode)
{
    set_want_focus(false);
    read_frame_properties();
}

ControlFrame::~ControlFrame() = default;

// --- Properties ----------------------------------------------------------------------------

void ControlFrame::load_properties()
{
    Control::load_properties();
    read_frame_properties();
}

void ControlFrame::read_frame_properties()
{
    border_min_ = get_point(u"BorderMin", Point{0, 0});
    border_max_ = get_point(u"BorderMax", border_min_);
    h_alignment_ = static_cast<HAlignment>(
        lookup_name(h_alignment_names(), get_string(u"HAlignment", u"")).value_or(1));
    v_alignment_ = static_cast<VAlignment>(
        lookup_name(v_alignment_names(), get_string(u"VAlignment", u"")).value_or(1));
    background_ = get_picture(u"Normal", background_);
    font_ = get_font(u"Normal", font_);
    normal_color_ = get_color(u"Normal", normal_color_);
    disabled_color_ = get_color(u"Disabled", disabled_color_);
    text_ = get_string(u"Text", text_);
    wrap_ = get_int(u"Wrap", 0) != 0;
    auto_size_ = get_int(u"AutoSize", 0) != 0;
    ellipsis_ = get_int(u"Ellipsis", 0) != 0;
    ellipsis_kept_words_ =
        std::clamp(get_int(u"EllipsisKeepsLastWord", 0), 0, Font::max_kept_words);
    layout_text(text_);
}

// --- Text and layout -----------------------------------------------------------------------

void ControlFrame::set_text(const std::u16string& text)
{
    if (text == text_)
        return;
    text_ = text;
    layout_text(text_);
    invalidate();
}

void ControlFrame::set_rect(Point position, Size size)
{
    Control::set_rect(position, size);
    layout_text(text_);
}

Size ControlFrame::get_skin_size() const
{
    const Size design = Control::get_skin_size();
    return Size{std::max(text_extent_.x, design.x), std::max(text_extent_.y, design.y)};
}

int ControlFrame::available_width() const
{
    return size().x - border_min_.x - border_max_.x;
}

void ControlFrame::layout_text(const std::u16string& text)
{
    if (wrap_)
        lines_ = LineWrapper(text, font_, available_width(), line_break_text_,
                             Font::last_words_length(text, ellipsis_kept_words_))
                     .run();
    else
        lines_.assign(1, text);
    line_heights_.clear();
    lines_height_ = 0;
    int widest = 0;
    for (const std::u16string& line : lines_) {
        const Size line_size = font_.get_text_size(line);
        widest = std::max(widest, line_size.x);
        line_heights_.push_back(line_size.y);
        lines_height_ += line_size.y;
    }
    text_extent_ = auto_size_ ? Size{widest, lines_height_} : Size{};
    text_extent_ = text_extent_ + border_min_ + border_max_;
}

Size ControlFrame::measure_text() const
{
    const Size text = wrap_ ? lines_size(font_, split_at_breaks(text_, line_break_text_))
                            : font_.get_text_size(text_);
    return text + border_min_ + border_max_;
}

// --- Painting --------------------------------------------------------------------------------

void ControlFrame::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    background_.draw(canvas, position(), size());
    const Color& color = is_enabled() ? normal_color_ : disabled_color_;
    if (lines_.size() == 1)
        paint_single_line(canvas, color);
    else if (lines_.size() > 1)
        paint_lines(canvas, color);
    Control::paint(canvas, clip_position, clip_size);
}

void ControlFrame::draw_line(Canvas& canvas, const Color& color, const std::u16string& line,
                             Point at, Size room, int v_alignment) const
{
    const int h_alignment = static_cast<int>(h_alignment_);
    if (ellipsis_)
        font_.draw_text_ellipsis(canvas, color, line, at, room, h_alignment, v_alignment,
                                 Font::last_words_length(line, ellipsis_kept_words_));
    else
        font_.draw_text(canvas, color, line, at, room, h_alignment, v_alignment);
}

void ControlFrame::paint_single_line(Canvas& canvas, const Color& color) const
{
    Point at = position() + border_min_;
    Size room = size() - border_min_ - border_max_;
    // A centred line may use the smaller vertical border, so a tight frame still shows it.
    if (v_alignment_ == VAlignment::VCENTER) {
        const int margin = std::min(border_min_.y, border_max_.y);
        at.y -= margin;
        room.y += 2 * margin;
    }
    draw_line(canvas, color, lines_.front(), at, room, static_cast<int>(v_alignment_));
}

int ControlFrame::first_line_offset() const
{
    if (v_alignment_ == VAlignment::BOTTOM)
        return size().y - border_max_.y - lines_height_;
    if (v_alignment_ == VAlignment::VCENTER) {
        const int spare = (size().y - border_min_.y - border_max_.y - lines_height_) / 2;
        return border_min_.y + std::max(spare, 0);
    }
    return border_min_.y;
}

void ControlFrame::paint_lines(Canvas& canvas, const Color& color) const
{
    const ClipScope clip(canvas, position(), size());
    const int width = size().x - border_min_.x - border_max_.x;
    int offset = first_line_offset();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const int height = line_heights_[i];
        const Point at{position().x + border_min_.x, position().y + offset};
        if (offset + height > size().y) {
            platform::TextCutRecorder::note(ellipsis_ ? platform::TextCutKind::ellipsis
                                                      : platform::TextCutKind::clipped,
                                            text_, lines_height_, size().y);
            if (ellipsis_)
                font_.draw_text(canvas, color, std::u16string(1, ellipsis_character), at,
                                Size{width, height}, static_cast<int>(h_alignment_), 0);
            return;
        }
        // Lines above the rectangle (a long text aligned at the bottom) are clipped away.
        if (offset + height > 0)
            draw_line(canvas, color, lines_[i], at, Size{width, height}, 0);
        offset += height;
    }
}

} // namespace vestro
