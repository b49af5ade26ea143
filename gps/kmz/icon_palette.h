#pragma once

// The icons that KML placemarks name by a short word ("golf", "coffee"): Google Earth draws
// them from its built-in palette images "root://icons/palette-2.png" to "-4.png", each icon a
// 32 x 32 cell of one image.
//
//   std::u16string image;
//   std::int32_t x, y, w, h;
//   if (find_palette_icon(u"golf", image, x, y, w, h)) ...   // palette-2.png, (160, 192, 32, 32)

#include <cstdint>
#include <span>
#include <string>

struct IconCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 32;
    std::int32_t h = 32;
};

// One icon. The strip cell places the icon in a 384 x 256 strip of 32 x 32 icons, twelve per
// row; it is kept with the row although nothing draws from the strip.
struct IconPaletteEntry {
    std::u16string name;
    IconCell strip_cell;
    std::u16string palette_image;
    IconCell palette_cell;
};

// Every row, in lookup order (81 rows).
std::span<const IconPaletteEntry> icon_palette();

// The first row whose name equals name exactly (case-sensitive): fills image and the cell and
// returns true; false, outputs untouched, when no row matches.
bool find_palette_icon(const std::u16string& name, std::u16string& image, std::int32_t& x,
                       std::int32_t& y, std::int32_t& w, std::int32_t& h);
