#pragma once

// A FreeType font whose missing characters are drawn from other installed faces: a note in
// Japanese shows its characters in the skin's font instead of as boxes. Each character the
// font's own face lacks is looked for first in the faces already borrowed from, then through
// fontconfig; the borrowed glyph keeps its own whole-pixel advance and stands on the font's
// baseline. Line measures stay the font's own. A character that no installed face has gets the
// face's replacement glyph.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/font/detail/font_matcher.h"
#include "platform/font/detail/freetype_glyph_source.h"
#include "platform/font/detail/glyph_source.h"

namespace platform {

class FallbackGlyphSource : public GlyphSource {
public:
    // The matcher must outlive the source.
    FallbackGlyphSource(std::unique_ptr<FreeTypeGlyphSource> own, FontMatcher& matcher, int weight,
                        bool italic);

    FontMetrics metrics() const override { return own_->metrics(); }
    const Glyph& glyph(char32_t code_point) override;

private:
    const Glyph& choose(char32_t code_point);
    FreeTypeGlyphSource* source_covering(char32_t code_point);
    FreeTypeGlyphSource* load_covering(char32_t code_point);

    std::unique_ptr<FreeTypeGlyphSource> own_;
    FontMatcher& matcher_;
    int weight_;
    bool italic_;
    std::vector<std::unique_ptr<FreeTypeGlyphSource>> borrowed_faces_;
    // Glyphs of characters the own face lacks, moved onto its baseline.
    std::unordered_map<char32_t, Glyph> borrowed_;
    // Where each character's glyph was found: in the own face, or borrowed (elements of both
    // maps stay where they are while the maps grow).
    std::unordered_map<char32_t, const Glyph*> chosen_;
};

} // namespace platform
