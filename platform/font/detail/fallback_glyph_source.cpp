/*
 * Serves glyphs from one FreeType face and, for characters it lacks, from other faces found
 * through the FontMatcher and kept in borrowed_faces_ for the source's life. glyph remembers each
 * answer in chosen_ as a pointer into the own face's cache or into borrowed_, so later calls for
 * that character skip the search.
 */
#include "platform/font/detail/fallback_glyph_source.h"

#include <algorithm>
#include <utility>

namespace platform {

FallbackGlyphSource::FallbackGlyphSource(std::unique_ptr<FreeTypeGlyphSource> own,
                                         FontMatcher& matcher, int weight, bool italic)
    : own_(std::move(own)), matcher_(matcher), weight_(weight), italic_(italic)
{}

const Glyph& FallbackGlyphSource::glyph(char32_t code_point)
{
    auto found = chosen_.find(code_point);
    if (found != chosen_.end())
        return *found->second;
    const Glyph& glyph = choose(code_point);
    chosen_.emplace(code_point, &glyph);
    return glyph;
}

const Glyph& FallbackGlyphSource::choose(char32_t code_point)
{
    if (own_->covers(code_point))
        return own_->glyph(code_point);
    FreeTypeGlyphSource* source = source_covering(code_point);
    if (!source)
        return own_->glyph(code_point);
    Glyph glyph = source->glyph(code_point);
    // A borrowed glyph's top counts from the borrowed face's line top; adding the ascent
    // difference makes it count from the own line top, so the baselines meet. Example: own ascent
    // 13, borrowed 15, top 4 becomes 2.
    glyph.top += own_->metrics().ascent - source->metrics().ascent;
    return borrowed_.emplace(code_point, std::move(glyph)).first->second;
}

FreeTypeGlyphSource* FallbackGlyphSource::source_covering(char32_t code_point)
{
    for (const std::unique_ptr<FreeTypeGlyphSource>& face : borrowed_faces_)
        if (face->covers(code_point))
            return face.get();
    return load_covering(code_point);
}

FreeTypeGlyphSource* FallbackGlyphSource::load_covering(char32_t code_point)
{
    std::optional<FaceFile> file = matcher_.match_covering(code_point, weight_, italic_);
    // The own face is excluded since it already lacks the character.
    if (!file || *file == own_->file())
        return nullptr;
    const bool loaded = std::any_of(
        borrowed_faces_.begin(), borrowed_faces_.end(),
        [&](const std::unique_ptr<FreeTypeGlyphSource>& face) { return face->file() == *file; });
    // A face already borrowed was checked by source_covering and lacked the character.
    if (loaded)
        return nullptr;
    // A negative height asks for em pixels, so the borrowed face gets the same em as the own one.
    std::unique_ptr<FreeTypeGlyphSource> face = FreeTypeGlyphSource::create(*file, -own_->em());
    if (!face || !face->covers(code_point))
        return nullptr;
    borrowed_faces_.push_back(std::move(face));
    return borrowed_faces_.back().get();
}

} // namespace platform
