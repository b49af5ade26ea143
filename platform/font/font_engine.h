#pragma once

// Fonts of the platform: created from a logical font, rendered glyph by glyph into 32-bit
// surfaces. Two backends stand behind the same calls:
//   - FreeType with fontconfig: the face name is resolved by fontconfig; "Tahoma" and any face
//     that is not installed fall back to the system's sans face (DejaVu Sans on Debian). Bold
//     and italic take the face's own bold and italic files when they exist, else are made from
//     the regular outlines. A character the face lacks is drawn from an installed face that
//     has it (CJK in a note), found through fontconfig.
//   - fixed metrics, for tests and golden screenshots: every character that is not white space
//     is a solid box and advances ceil(em / 2); the line is em high, whatever fonts are
//     installed (see fixed_glyph_source.h).
// The backend is chosen when a font is created: fixed when use_fixed_metric_fonts(true) was
// called last, or, without any call, when the environment has MARVENTO_FONTS=fixed.
//
// Advances are whole pixels, without kerning. Glyphs are cached per face and size, so drawing
// the same text again touches no font file. Safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/window/window_types.h"

namespace platform {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// The largest em size, in pixels, a font may be created with: far beyond any screen, small
// enough that one glyph's coverage stays a few megabytes.
inline constexpr int max_font_em = 2048;

struct LogicalFont {
    // Negative: the em size in pixels. Positive: the cell height (ascent plus descent) in
    // pixels. 0: the default size (16 pixels em).
    int height = 0;
    int weight = FW_NORMAL; // 600 and above is bold
    bool italic = false;
    bool underline = false;
    std::u16string face; // empty: the system's sans face

    friend bool operator==(const LogicalFont&, const LogicalFont&) = default;
};

// Vertical measures of a font in whole pixels; the line of text is `height` = ascent + descent
// pixels high, the baseline `ascent` pixels below its top.
struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int underline_offset = 0;    // rows from the line top to the first underline row
    int underline_thickness = 1; // rows
    friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// None when the font cannot be created: no face could be found or loaded, or the size is above
// max_font_em.
FontHandle create_font(const LogicalFont& font);

// False for none and for handles that are not live fonts.
bool delete_font(FontHandle font);

// The logical font the handle was created from; false for a handle that is not a live font.
bool get_logical_font(FontHandle font, LogicalFont& out);

// The system font of device contexts that have no font of their own: 16 pixels em, regular,
// sans face, of the backend chosen at the time of the first call after each change of backend.
// Never deleted.
FontHandle stock_font();

// Chooses the backend of fonts created from now on (fonts already created keep theirs).
void use_fixed_metric_fonts(bool fixed);
bool fixed_metric_fonts();

// The measures of the font; a handle that is not a live font measures as stock_font().
FontMetrics font_metrics(FontHandle font);

// The sum of the advances of the characters of the text. Surrogate pairs are one character;
// a lone surrogate is measured as U+FFFD. Control characters (U+0000 to U+001F, U+007F to
// U+009F) take no room and draw nothing.
int text_advance(FontHandle font, std::u16string_view text);

// Draws one line of text with its left edge at x and its line top at top, onto the surface,
// touching only pixels inside `clip` (surface coordinates; cut to the surface). Each glyph's
// coverage blends the colour over the pixel; the alpha byte of the
// surface is kept. The font's underline is drawn under the whole run. Returns the run's advance.
int render_text(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
                std::u16string_view text, ColorRef color);

// Draws the font's underline from x over `width` pixels under a line whose top is at top.
void render_underline(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
                      int width, ColorRef color);

} // namespace platform
