#pragma once

// A font file at one pixel size through FreeType: hinted outlines rendered to 8-bit coverage,
// advances rounded to whole pixels, each glyph rendered once and kept.

#include <memory>
#include <unordered_map>

#include "platform/font/detail/font_matcher.h"
#include "platform/font/detail/glyph_source.h"

struct FT_FaceRec_;

namespace platform {

class FreeTypeGlyphSource : public GlyphSource {
public:
    // Nothing when the file cannot be loaded or scaled. `height` is the logical font's
    // (negative: em pixels; positive: cell pixels); the em ends up between 1 and max_font_em,
    // else nothing.
    static std::unique_ptr<FreeTypeGlyphSource> create(const FaceFile& file, int height);
    ~FreeTypeGlyphSource() override;

    FontMetrics metrics() const override { return metrics_; }
    const Glyph& glyph(char32_t code_point) override;

    // The face has a glyph of its own for the code point.
    bool covers(char32_t code_point) const;
    // Pixels per em at the size set.
    int em() const;
    const FaceFile& file() const { return file_; }

private:
    FreeTypeGlyphSource(FT_FaceRec_* face, const FaceFile& file);

    bool set_size(int height);
    Glyph render(char32_t code_point);

    FT_FaceRec_* face_;
    FaceFile file_;
    FontMetrics metrics_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

} // namespace platform
