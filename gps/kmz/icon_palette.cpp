/*
 * Builds, on first use, a table of 81 icon entries from the fixed rows below. Each entry takes its
 * strip cell from its index in rows, its palette image name from the image number, and its palette
 * cell from the row's x and y. find_palette_icon scans that table in order, so the first row with
 * a matching name decides the result.
 */
#include "gps/kmz/icon_palette.h"

#include <array>
#include <vector>

namespace {

// One source row. Its position in rows, not its content, decides its strip cell.
struct Row {
    const char16_t* name;
    int image; // the palette image number, 2 to 4
    std::int32_t x;
    std::int32_t y;
};

// The "_r" variants of the weather icons (sun_r to thunder_r) sit one cell below their plain
// partners, as every other "_r" variant in these palettes does.
constexpr std::array<Row, 81> rows{{
    {u"pushpin", 3, 224, 0},
    {u"flag", 4, 160, 128},
    {u"down", 4, 128, 128},
    {u"home", 3, 0, 0},
    {u"sight_r", 3, 0, 96},
    {u"dot1_r", 4, 0, 160},
    {u"dot2_r", 4, 32, 160},
    {u"dot3_r", 4, 64, 160},
    {u"globe_r", 3, 96, 160},
    {u"note_r", 3, 192, 32},
    {u"attention_r", 3, 96, 32},
    {u"info_r", 3, 96, 96},
    {u"building", 3, 160, 160},
    {u"mountain", 3, 160, 128},
    {u"shield", 2, 0, 128},
    {u"plus", 2, 224, 224},
    {u"sight", 3, 0, 64},
    {u"dot1", 4, 0, 128},
    {u"dot2", 4, 32, 128},
    {u"dot3", 4, 64, 128},
    {u"globe", 3, 96, 128},
    {u"note", 3, 192, 0},
    {u"attention", 3, 96, 0},
    {u"info", 3, 96, 64},
    {u"coffee_r", 2, 192, 32},
    {u"food_r", 2, 0, 96},
    {u"r_r", 2, 32, 224},
    {u"bar_r", 2, 96, 160},
    {u"dollar_r", 2, 64, 32},
    {u"bed_r", 2, 128, 160},
    {u"refuelling_r", 2, 160, 160},
    {u"shop_r", 3, 64, 160},
    {u"post_r", 2, 224, 160},
    {u"cinema_r", 2, 192, 160},
    {u"photo_r", 4, 192, 96},
    {u"web_r", 4, 160, 96},
    {u"coffee", 2, 192, 0},
    {u"food", 2, 0, 64},
    {u"r", 2, 32, 192},
    {u"bar", 2, 96, 128},
    {u"dollar", 2, 64, 0},
    {u"bed", 2, 128, 128},
    {u"refuelling", 2, 160, 128},
    {u"shop", 3, 64, 128},
    {u"post", 2, 224, 128},
    {u"cinema", 2, 192, 128},
    {u"photo", 4, 192, 64},
    {u"web", 4, 160, 64},
    {u"airport_r", 2, 0, 32},
    {u"stadium_r", 2, 32, 32},
    {u"medicine_r", 2, 192, 96},
    {u"tree_r", 2, 128, 224},
    {u"golf_r", 2, 160, 224},
    {u"car_green_r", 4, 192, 32},
    {u"car_yellow_r", 4, 224, 160},
    {u"car_red_r", 4, 224, 224},
    {u"square_sight_r", 3, 128, 32},
    {u"airport", 2, 0, 0},
    {u"stadium", 2, 32, 0},
    {u"medicine", 3, 192, 64},
    {u"tree", 2, 128, 224},
    {u"golf", 2, 160, 192},
    {u"car_green", 4, 192, 0},
    {u"car_yellow", 4, 224, 192},
    {u"car_red", 4, 224, 128},
    {u"square_sight", 3, 128, 0},
    {u"temperature_r", 4, 192, 160},
    {u"sun_r", 4, 32, 96},
    {u"rain_r", 4, 0, 96},
    {u"cloud_r", 4, 64, 96},
    {u"snow_r", 4, 96, 96},
    {u"thunder_r", 4, 128, 96},
    {u"search_r", 4, 0, 224},
    {u"google_r", 3, 32, 224},
    {u"temperature", 4, 192, 128},
    {u"sun", 4, 32, 64},
    {u"rain", 4, 0, 64},
    {u"cloud", 4, 64, 64},
    {u"snow", 4, 96, 64},
    {u"thunder", 4, 128, 64},
    {u"search", 4, 0, 192},
}};

// Where row lies in the strip: four full strip rows of twelve, then the rows that leave gaps.
IconCell strip_cell_of(std::int32_t row)
{
    struct Run {
        std::int32_t first_row;
        std::int32_t strip_row;
        std::int32_t first_x;
    };
    // Each run starts at row index first_row, on strip row strip_row, at x first_x; the runs must
    // stay sorted by first_row. For example, row 53 falls in the run {51, 4, 192} and gets x 192 +
    // 32 * 2 = 256, y 128.
    static constexpr std::array<Run, 8> runs{{
        {0, 0, 0},
        {12, 1, 0},
        {24, 2, 0},
        {36, 3, 0},
        {48, 4, 0},
        {51, 4, 192},
        {57, 5, 0},
        {60, 5, 192},
    }};
    // Rows 74 to 80 fill strip row 7 from x 0; row 80 gets x 192, y 224.
    if (row >= 74) {
        return {32 * (row - 74), 7 * 32, 32, 32};
    }
    // Rows 66 to 73 fill strip row 6 from x 0.
    if (row >= 66) {
        return {32 * (row - 66), 6 * 32, 32, 32};
    }
    // The loop keeps the last run whose first_row is not above row, which is the run that contains
    // it because the runs are sorted.
    Run run = runs[0];
    for (const Run& candidate : runs) {
        if (candidate.first_row <= row) {
            run = candidate;
        }
    }
    return {run.first_x + 32 * (row - run.first_row), 32 * run.strip_row, 32, 32};
}

std::u16string palette_image_name(int image)
{
    return u"root://icons/palette-" + std::u16string(1, static_cast<char16_t>(u'0' + image)) +
           u".png";
}

std::vector<IconPaletteEntry> build_table()
{
    std::vector<IconPaletteEntry> table;
    table.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // The strip cell comes from the index i, so reordering rows moves every later icon's strip
        // cell.
        table.push_back({row.name, strip_cell_of(static_cast<std::int32_t>(i)),
                         palette_image_name(row.image), IconCell{row.x, row.y, 32, 32}});
    }
    return table;
}

} // namespace

std::span<const IconPaletteEntry> icon_palette()
{
    // A function-local static, built once on the first call and kept for the program's lifetime,
    // so the returned span stays valid.
    static const std::vector<IconPaletteEntry> table = build_table();
    return table;
}

bool find_palette_icon(const std::u16string& name, std::u16string& image, std::int32_t& x,
                       std::int32_t& y, std::int32_t& w, std::int32_t& h)
{
    // A linear scan over all 81 entries; a duplicated name would only ever return its first row.
    for (const IconPaletteEntry& entry : icon_palette()) {
        if (entry.name == name) {
            image = entry.palette_image;
            x = entry.palette_cell.x;
            y = entry.palette_cell.y;
            w = entry.palette_cell.w;
            h = entry.palette_cell.h;
            return true;
        }
    }
    return false;
}
