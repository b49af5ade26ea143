/*
 * Measures and draws one line of text with a platform font shared through the font cache, and cuts
 * text that is too wide with an ellipsis. Every Font, empty or not, counts as a live handle of the
 * cache, so the cache exists before acquire runs and goes with the last handle. Drawing selects
 * the entry's font into the canvas DC for one call and then restores the DC's font, background
 * mode and text colour. Cutting goes through draw_cut, which binary-searches for the longest
 * prefix that fits beside a fixed ending and records the cut.
 */
#include "ui/font/font.h"

#include "platform/gdi/draw_text.h"
#include "platform/gdi/text_cuts.h"
#include "platform/gdi/window_dc.h"
#include "platform/text/utf8.h"
#include "ui/draw/canvas.h"
#include "ui/font/font_cache.h"

namespace vestro {

namespace {

constexpr char16_t ellipsis = u'\u2026';

// 1 gives centre and 2 gives right; 0 and any other value fall back to left.
unsigned horizontal_flag(int alignment)
{
    if (alignment == 1)
        return platform::DT_CENTER;
    if (alignment == 2)
        return platform::DT_RIGHT;
    return platform::DT_LEFT;
}

// As with horizontal_flag, any value other than 1 or 2 gives top.
unsigned vertical_flag(int alignment)
{
    if (alignment == 1)
        return platform::DT_VCENTER;
    if (alignment == 2)
        return platform::DT_BOTTOM;
    return platform::DT_TOP;
}

// A prefix that would end between the two halves of a surrogate pair ends before the pair.
std::size_t whole_characters(const std::u16string& text, std::size_t length)
{
    // Example: for a text of one unit followed by a surrogate pair, a length of 2 ends after the
    // pair's high half, so 1 is returned and the whole pair is dropped.
    if (length > 0 && length < text.size() && platform::is_high_surrogate(text[length - 1]))
        return length - 1;
    return length;
}

// Selects the font for a scope, when there is one; a failed creation keeps the DC's font.
class FontSelection {
public:
    // A handle of none selects nothing, so the destructor has nothing to restore and the DC keeps
    // its own font.
    FontSelection(platform::DcHandle dc, platform::FontHandle font)
        : dc_(dc), selected_(font != platform::FontHandle::none)
    {
        if (selected_)
            previous_ = platform::select_font(dc_, font);
    }
    ~FontSelection()
    {
        if (selected_)
            platform::select_font(dc_, previous_);
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    platform::DcHandle dc_;
    bool selected_;
    platform::FontHandle previous_ = platform::FontHandle::none;
};

} // namespace

Font::Font()
{
    // Even the empty font counts as a live handle, which keeps the cache in place for a later
    // acquire.
    FontCache::add_handle();
}

Font::Font(FontCacheEntry* entry) : entry_(entry)
{
    FontCache::add_handle();
}

Font::Font(const Font& other) : entry_(other.entry_)
{
    FontCache::add_handle();
    // The copy shares the entry, which gains one more reference.
    if (entry_)
        ++entry_->count;
}

Font& Font::operator=(const Font& other)
{
    // The same entry, including two empty fonts, changes nothing; the handle count is untouched
    // because no handle is created or destroyed.
    if (other.entry_ == entry_)
        return *this;
    // The new entry is counted before the old one is released.
    if (other.entry_)
        ++other.entry_->count;
    if (entry_)
        FontCache::release(entry_);
    entry_ = other.entry_;
    return *this;
}

Font::~Font()
{
    // The entry's reference goes before the handle count, because removing the last handle
    // destroys the cache that release works on.
    if (entry_)
        FontCache::release(entry_);
    FontCache::remove_handle();
}

Font Font::from_description(const FontDescription& description)
{
    // Default construction registers the handle first, so the cache exists when acquire runs.
    Font font;
    font.entry_ = FontCache::acquire(description);
    return font;
}

platform::FontHandle Font::platform_font() const
{
    return entry_ ? entry_->rep->font() : platform::FontHandle::none;
}

Size Font::get_text_size(const std::u16string& text) const
{
    if (!entry_)
        return Size{0, 0};
    // Measured on the screen DC with the font selected; DT_CALCRECT grows rect from its 1 x 1
    // start to the text's extent without drawing, and the call returns the height.
    const platform::WindowDc screen(0);
    const FontSelection selection(screen.get(), platform_font());
    platform::Rect rect{0, 0, 1, 1};
    const int height =
        platform::draw_text(screen.get(), text, rect,
                            platform::DT_CALCRECT | platform::DT_NOPREFIX | platform::DT_VCENTER);
    // rect.left stays 0, so right is the width.
    return Size{rect.right, height};
}

int Font::text_width(const std::u16string& text) const
{
    return get_text_size(text).x;
}

void Font::draw_text(Canvas& canvas, const Color& color, const std::u16string& text,
                     const Point& position, const Size& size, int h_alignment,
                     int v_alignment) const
{
    if (!entry_)
        return;
    unsigned format = horizontal_flag(h_alignment) | vertical_flag(v_alignment) |
                      platform::DT_NOPREFIX | platform::DT_SINGLELINE;
    platform::DcHandle dc = canvas.dc();
    platform::ColorRef previous_color = platform::set_text_color(dc, to_colorref(color));
    {
        FontSelection selection(dc, platform_font());
        int previous_mode = platform::set_bk_mode(dc, platform::TRANSPARENT);
        platform::Rect rect = to_platform(make_rect(position, size));
        platform::draw_text(dc, text, rect, format);
        platform::set_bk_mode(dc, previous_mode);
    }
    platform::set_text_color(dc, previous_color);
}

std::size_t Font::last_words_length(const std::u16string& text, int words)
{
    std::size_t start = text.size();
    // Walks back one blank per word, each search starting just before the last blank found.
    // Example: "Port @ 100" with 2 words finds the blanks at 6 and then 4, so the result is 6
    // units, " @ 100". A text with no blank gives 0.
    for (int word = 0; word < words && start > 0; ++word) {
        const std::size_t blank = text.find_last_of(u' ', start - 1);
        if (blank == std::u16string::npos)
            break;
        start = blank;
    }
    return text.size() - start;
}

void Font::draw_text_ellipsis(Canvas& canvas, const Color& color, const std::u16string& text,
                              const Point& position, const Size& size, int h_alignment,
                              int v_alignment, std::size_t kept_tail) const
{
    // An empty text, or one that fits, is drawn unchanged.
    if (text.empty() || text_width(text) <= size.x) {
        draw_text(canvas, color, text, position, size, h_alignment, v_alignment);
        return;
    }
    // A kept_tail that is not shorter than the text keeps no tail. The tail is dropped when,
    // together with the ellipsis, it is as wide as the room or wider; the text is then cut as if
    // kept_tail were 0.
    std::u16string tail = kept_tail < text.size() ? text.substr(text.size() - kept_tail) : u"";
    if (text_width(ellipsis + tail) >= size.x)
        tail.clear();
    draw_cut(canvas, color, text, text.substr(0, text.size() - tail.size()), ellipsis + tail,
             position, size, h_alignment, v_alignment);
}

void Font::draw_text_keeping(Canvas& canvas, const Color& color, const std::u16string& text,
                             const Point& position, const Size& size, int h_alignment,
                             int v_alignment, std::size_t kept_from) const
{
    // Delegates in three cases: nothing to keep, the whole text fits, or the kept part fits after
    // an ellipsis, in which case it becomes the tail. Otherwise the kept part follows a leading
    // ellipsis and is cut at its end. Example: "abcdefgh" kept from 4 may show "…ef…".
    const std::size_t from = std::min(kept_from, text.size());
    if (from == 0 || text_width(text) <= size.x ||
        text_width(ellipsis + text.substr(from)) < size.x) {
        draw_text_ellipsis(canvas, color, text, position, size, h_alignment, v_alignment,
                           text.size() - from);
        return;
    }
    draw_cut(canvas, color, text, ellipsis + text.substr(from), std::u16string(1, ellipsis),
             position, size, h_alignment, v_alignment);
}

// The longest start of head that fits before end in the room, then end; the cut of text is
// noted with what was drawn.
void Font::draw_cut(Canvas& canvas, const Color& color, const std::u16string& text,
                    const std::u16string& head, const std::u16string& end, const Point& position,
                    const Size& size, int h_alignment, int v_alignment) const
{
    const int end_width = text_width(end);
    // Invariant: the prefix of length low is narrower than the room, and once high has moved, the
    // prefix of length high is not. The starting high is never measured. Example: with 10 px
    // characters, a head of 6, an end of 10 px and a room of 45, middle 3 measures 40 so low
    // becomes 3, middle 4 measures 50 so high becomes 4, and middle 3 then equals low, so three
    // characters are shown.
    std::size_t low = 0;
    std::size_t high = head.size();
    for (;;) {
        std::size_t middle = (low + high) / 2;
        if (text_width(head.substr(0, middle)) + end_width >= size.x) {
            if (high == middle)
                break;
            high = middle;
        } else {
            if (low == middle)
                break;
            low = middle;
        }
    }
    // The cut is moved back off a split surrogate pair, and the recorder gets the original text,
    // its width and the room together with what is shown.
    const std::u16string shown = head.substr(0, whole_characters(head, low)) + end;
    platform::TextCutRecorder::note(platform::TextCutKind::ellipsis, text, text_width(text), size.x,
                                    shown);
    draw_text(canvas, color, shown, position, size, h_alignment, v_alignment);
}

} // namespace vestro
