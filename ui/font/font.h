#pragma once

// A skin font: a cheap value sharing one entry of the process-wide font cache, in which each
// distinct description owns one created platform font. Copies share the entry; the entry (and
// its platform font) goes when the last handle on it goes.
//
//   vestro::Font font = vestro::Font::from_description(description);
//   vestro::Size size = font.get_text_size(u"Speed");
//   font.draw_text(canvas, color, u"Speed", position, size, 1, 1);
//
// Alignments are those of the buttons: horizontal 0 left, 1 centre, 2 right; vertical 0 top,
// 1 centre, 2 bottom. The empty font measures (0, 0) and draws nothing. UI thread only.

#include <string>

#include "platform/gdi/gdi.h"
#include "ui/draw/color.h"
#include "ui/draw/geometry.h"
#include "ui/font/font_description.h"

namespace vestro {

class Canvas;
struct FontCacheEntry; // ui/font_cache.h

class Font {
public:
    // The empty font.
    Font();
    Font(const Font& other);
    Font& operator=(const Font& other);
    ~Font();

    // A handle on the cache entry of the description, which is created (with its platform font)
    // when missing. A platform font that cannot be created is logged; its entry then holds no
    // font and text drawn with it uses whatever font the device context already has.
    static Font from_description(const FontDescription& description);

    bool empty() const { return entry_ == nullptr; }

    // Width and height in pixels; line breaks measure as separate lines. An empty text has
    // width 0 and the height of one line.
    Size get_text_size(const std::u16string& text) const;

    // One line of text in the rectangle (position, size), aligned, clipped to the rectangle and
    // the canvas clip; an ampersand is shown as it is.
    void draw_text(Canvas& canvas, const Color& color, const std::u16string& text,
                   const Point& position, const Size& size, int h_alignment, int v_alignment) const;

    // As draw_text, but a text wider than the rectangle is cut and ended with U+2026 (the
    // longest prefix that fits with it; U+2026 alone when none does). The last kept_tail code
    // units stay whole after the ellipsis when they fit with it; else the text is cut as
    // without them.
    void draw_text_ellipsis(Canvas& canvas, const Color& color, const std::u16string& text,
                            const Point& position, const Size& size, int h_alignment,
                            int v_alignment, std::size_t kept_tail = 0) const;

    // As draw_text_ellipsis, but the text from kept_from on is what must show (what tells it from
    // other texts that begin as it does): it stays whole after the ellipsis while it fits with
    // it, and when it does not, it is shown from its start after an ellipsis and cut at its end.
    // kept_from 0 cuts as draw_text_ellipsis does.
    void draw_text_keeping(Canvas& canvas, const Color& color, const std::u16string& text,
                           const Point& position, const Size& size, int h_alignment,
                           int v_alignment, std::size_t kept_from) const;

    // The most words a skin may keep after an ellipsis.
    static constexpr int max_kept_words = 8;
    // The code units of the text's last `words` words, each with the blank before it: the tail
    // that draw_text_ellipsis keeps for a skin's "EllipsisKeepsLastWord" (a time after a name,
    // a port's "@ speed" after its name). A text with fewer blanks keeps the words they end.
    static std::size_t last_words_length(const std::u16string& text, int words);

    // The platform font of this handle's entry (none for the empty font or a failed
    // creation). For the platform's text calls and for tests.
    platform::FontHandle platform_font() const;

private:
    explicit Font(FontCacheEntry* entry);

    int text_width(const std::u16string& text) const;
    void draw_cut(Canvas& canvas, const Color& color, const std::u16string& text,
                  const std::u16string& head, const std::u16string& end, const Point& position,
                  const Size& size, int h_alignment, int v_alignment) const;

    FontCacheEntry* entry_ = nullptr;
};

} // namespace vestro
