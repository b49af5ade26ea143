#pragma once

// The records of levels 1 to 9 that were read, kept in memory in pages between reads: a level
// only grows at its end, so a page once whole never changes and the level's last page takes
// only the records added since it was read. The preview reads the same stretches of the coarse
// levels at every fix; through the pages a fix reads from the files only what it added. The
// track forgets the pages whenever it rewrites or cuts a level; a level found shorter than the
// records held (cut behind the track's back) is read afresh.
//
//   LevelPages pages;
//   pages.read(level, file, count, first, n, bytes);   // the file only for records not held
//   pages.forget();                                    // after a level was rewritten

#include <array>
#include <cstdint>
#include <vector>

class AppendReadFile;

namespace gps {

class LevelPages {
public:
    static constexpr int kLevels = 10;
    static constexpr std::int32_t kRecordSize = 16;
    static constexpr std::int32_t kPageRecords = 256;

    // Copies records first to first + n - 1 of the level (1 to 9), which holds count records in
    // file, into bytes; returns the records copied.
    std::int32_t read(int level, AppendReadFile& file, std::int32_t count, std::int32_t first,
                      std::int32_t n, std::uint8_t* bytes);
    void forget();

private:
    using Page = std::vector<std::uint8_t>;

    static bool holds_past(const std::vector<Page>& pages, std::int32_t count);
    // Brings the page up to the records it holds in a level of count records, as far as the
    // file gives them.
    void fill(AppendReadFile& file, std::int32_t count, std::int32_t page, Page& bytes);

    std::array<std::vector<Page>, kLevels> pages_;
};

} // namespace gps
