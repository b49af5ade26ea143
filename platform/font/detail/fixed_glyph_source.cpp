/*
 * Builds the fixed-metric test font from its em alone: the metrics and two glyphs, a blank that
 * only advances and a full box, are made once in the constructor, and glyph hands out one of the
 * two for each character.
 */
#include "platform/font/detail/fixed_glyph_source.h"

#include <algorithm>

#include "platform/text/code_page.h"

namespace platform {

namespace {

FontMetrics fixed_metrics(int em)
{
    FontMetrics metrics;
    metrics.ascent = em - em / 5;
    metrics.descent = em / 5;
    metrics.height = em;
    metrics.underline_thickness = std::max(1, em / 16);
    // Example for em 16: ascent 13, descent 3, thickness 1, offset min(14, 15) = 14, the row just
    // under the baseline.
    metrics.underline_offset = std::min(metrics.ascent + 1, em - metrics.underline_thickness);
    return metrics;
}

Glyph box_glyph(int em, int advance, bool bold)
{
    Glyph glyph;
    glyph.advance = advance;
    glyph.top = em / 5;
    glyph.width = bold ? advance : std::max(1, advance - 1);
    glyph.height = std::max(1, em - em / 5 - glyph.top);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 255);
    return glyph;
}

} // namespace

FixedGlyphSource::FixedGlyphSource(int em, bool bold)
    : metrics_(fixed_metrics(em)), box_(box_glyph(em, (em + 1) / 2, bold))
{
    blank_.advance = box_.advance;
}

const Glyph& FixedGlyphSource::glyph(char32_t code_point)
{
    // Code points above the 16-bit range are never blank and always draw the box.
    bool blank = code_point <= 0xFFFF && is_wide_space(char16_t(code_point));
    return blank ? blank_ : box_;
}

} // namespace platform
