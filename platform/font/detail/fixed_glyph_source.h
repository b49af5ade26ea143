#pragma once

// The fixed-metric font of tests: exact widths and pixels whatever fonts are installed.
// For an em of E pixels: every character advances ceil(E / 2); the line is E high with the
// baseline at E - E / 5. A character other than white space is a box of
// full coverage, advance - 1 columns wide (advance columns when bold) from the pen position, from
// row E / 5 down to the baseline. The underline is the row just below the baseline, one
// pixel thick (E / 16 when larger).

#include "platform/font/detail/glyph_source.h"

namespace platform {

class FixedGlyphSource : public GlyphSource {
public:
    FixedGlyphSource(int em, bool bold);

    FontMetrics metrics() const override { return metrics_; }
    const Glyph& glyph(char32_t code_point) override;

private:
    FontMetrics metrics_;
    Glyph blank_;
    Glyph box_;
};

} // namespace platform
