#include "gps/track/level_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gps/track/append_read_file.h"
#include "track_test_support.h"

namespace {

using test_support::ScratchFolder;

// Records of 16 bytes, each filled with its number and a mark telling one writing from another.
std::vector<std::uint8_t> records(std::int32_t first, std::int32_t count, std::uint8_t writing)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t i = first; i < first + count; ++i)
        for (int b = 0; b < gps::LevelPages::kRecordSize; ++b)
            bytes.push_back(static_cast<std::uint8_t>(b == 0 ? writing : (i + b) & 0xff));
    return bytes;
}

// A level cut behind the pages' back (by the file, not through forget) and written anew: what the
// pages give is the file's records, whether the cut lost a whole page or only records of the last
// one, once a read finds the level shorter than what they hold (the track itself forgets them at
// every cut it makes).
TEST(LevelPages, ALevelCutBehindTheirBackIsReadAfresh)
{
    constexpr std::int32_t page = gps::LevelPages::kPageRecords;
    const struct {
        std::int32_t held, cut, grown;
        bool read_while_cut;
    } cases[] = {
        {100, 50, 60, false},
        {100, 50, 60, true},
        {100, 50, 100, true},
        {100, 0, 99, false},
        {page, 10, page - 1, false},
        {page + 40, page + 5, page + 30, false},
        {2 * page + 3, page - 1, 2 * page + 3, true},
        {3 * page, page, 2 * page + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " records cut to " << c.cut << ", grown to "
                                        << c.grown << (c.read_while_cut ? ", read between" : ""));
        ScratchFolder folder;
        AppendReadFile file(folder.wide("track.1"), 16);
        const std::vector<std::uint8_t> first = records(0, c.held, 1);
        ASSERT_EQ(file.write(first.data(), static_cast<std::int32_t>(first.size())),
                  static_cast<std::int32_t>(first.size()));
        gps::LevelPages pages;
        std::vector<std::uint8_t> read(static_cast<std::size_t>(c.held) * 16);
        ASSERT_EQ(pages.read(1, file, c.held, 0, c.held, read.data()), c.held);
        ASSERT_EQ(read, first);

        ASSERT_TRUE(file.truncate(c.cut * 16));
        if (c.read_while_cut && c.cut > 0) {
            std::vector<std::uint8_t> cut(static_cast<std::size_t>(c.cut) * 16);
            ASSERT_EQ(pages.read(1, file, c.cut, 0, c.cut, cut.data()), c.cut);
        }
        const std::vector<std::uint8_t> again = records(c.cut, c.grown - c.cut, 2);
        ASSERT_EQ(file.write(again.data(), static_cast<std::int32_t>(again.size())),
                  static_cast<std::int32_t>(again.size()));

        std::vector<std::uint8_t> expected(first.begin(), first.begin() + c.cut * 16);
        expected.insert(expected.end(), again.begin(), again.end());
        std::vector<std::uint8_t> now(expected.size());
        ASSERT_EQ(pages.read(1, file, c.grown, 0, c.grown, now.data()), c.grown);
        EXPECT_TRUE(now == expected);
    }
}

} // namespace
