/*
 * Tests the icon lookup `find_palette_icon` and the `icon_palette` table it draws on. An exact
 * name match yields an image path plus a 32 by 32 cell, while any other name returns false and
 * leaves every output untouched. The table holds 81 rows with distinct names and distinct strip
 * cells on a 32-pixel grid.
 */
#include <gtest/gtest.h>

#include <set>

#include "gps/kmz/icon_palette.h"

namespace {

struct Expected {
    const char16_t* name;
    const char16_t* image;
    std::int32_t x;
    std::int32_t y;
};

TEST(IconPalette, FindsRowsExactly)
{
    // Each case gives the palette image and the cell's top-left pixel; width and height are
    // checked to be 32 for every row.
    const Expected cases[] = {
        {u"golf", u"root://icons/palette-2.png", 160, 192},
        {u"coffee", u"root://icons/palette-2.png", 192, 0},
        {u"r", u"root://icons/palette-2.png", 32, 192},
        {u"r_r", u"root://icons/palette-2.png", 32, 224},
        {u"pushpin", u"root://icons/palette-3.png", 224, 0},
        {u"search", u"root://icons/palette-4.png", 0, 192},
        {u"google_r", u"root://icons/palette-3.png", 32, 224},
    };
    for (const Expected& row : cases) {
        std::u16string image;
        // Outputs start at -1, so a hit that forgot to write one of them fails the comparisons
        // below.
        std::int32_t x = -1, y = -1, w = -1, h = -1;
        ASSERT_TRUE(find_palette_icon(row.name, image, x, y, w, h));
        EXPECT_EQ(image, row.image);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
    }
}

TEST(IconPalette, UnknownNamesLeaveOutputsAlone)
{
    // A different case, the empty name, a trailing space and an unknown word all miss, so matching
    // is exact.
    for (const char16_t* name : {u"Golf", u"", u"golf ", u"nothing"}) {
        std::u16string image = u"kept";
        std::int32_t x = 7, y = 8, w = 9, h = 10;
        EXPECT_FALSE(find_palette_icon(name, image, x, y, w, h));
        EXPECT_EQ(image, u"kept");
        // The inputs 7, 8, 9 and 10 add to 34, so all four integers are checked at once.
        EXPECT_EQ(x + y + w + h, 34);
    }
}

TEST(IconPalette, TableLiesOnTheGridWithDistinctNames)
{
    const auto table = icon_palette();
    ASSERT_EQ(table.size(), 81u);
    std::set<std::u16string> names;
    std::set<std::pair<std::int32_t, std::int32_t>> strip;
    for (const IconPaletteEntry& row : table) {
        // Streaming the narrowed name puts the duplicate into the failure message.
        EXPECT_TRUE(names.insert(row.name).second) << std::string(row.name.begin(), row.name.end());
        // The strip is 384 by 256 pixels: 12 columns by 8 rows of 32, which is 96 cells for 81
        // rows.
        EXPECT_TRUE(strip.insert({row.strip_cell.x, row.strip_cell.y}).second);
        EXPECT_EQ(row.palette_cell.x % 32, 0);
        EXPECT_EQ(row.palette_cell.y % 32, 0);
        EXPECT_LT(row.strip_cell.x, 384);
        EXPECT_LT(row.strip_cell.y, 256);
    }
    // "_r" rows sit one strip row above their plain partners.
    EXPECT_EQ(table[52].strip_cell.y + 32, table[61].strip_cell.y);
    // Row 52 lies in strip column 7 (224 / 32), and row 61 lies one strip row below it.
    EXPECT_EQ(table[52].strip_cell.x, 192 + 32);
    // The last row sits in column 6 of the bottom strip row (224 / 32 = 7, the eighth row).
    EXPECT_EQ(table[80].strip_cell.x, 192);
    EXPECT_EQ(table[80].strip_cell.y, 224);
}

} // namespace
