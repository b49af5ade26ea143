/*
 * Tests fundo::ZipFile on archives whose members are stored uncompressed: open_entry finds a
 * member by name and makes it current, read, skip and set_position move inside it, read_next_entry
 * walks the members in archive order, and failed and errors report CRC faults. Name matching
 * ignores case and treats backslash and slash alike. A failed search, a compressed member, a cut
 * archive or a file that is no archive ends the walk and leaves no member current.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/zip/zip_file.h"
#include "platform/text/utf8.h"
#include "tests/base/support/zip_samples.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::track_bytes;
using test_support::zip_fixture;

std::string read_all(fundo::ZipFile& zip)
{
    // Sizes the buffer to the current member and trims it to what read returned, so a read of 0 or
    // less gives an empty string.
    std::string bytes(static_cast<std::size_t>(zip.size()), '\0');
    std::int32_t got = zip.read(bytes.data(), zip.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

TEST(ZipFileStored, FindsTheSkinWhateverTheCaseAndReadsExactlyItsBytes)
{
    const char16_t* names[] = {u"default.skin", u"DEFAULT.SKIN", u"Default.SKIN"};
    for (const char16_t* name : names) {
        fundo::ZipFile zip(zip_fixture("skin.zip"));
        ASSERT_TRUE(zip.open_entry(name));
        EXPECT_EQ(zip.size(), 15);
        EXPECT_EQ(read_all(zip), "skin file bytes");
        EXPECT_FALSE(zip.failed());
    }
}

TEST(ZipFileStored, SeparatorsCompareAlike)
{
    fundo::ZipFile zip(zip_fixture("skin.zip"));
    ASSERT_TRUE(zip.open_entry(u"Icons\\Arrow.png"));
    EXPECT_EQ(read_all(zip), "arrow");
    EXPECT_FALSE(zip.open_entry(u"arrow.png")) << "the whole name must match";
    // Icons\Arrow.png was current before, yet after the failed search size is 0.
    EXPECT_EQ(zip.size(), 0) << "no member is current after a failed search";
}

TEST(ZipFileStored, ReadsStopAtTheMemberEnd)
{
    fundo::ZipFile zip(zip_fixture("skin.zip"));
    ASSERT_TRUE(zip.open_entry(u"default.skin"));
    char buffer[64] = {};
    EXPECT_EQ(zip.read(buffer, 4), 4);
    EXPECT_EQ(zip.position(), 4);
    // 4 of the 15 bytes are read, so a 64-byte request returns the 11 left and the next returns 0.
    EXPECT_EQ(zip.read(buffer, 64), 11) << "only what is left";
    EXPECT_EQ(std::string(buffer, 11), " file bytes");
    EXPECT_EQ(zip.read(buffer, 64), 0);

    EXPECT_TRUE(zip.set_position(5));
    // From position 5 only 10 bytes remain, so skip(100) moves 10, to 15; 16 lies past the end and
    // is refused.
    EXPECT_EQ(zip.skip(100), 10);
    EXPECT_EQ(zip.position(), 15);
    EXPECT_FALSE(zip.set_position(16));
    EXPECT_FALSE(zip.set_position(-1));
    EXPECT_TRUE(zip.set_position(0));
    EXPECT_EQ(read_all(zip), "skin file bytes");
    EXPECT_EQ(zip.write("x", 1), 0) << "read-only";
}

TEST(ZipFileStored, WalksMembersInOrderAndGivesTheirDataOffset)
{
    fundo::ZipFile zip(zip_fixture("skin.zip"));
    std::string archive =
        test_support::ScratchFolder::read_file(MARVENTO_TEST_DATA "/zip/skin.zip");
    std::vector<std::u16string> names;
    // An empty name ends the walk; each step makes its member current, so read_all reads it, and
    // data_offset is where its bytes start in the archive file.
    for (std::u16string name = zip.read_next_entry(); !name.empty(); name = zip.read_next_entry()) {
        names.push_back(name);
        std::string bytes = read_all(zip);
        EXPECT_EQ(archive.substr(static_cast<std::size_t>(zip.data_offset()), bytes.size()), bytes);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"pic.bmp", u"Default.SKIN", u"later.png",
                                                  u"icons/arrow.png"}));
    // Lookup still works once the walk has ended.
    ASSERT_TRUE(zip.open_entry(u"pic.bmp"));
    EXPECT_EQ(read_all(zip), track_bytes(1000));
}

TEST(ZipFileStored, LookupsInAnyOrderServeTheFirstMemberOfANameAndCheckItEachTime)
{
    // pic.bmp always serves first, the first member of that name; b.gif misses a/b.gif because the
    // whole name is compared.
    fundo::ZipFile zip(zip_fixture("stored_index.zip"));
    const struct {
        const char16_t* name;
        const char* bytes; // null: not found
    } lookups[] = {
        {u"a\\B.GIF", "bee"},    {u"pic.bmp", "first"}, {u"a/b.gif", "bee"}, {u"PIC.BMP", "first"},
        {u"after.gif", nullptr}, {u"c.gif", nullptr},   {u"b.gif", nullptr}, {u"pic.bmp", "first"},
    };
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(platform::utf16_to_utf8(lookup.name));
        ASSERT_EQ(zip.open_entry(lookup.name), lookup.bytes != nullptr);
        if (lookup.bytes == nullptr) {
            EXPECT_EQ(zip.size(), 0);
            EXPECT_TRUE(zip.read_next_entry().empty()) << "a failed search leaves the walk ended";
            continue;
        }
        EXPECT_EQ(read_all(zip), lookup.bytes);
    }
    // Lookups that find nothing do not count as failures.
    EXPECT_FALSE(zip.failed());

    ASSERT_TRUE(zip.open_entry(u"bad.bmp"));
    char buffer[16] = {};
    // The lookup succeeds, but the read returns nothing because the data fail their CRC check, and
    // the fault goes into errors().
    EXPECT_EQ(zip.read(buffer, 16), 0) << "a looked-up member still has its CRC checked";
    EXPECT_EQ(zip.errors().at(0), u"ZipFile - CRC error in 'bad.bmp'");
}

TEST(ZipFileStored, ACompressedFirstMemberEndsTheWalk)
{
    fundo::ZipFile zip(zip_fixture("deflated_first.zip"));
    // The walk stops at the compressed first member, so no later member can be found either.
    EXPECT_FALSE(zip.open_entry(u"default.skin"));
    EXPECT_FALSE(zip.open_entry(u"pic.bmp"));
    EXPECT_TRUE(zip.read_next_entry().empty());
    char byte = 0;
    EXPECT_EQ(zip.read(&byte, 1), 0);
    EXPECT_EQ(zip.size(), 0);
}

TEST(ZipFileStored, DamagedArchivesServeNothing)
{
    {
        fundo::ZipFile zip(zip_fixture("stored_bad_crc.zip"));
        ASSERT_TRUE(zip.open_entry(u"default.skin"));
        char buffer[32] = {};
        EXPECT_EQ(zip.read(buffer, 32), 0);
        ASSERT_TRUE(zip.failed());
        EXPECT_EQ(zip.errors()[0], u"ZipFile - CRC error in 'default.skin'");
        // After a CRC failure no member stays current.
        EXPECT_EQ(zip.size(), 0);
    }
    {
        fundo::ZipFile zip(zip_fixture("stored_long_size.zip"));
        EXPECT_FALSE(zip.open_entry(u"default.skin")) << "a size past the file's end";
    }
    {
        fundo::ZipFile zip(zip_fixture("missing.zip"));
        EXPECT_FALSE(zip.open_entry(u"default.skin"));
        EXPECT_TRUE(zip.read_next_entry().empty());
    }
}

TEST(ZipFileStored, CutArchivesAndForeignFilesEndTheWalk)
{
    test_support::ScratchFolder folder;
    std::string archive =
        test_support::ScratchFolder::read_file(MARVENTO_TEST_DATA "/zip/skin.zip");
    // Cut inside the second header, inside its name, inside its data, and a plain file.
    const std::size_t cuts[] = {1000 + 30 + 7 + 10, 1000 + 30 + 7 + 30 + 5,
                                1000 + 30 + 7 + 30 + 12 + 3};
    // Zip local headers have a 30-byte fixed part: the first member takes 30 + 7 name bytes + 1000
    // data bytes, so the second header starts at 1037; 1047 cuts 10 bytes into it, 1072 is 5 bytes
    // into its 12-byte name and 1082 is 3 bytes into its data.
    for (std::size_t cut : cuts) {
        folder.write("cut.zip", archive.substr(0, cut));
        fundo::ZipFile zip(folder.wide("cut.zip"));
        // The first member is whole in every cut, so the walk yields it before ending.
        EXPECT_EQ(zip.read_next_entry(), u"pic.bmp");
        EXPECT_TRUE(zip.read_next_entry().empty()) << cut;
    }
    folder.write("plain.skin", "not an archive at all");
    fundo::ZipFile plain(folder.wide("plain.skin"));
    // A file without a zip header yields no member at all.
    EXPECT_TRUE(plain.read_next_entry().empty());
}

} // namespace
