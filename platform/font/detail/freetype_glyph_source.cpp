/*
 * Wraps one FreeType face at one pixel size. create loads the face from a FaceFile on the
 * process-wide library and sets its size from the logical font's height, taking the scaled line
 * metrics once there. glyph renders each code point on first request, with the file's synthetic
 * oblique and bold, and keeps it in glyphs_, whose references callers hold on to. The destructor
 * releases the face.
 */
#include "platform/font/detail/freetype_glyph_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The process's FreeType instance, made on first use and kept for the process's life: faces
// of live sources hang on it.
FT_Library freetype_library()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

int pixels_up(FT_Pos value)
{
    // Rounds 26.6 fixed-point up to whole pixels: 832 (13.0) gives 13, 833 gives 14.
    return int((value + 63) >> 6);
}
int pixels_round(FT_Pos value)
{
    // Rounds 26.6 fixed-point to the nearest pixel, halves upward: 800 (12.5) gives 13.
    return int((value + 32) >> 6);
}

// A positive height is the cell (ascent plus descent); the em is the part of it the face's
// design gives to the em square.
int em_of_height(FT_Face face, int height)
{
    if (height < 0)
        return -height;
    // A zero height gets a 16-pixel em.
    if (height == 0)
        return 16;
    long cell_units = long(face->ascender) - long(face->descender);
    // A face whose ascender does not exceed its descender gives no cell to scale by, so the height
    // serves as the em.
    if (cell_units <= 0)
        return height;
    // Example: height 20, ascender 1900, descender -500 and 2048 units per em give 20 * 2048 /
    // 2400, rounded to 17.
    return int(std::lround(double(height) * face->units_per_EM / double(cell_units)));
}

FontMetrics scaled_metrics(FT_Face face)
{
    const FT_Size_Metrics& size = face->size->metrics;
    FontMetrics metrics;
    metrics.ascent = std::max(1, pixels_up(size.ascender));
    metrics.descent = std::max(0, pixels_up(-size.descender));
    metrics.height = metrics.ascent + metrics.descent;
    int thickness = pixels_round(FT_MulFix(face->underline_thickness, size.y_scale));
    int below = pixels_round(-FT_MulFix(face->underline_position, size.y_scale));
    // At least one pixel, and at most a quarter of the line height, or one pixel on very short
    // lines.
    metrics.underline_thickness = std::clamp(thickness, 1, std::max(1, metrics.height / 4));
    // The line sits at least one row under the baseline, centred on the face's position, and is
    // then kept inside the cell.
    int offset = metrics.ascent + std::max(1, below) - metrics.underline_thickness / 2;
    metrics.underline_offset =
        std::clamp(offset, 0, std::max(0, metrics.height - metrics.underline_thickness));
    return metrics;
}

std::uint8_t gray_coverage(unsigned char value, int levels)
{
    if (levels == 256)
        return value;
    if (levels <= 1)
        return value ? 255 : 0;
    // Stretches fewer grey levels to 0..255: with 16 levels, 15 becomes 255 and 8 becomes 136.
    return std::uint8_t(std::min(255, value * 255 / (levels - 1)));
}

void copy_coverage(const FT_Bitmap& bitmap, Glyph& glyph)
{
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        std::uint8_t* out = glyph.coverage.data() + std::size_t(y) * std::size_t(glyph.width);
        for (int x = 0; x < glyph.width; ++x) {
            // Monochrome bitmaps pack eight pixels per byte, leftmost in the most significant bit.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                out[x] = gray_coverage(row[x], bitmap.num_grays);
        }
    }
}

} // namespace

std::unique_ptr<FreeTypeGlyphSource> FreeTypeGlyphSource::create(const FaceFile& file, int height)
{
    FT_Library library = freetype_library();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.path.c_str(), file.index, &face) != 0)
        return nullptr;
    std::unique_ptr<FreeTypeGlyphSource> source(new FreeTypeGlyphSource(face, file));
    // On failure the source goes out of scope, and its destructor releases the face.
    if (!source->set_size(height))
        return nullptr;
    return source;
}

FreeTypeGlyphSource::FreeTypeGlyphSource(FT_FaceRec_* face, const FaceFile& file)
    : face_(face), file_(file)
{}

FreeTypeGlyphSource::~FreeTypeGlyphSource()
{
    FT_Done_Face(face_);
}

bool FreeTypeGlyphSource::set_size(int height)
{
    int em = em_of_height(face_, height);
    // Sizes outside 1..max_font_em are refused before FreeType is asked.
    if (em < 1 || em > max_font_em)
        return false;
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(em)) != 0)
        return false;
    metrics_ = scaled_metrics(face_);
    return true;
}

const Glyph& FreeTypeGlyphSource::glyph(char32_t code_point)
{
    auto found = glyphs_.find(code_point);
    if (found != glyphs_.end())
        return found->second;
    return glyphs_.emplace(code_point, render(code_point)).first->second;
}

bool FreeTypeGlyphSource::covers(char32_t code_point) const
{
    return FT_Get_Char_Index(face_, FT_ULong(code_point)) != 0;
}

int FreeTypeGlyphSource::em() const
{
    return int(face_->size->metrics.x_ppem);
}

Glyph FreeTypeGlyphSource::render(char32_t code_point)
{
    Glyph glyph;
    FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(code_point));
    // A missing character has index 0, the face's replacement glyph. Embedded bitmaps are skipped
    // so outlines can be slanted and emboldened.
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return glyph;
    FT_GlyphSlot slot = face_->glyph;
    // Slanting comes before emboldening, both acting on the outline in the slot.
    if (file_.synthetic_oblique)
        FT_GlyphSlot_Oblique(slot);
    if (file_.synthetic_bold)
        FT_GlyphSlot_Embolden(slot);
    // Taken before rendering, so a glyph that fails to render still takes room.
    glyph.advance = std::max(0, pixels_round(slot->advance.x));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    glyph.left = slot->bitmap_left;
    // bitmap_top counts up from the baseline; subtracting it from the ascent counts from the line
    // top.
    glyph.top = metrics_.ascent - slot->bitmap_top;
    copy_coverage(slot->bitmap, glyph);
    return glyph;
}

} // namespace platform
