/*
 * Keeps the process's logical fonts behind numbered handles, and measures and draws UTF-16 text
 * with them. One FontEngine, guarded by one mutex, maps each handle to its LogicalFont and a
 * GlyphSource. Sources are shared through weak slots keyed by face file, height and style, so
 * equal fonts reuse one cache of rendered glyphs. FreeType or the fixed test font is chosen at
 * creation, from use_fixed_metric_fonts or else MARVENTO_FONTS. Unknown handles use the stock
 * font, made on first need, which falls back to the fixed font when no font file loads.
 */
#include "platform/font/font_engine.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/font/detail/fallback_glyph_source.h"
#include "platform/font/detail/fixed_glyph_source.h"
#include "platform/font/detail/font_matcher.h"
#include "platform/font/detail/freetype_glyph_source.h"
#include "platform/text/utf8.h"

namespace platform {

namespace {

// The em for a zero height and for the stock font.
constexpr int default_em = 16;

struct LiveFont {
    LogicalFont logical;
    std::shared_ptr<GlyphSource> source;
};

bool environment_asks_fixed()
{
    const char* value = std::getenv("MARVENTO_FONTS");
    return value && std::string_view(value) == "fixed";
}

bool is_control(char32_t code_point)
{
    // C0 and C1 controls and DEL have no glyph and take no room.
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The code point at `at`, moving `at` past it; a lone surrogate reads as U+FFFD.
char32_t next_code_point(std::u16string_view text, std::size_t& at)
{
    char16_t unit = text[at++];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (is_high_surrogate(unit) && at < text.size() && is_low_surrogate(text[at])) {
        char16_t low = text[at++];
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        return 0xFFFD;
    return unit;
}

int em_of(const LogicalFont& font)
{
    // This em only goes through the range check; a positive height is a cell size that the
    // FreeType source turns into its own em.
    if (font.height == 0)
        return default_em;
    if (font.height < 0)
        return font.height < -max_font_em ? max_font_em + 1 : -font.height;
    return font.height;
}

Rect visible_part(const Rect& clip, const Surface& surface)
{
    Rect cut{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, surface.width()),
             std::min(clip.bottom, surface.height())};
    // A clip wholly off the surface becomes the empty rectangle, which callers test to skip
    // drawing.
    if (cut.empty())
        return Rect{};
    return cut;
}

// Coverage 255 puts the colour, 0 keeps the pixel; the alpha byte stays.
void blend_pixel(std::uint32_t& pixel, ColorRef colorref, unsigned coverage)
{
    // The colour holds red in the low byte, then green, then blue.
    unsigned red = colorref & 0xFF;
    unsigned green = (colorref >> 8) & 0xFF;
    unsigned blue = (colorref >> 16) & 0xFF;
    auto mix = [coverage](unsigned ink, unsigned paper) {
        // Rounded blend: coverage 128 of ink 255 over paper 0 gives (32640 + 127) / 255 = 128.
        return std::uint8_t((ink * coverage + paper * (255 - coverage) + 127) / 255);
    };
    pixel = bgra(mix(red, red_of(pixel)), mix(green, green_of(pixel)), mix(blue, blue_of(pixel)),
                 alpha_of(pixel));
}

void blend_glyph(Surface& surface, const Rect& visible, const Glyph& glyph, int x, int y,
                 ColorRef colorref)
{
    // The visible rectangle becomes glyph-local columns and rows, so only the clipped part of the
    // coverage is walked; x and y are the glyph's top-left on the surface.
    int from_x = std::max(visible.left - x, 0);
    int to_x = std::min(visible.right - x, glyph.width);
    int from_y = std::max(visible.top - y, 0);
    int to_y = std::min(visible.bottom - y, glyph.height);
    for (int row = from_y; row < to_y; ++row) {
        const std::uint8_t* coverage =
            glyph.coverage.data() + std::size_t(row) * std::size_t(glyph.width);
        std::uint32_t* pixels = surface.row(y + row);
        for (int column = from_x; column < to_x; ++column)
            if (coverage[column])
                blend_pixel(pixels[x + column], colorref, coverage[column]);
    }
}

void fill_span(Surface& surface, const Rect& visible, int x, int y, int width, int height,
               ColorRef colorref)
{
    int from_x = std::max(visible.left, x);
    // The right edge is summed in long long so a very wide span does not wrap before clamping.
    int to_x = std::min<long long>(visible.right, (long long)x + width);
    int from_y = std::max(visible.top, y);
    int to_y = std::min(visible.bottom, y + height);
    for (int row = from_y; row < to_y; ++row)
        for (int column = from_x; column < to_x; ++column)
            blend_pixel(surface.row(row)[column], colorref, 255);
}

class FontEngine {
public:
    FontHandle create(const LogicalFont& font)
    {
        // Each public method takes the lock; the *_locked helpers, live_or_stock and the source
        // makers expect it held.
        std::lock_guard lock(mutex_);
        return create_locked(font);
    }

    bool remove(FontHandle font)
    {
        std::lock_guard lock(mutex_);
        // Stock handles stay, since stock_ keeps handing them out.
        if (font == stock_[0] || font == stock_[1])
            return false;
        return fonts_.erase(font) == 1;
    }

    bool logical_font(FontHandle font, LogicalFont& out)
    {
        std::lock_guard lock(mutex_);
        auto found = fonts_.find(font);
        if (found == fonts_.end())
            return false;
        out = found->second.logical;
        return true;
    }

    FontHandle stock()
    {
        std::lock_guard lock(mutex_);
        return stock_locked();
    }

    void set_fixed(bool fixed)
    {
        std::lock_guard lock(mutex_);
        fixed_ = fixed;
    }

    bool fixed()
    {
        std::lock_guard lock(mutex_);
        return fixed_locked();
    }

    FontMetrics metrics(FontHandle font)
    {
        std::lock_guard lock(mutex_);
        return live_or_stock(font).source->metrics();
    }

    int advance(FontHandle font, std::u16string_view text)
    {
        std::lock_guard lock(mutex_);
        GlyphSource& source = *live_or_stock(font).source;
        int total = 0;
        for (std::size_t at = 0; at < text.size();) {
            char32_t code_point = next_code_point(text, at);
            // Controls are skipped both here and in render, so measured and drawn widths agree.
            if (!is_control(code_point))
                total += source.glyph(code_point).advance;
        }
        return total;
    }

    int render(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
               std::u16string_view text, ColorRef colorref)
    {
        std::lock_guard lock(mutex_);
        const LiveFont& live = live_or_stock(font);
        Rect visible = visible_part(clip, surface);
        int pen = x;
        for (std::size_t at = 0; at < text.size();) {
            char32_t code_point = next_code_point(text, at);
            if (is_control(code_point))
                continue;
            const Glyph& glyph = live.source->glyph(code_point);
            // A fully clipped line still walks every glyph, so the returned width is the text's
            // full advance.
            if (!visible.empty())
                blend_glyph(surface, visible, glyph, pen + glyph.left, top + glyph.top, colorref);
            pen += glyph.advance;
        }
        // The underline runs under the advance just drawn, starting at x.
        if (live.logical.underline && !visible.empty())
            underline(*live.source, surface, visible, x, top, pen - x, colorref);
        return pen - x;
    }

    void render_underline(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
                          int width, ColorRef colorref)
    {
        std::lock_guard lock(mutex_);
        Rect visible = visible_part(clip, surface);
        if (!visible.empty())
            underline(*live_or_stock(font).source, surface, visible, x, top, width, colorref);
    }

private:
    static void underline(GlyphSource& source, Surface& surface, const Rect& visible, int x,
                          int top, int width, ColorRef colorref)
    {
        FontMetrics metrics = source.metrics();
        fill_span(surface, visible, x, top + metrics.underline_offset, width,
                  metrics.underline_thickness, colorref);
    }

    bool fixed_locked()
    {
        // Unset until first asked, and only then is the environment read; a set_fixed before that
        // means the variable is never looked at. The choice holds for fonts created afterwards,
        // while existing fonts keep their sources.
        if (!fixed_)
            fixed_ = environment_asks_fixed();
        return *fixed_;
    }

    FontHandle create_locked(const LogicalFont& font)
    {
        int em = em_of(font);
        // Out-of-range sizes get no handle rather than a clamped font.
        if (em < 1 || em > max_font_em)
            return FontHandle::none;
        // Weight is reduced to bold or not, so sources and their keys depend only on that.
        bool bold = font.weight >= 600;
        std::shared_ptr<GlyphSource> source =
            fixed_locked() ? fixed_source(em, bold) : freetype_source(font, bold);
        if (!source)
            return FontHandle::none;
        FontHandle handle = FontHandle(next_handle_++);
        fonts_.emplace(handle, LiveFont{font, std::move(source)});
        return handle;
    }

    std::shared_ptr<GlyphSource> fixed_source(int em, bool bold)
    {
        return shared_source(fixed_sources_[std::make_pair(em, bold)],
                             [&] { return std::make_unique<FixedGlyphSource>(em, bold); });
    }

    std::shared_ptr<GlyphSource> freetype_source(const LogicalFont& font, bool bold)
    {
        if (!matcher_)
            matcher_ = std::make_unique<FontMatcher>();
        // The matcher sees only FW_BOLD or FW_NORMAL.
        const int weight = bold ? FW_BOLD : FW_NORMAL;
        std::optional<FaceFile> file = matcher_->match(font.face, weight, font.italic);
        if (!file)
            return nullptr;
        // The key holds the logical height, not the em, so two heights that land on the same em
        // still get separate sources.
        return shared_source(
            freetype_sources_[std::make_tuple(*file, font.height, bold, font.italic)],
            [&]() -> std::unique_ptr<GlyphSource> {
                std::unique_ptr<FreeTypeGlyphSource> own =
                    FreeTypeGlyphSource::create(*file, font.height);
                if (!own)
                    return nullptr;
                return std::make_unique<FallbackGlyphSource>(std::move(own), *matcher_, weight,
                                                             font.italic);
            });
    }

    // One source per face, size and style, alive while a font uses it.
    template <typename Make>
    static std::shared_ptr<GlyphSource> shared_source(std::weak_ptr<GlyphSource>& slot, Make make)
    {
        // A live source is reused; an expired or empty slot gets a new one, alive only while some
        // font holds it. A null from make leaves the slot empty.
        std::shared_ptr<GlyphSource> source = slot.lock();
        if (!source) {
            source = make();
            slot = source;
        }
        return source;
    }

    FontHandle stock_locked()
    {
        // One stock font per mode, so switching to fixed fonts gets a fixed stock font while the
        // other one is kept.
        FontHandle& slot = stock_[fixed_locked() ? 1 : 0];
        if (slot == FontHandle::none)
            slot = create_locked(LogicalFont{-default_em, FW_NORMAL, false, false, u""});
        // No font file could be matched or loaded.
        if (slot == FontHandle::none)
            slot = create_fallback_locked();
        return slot;
    }

    // Without any usable font file the system font is the fixed one, so text still takes room.
    FontHandle create_fallback_locked()
    {
        FontHandle handle = FontHandle(next_handle_++);
        fonts_.emplace(handle, LiveFont{LogicalFont{-default_em, FW_NORMAL, false, false, u""},
                                        fixed_source(default_em, false)});
        return handle;
    }

    const LiveFont& live_or_stock(FontHandle font)
    {
        auto found = fonts_.find(font);
        if (found != fonts_.end())
            return found->second;
        // Unknown, deleted and none handles use the stock font; stock_locked returns a handle it
        // put in fonts_, and remove refuses to erase stock handles.
        return fonts_.at(stock_locked());
    }

    std::mutex mutex_;
    std::optional<bool> fixed_;
    // Each entry holds a shared_ptr that keeps its source alive.
    std::map<FontHandle, LiveFont> fonts_;
    // Weak slots keep no source alive, and an entry stays in the map after its source is gone.
    std::map<std::pair<int, bool>, std::weak_ptr<GlyphSource>> fixed_sources_;
    std::map<std::tuple<FaceFile, int, bool, bool>, std::weak_ptr<GlyphSource>> freetype_sources_;
    std::unique_ptr<FontMatcher> matcher_;
    FontHandle stock_[2] = {FontHandle::none, FontHandle::none};
    // Handles count up from 1 and are not handed out twice.
    std::uint32_t next_handle_ = 1;
};

// Kept for the process's life: fonts held by static objects are deleted during exit.
FontEngine& engine()
{
    static FontEngine* instance = new FontEngine;
    return *instance;
}

} // namespace

FontHandle create_font(const LogicalFont& font)
{
    return engine().create(font);
}

bool delete_font(FontHandle font)
{
    return engine().remove(font);
}

bool get_logical_font(FontHandle font, LogicalFont& out)
{
    return engine().logical_font(font, out);
}

FontHandle stock_font()
{
    return engine().stock();
}

// Affects fonts created afterwards and which stock slot stock_font uses.
void use_fixed_metric_fonts(bool fixed)
{
    engine().set_fixed(fixed);
}

bool fixed_metric_fonts()
{
    return engine().fixed();
}

FontMetrics font_metrics(FontHandle font)
{
    return engine().metrics(font);
}

int text_advance(FontHandle font, std::u16string_view text)
{
    return engine().advance(font, text);
}

int render_text(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
                std::u16string_view text, ColorRef colorref)
{
    return engine().render(font, surface, clip, x, top, text, colorref);
}

void render_underline(FontHandle font, Surface& surface, const Rect& clip, int x, int top,
                      int width, ColorRef colorref)
{
    engine().render_underline(font, surface, clip, x, top, width, colorref);
}

} // namespace platform
