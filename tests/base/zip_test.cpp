/*
 * Exercises the archive writer and reader against each other, against fixture archives from
 * another writer, and against extraction into folders. The writing tests build a scratch folder in
 * SetUp, add files and in-memory bytes to a ZipWriter, close it, and read the result back through
 * ZipReader, checking the entry names in order and the bytes of each entry; when the unzip tool is
 * on the path it also tests the archive. Failure tests check that a refused or failed write leaves
 * an earlier archive at the target path untouched and no .tmp file beside it. The reading and
 * extraction tests use prepared fixtures, including damaged ones, and check the exact first error
 * text and that damage keeps the reader failed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/zip/zip_names.h"
#include "base/zip/zip_reader.h"
#include "base/zip/zip_writer.h"
#include "platform/text/utf8.h"
#include "tests/base/support/zip_samples.h"
#include "tests/support/peer_command.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::track_bytes;
using test_support::zip_fixture;

// The same seed always gives the same bytes, so a failure can be rerun with identical data; each
// byte keeps only the low eight bits of one generator draw.
std::string random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The whole open entry, read in uneven pieces.
std::string read_entry(ZipReader& zip)
{
    std::string bytes;
    char buffer[777];
    std::int32_t got = 0;
    // The loop stops at the first result that is not positive, so a negative damage result ends it
    // just as the end of the entry does, keeping the bytes read before it.
    while ((got = zip.read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return bytes;
}

// Lists only the direct children of the folder, so a test can prove nothing was written there;
// directory_iterator throws if the folder does not exist.
std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

using peer::have;

// ---- Writing --------------------------------------------------------------------------------

class ZipWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("tracks/today/track.0", track0);
        folder.write("tracks/today/track.1", track1);
        folder.write("Doc.kml", kml);
    }

    test_support::ScratchFolder folder;
    // 300000 bytes: 200000 random bytes that barely compress followed by 100000 bytes of track
    // data, so the entry spans many chunks and its archive outgrows the 64 KiB file-size limit of
    // AFullDiskFailsTheArchive.
    std::string track0 = random_bytes(200000, 1) + track_bytes(100000);
    std::string track1 = "second file";
    std::string kml = "<kml/>";
};

TEST_F(ZipWriting, AnArchivePassesUnzipAndReadsBackByteForByte)
{
    std::u16string path = folder.wide("2009-01-05.kmz");
    {
        ZipWriter zip(path);
        EXPECT_TRUE(zip.add_file(folder.wide("tracks/today/track.0"), u"today"));
        EXPECT_TRUE(zip.add_file(folder.wide("tracks/today/track.1"), u"today"));
        // An empty folder argument puts the entry at the archive root under its own file name.
        EXPECT_TRUE(zip.add_file(folder.wide("Doc.kml"), u""));
        EXPECT_FALSE(std::filesystem::exists(folder.file("2009-01-05.kmz"))) << "not before close";
        EXPECT_TRUE(zip.close());
        EXPECT_TRUE(zip.close()) << "a second close gives the same answer";
        EXPECT_FALSE(zip.failed());
    }
    // No file with .tmp appended to the target's name may remain once the writer is gone.
    EXPECT_FALSE(std::filesystem::exists(folder.file("2009-01-05.kmz.tmp")));
    if (have("unzip")) {
        std::string command =
            "unzip -tq '" + folder.file("2009-01-05.kmz").string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    ZipReader zip(path);
    ASSERT_TRUE(zip.is_open());
    // The first add under a folder writes a folder entry with a trailing slash before the file;
    // the second add under the same folder does not repeat it, so three files give four names.
    EXPECT_EQ(zip.get_file_names(), (std::vector<std::u16string>{u"today/", u"today/track.0",
                                                                 u"today/track.1", u"Doc.kml"}));
    ASSERT_TRUE(zip.open_file(u"today/track.0"));
    EXPECT_EQ(zip.size(), static_cast<std::int32_t>(track0.size()));
    EXPECT_EQ(read_entry(zip), track0);
    ASSERT_TRUE(zip.open_file(u"Doc.kml"));
    EXPECT_EQ(read_entry(zip), kml);
    // A folder entry opens like a file and has size 0.
    ASSERT_TRUE(zip.open_file(u"today/"));
    EXPECT_EQ(zip.size(), 0);
    EXPECT_FALSE(zip.open_file(u"DOC.KML")) << "names compare exactly";
    // A backslash is not read as a separator on lookup, even though add_file turns one in a folder
    // argument into a slash.
    EXPECT_FALSE(zip.open_file(u"today\\track.1"));
    EXPECT_FALSE(zip.failed());
}

TEST_F(ZipWriting, FolderEntriesAreWrittenOncePerFolder)
{
    std::u16string path = folder.wide("a.kmz");
    {
        ZipWriter zip(path);
        EXPECT_TRUE(zip.add_file(folder.wide("Doc.kml"), u""));
        // tracks/today/ and tracks\today end up as the same folder, so only one tracks/today/
        // entry is written, and no separate entry for its parent tracks/ appears.
        EXPECT_TRUE(zip.add_file(folder.wide("tracks/today/track.0"), u"tracks/today/"));
        EXPECT_TRUE(zip.add_file(folder.wide("tracks/today/track.1"), u"tracks\\today"));
        // The same source file may be added again under another folder, which gets its own folder
        // entry.
        EXPECT_TRUE(zip.add_file(folder.wide("tracks/today/track.1"), u"other"));
    }
    ZipReader zip(path);
    EXPECT_EQ(zip.get_file_names(),
              (std::vector<std::u16string>{u"Doc.kml", u"tracks/today/", u"tracks/today/track.0",
                                           u"tracks/today/track.1", u"other/", u"other/track.1"}));
}

TEST_F(ZipWriting, EntriesFromMemoryHoldExactlyTheirBytes)
{
    const std::string large = random_bytes(10000, 7); // more than one chunk, not a whole number
    std::u16string path = folder.wide("m.kmz");
    {
        ZipWriter zip(path);
        EXPECT_TRUE(zip.add_bytes(u"Doc.kml", kml));
        EXPECT_TRUE(zip.add_bytes(u"sub/large.bin", large));
        // A zero-length entry is accepted and reads back empty.
        EXPECT_TRUE(zip.add_bytes(u"empty", ""));
        EXPECT_FALSE(zip.add_bytes(u"", "x")) << "an entry needs a name";
        EXPECT_FALSE(zip.close()) << "the refused entry fails the archive";
    }
    // The failed close leaves nothing at the path, so the second writer starts with no archive
    // there.
    EXPECT_FALSE(std::filesystem::exists(folder.file("m.kmz")));
    {
        ZipWriter zip(path);
        EXPECT_TRUE(zip.add_bytes(u"Doc.kml", kml));
        EXPECT_TRUE(zip.add_bytes(u"sub/large.bin", large));
        EXPECT_TRUE(zip.add_bytes(u"empty", ""));
        EXPECT_TRUE(zip.close());
    }
    if (have("unzip")) {
        std::string command = "unzip -tq '" + folder.file("m.kmz").string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ZipReader zip(path);
    EXPECT_EQ(zip.get_file_names(),
              (std::vector<std::u16string>{u"Doc.kml", u"sub/large.bin", u"empty"}));
    const std::pair<const char16_t*, std::string> expected[] = {
        {u"Doc.kml", kml}, {u"sub/large.bin", large}, {u"empty", ""}};
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(zip.open_file(name));
        EXPECT_EQ(read_entry(zip), bytes);
    }
    EXPECT_FALSE(zip.failed());
}

TEST_F(ZipWriting, StreamsAreOpenedOneAtATime)
{
    std::u16string path = folder.wide("s.kmz");
    {
        ZipWriter zip(path);
        // The entry's contents come only from what is written to the stream, not from the named
        // source file, as reading x/track.1 back as abc shows.
        ZipWriter::ZipStream* stream = zip.open_stream(folder.wide("tracks/today/track.1"), u"x");
        ASSERT_NE(stream, nullptr);
        // Only one stream may be open at a time; a second open_stream returns null while the first
        // is open.
        EXPECT_EQ(zip.open_stream(folder.wide("Doc.kml"), u""), nullptr);
        EXPECT_EQ(stream->write("abc", 3), 3);
        EXPECT_TRUE(zip.close_stream());
        // With no stream open, close_stream returns false.
        EXPECT_FALSE(zip.close_stream());
        // A stream on a folder writes a folder entry named after the folder's last part, here
        // today/, and close finishes it although close_stream was not called.
        ZipWriter::ZipStream* folder_stream = zip.open_stream(folder.wide("tracks/today"), u"");
        ASSERT_NE(folder_stream, nullptr);
        EXPECT_TRUE(zip.close());
    }
    ZipReader zip(path);
    EXPECT_EQ(zip.get_file_names(), (std::vector<std::u16string>{u"x/track.1", u"today/"}));
    ASSERT_TRUE(zip.open_file(u"x/track.1"));
    EXPECT_EQ(read_entry(zip), "abc");
}

TEST_F(ZipWriting, FailuresAreReportedAndLeaveTheOldArchive)
{
    {
        // A target in a folder that does not exist fails at construction, and the writer then
        // refuses every add and close.
        ZipWriter zip(folder.wide("no/such/folder/a.kmz"));
        EXPECT_TRUE(zip.failed());
        EXPECT_FALSE(zip.add_file(folder.wide("Doc.kml"), u""));
        EXPECT_FALSE(zip.close());
    }
    // No folder along the missing path is created.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no")));

    folder.write("old.kmz", "the previous archive");
    {
        ZipWriter zip(folder.wide("old.kmz"));
        EXPECT_TRUE(zip.add_file(folder.wide("Doc.kml"), u""));
        // One missing source marks the whole writer failed, so close refuses although Doc.kml was
        // added.
        EXPECT_FALSE(zip.add_file(folder.wide("tracks/today/missing"), u"today"));
        EXPECT_TRUE(zip.failed());
        EXPECT_FALSE(zip.close());
    }
    EXPECT_EQ(folder.read("old.kmz"), "the previous archive");
    EXPECT_FALSE(std::filesystem::exists(folder.file("old.kmz.tmp")));

    {
        ZipWriter zip(folder.wide("old.kmz"));
        // The folder name cannot be stored, so the add is refused; the writer is then destroyed
        // without close.
        EXPECT_FALSE(zip.add_file(folder.wide("Doc.kml"), u"caf\u0107")) << "no 8-bit form";
    }
    EXPECT_EQ(folder.read("old.kmz"), "the previous archive") << "the destructor keeps it too";
}

// A full disk: the process may not make files larger than a few blocks.
TEST_F(ZipWriting, AFullDiskFailsTheArchive)
{
    folder.write("old.kmz", "the previous archive");
    // RLIMIT_FSIZE caps the size of any file this process writes; going past it raises SIGXFSZ,
    // ignored here so the write fails with an error instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 64 KiB is below the size of an archive holding 200000 random bytes, so writing the new
    // archive must hit the limit, while the short old.kmz already fits.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool added = false;
    bool closed = false;
    {
        ZipWriter zip(folder.wide("old.kmz"));
        added = zip.add_file(folder.wide("tracks/today/track.0"), u"today");
        closed = zip.close();
    }
    // Limit and handler are restored before any check, so a failed expectation cannot leave the
    // small limit to later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    // The refused write may show up at the add or only at close, depending on when the writer
    // writes; close must fail either way.
    EXPECT_FALSE(added && closed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(folder.read("old.kmz"), "the previous archive");
    EXPECT_FALSE(std::filesystem::exists(folder.file("old.kmz.tmp")));
}

// The child that dies works in the parent's folder, which the parent removes.
TEST(ZipWriterDeath, WritingThroughTheWriterItselfIsFatal)
{
    test_support::ScratchFolder folder;
    std::u16string path = folder.wide("w.kmz");
    // Calling write on the writer itself, rather than on a stream, must end the child process with
    // a message matching the given text.
    EXPECT_DEATH(
        {
            ZipWriter zip(path);
            zip.write("x", 1);
        },
        "write method don't defined");
}

// ---- Reading archives made elsewhere ----------------------------------------------------------

TEST(ZipReading, ReadsStoredAndDeflatedEntriesOfAnotherWriter)
{
    // The fixture mixes stored and deflated entries and a name with accented letters, which the
    // reader returns as UTF-16.
    ZipReader zip(zip_fixture("deflated.zip"));
    ASSERT_TRUE(zip.is_open());
    EXPECT_EQ(zip.get_file_names(),
              (std::vector<std::u16string>{u"Doc.kml", u"today/", u"today/track.0", u"stored.bin",
                                           u"r\u00e9sum\u00e9.txt"}));
    ASSERT_TRUE(zip.open_file(u"today/track.0"));
    EXPECT_EQ(read_entry(zip), track_bytes(70000));
    ASSERT_TRUE(zip.open_file(u"stored.bin"));
    EXPECT_EQ(read_entry(zip), track_bytes(300));
    ASSERT_TRUE(zip.open_file(u"r\u00e9sum\u00e9.txt"));
    EXPECT_EQ(read_entry(zip), "utf-8 name");

    ASSERT_TRUE(zip.open_file(u"today/track.0"));
    EXPECT_EQ(zip.skip(1000), 1000);
    EXPECT_EQ(zip.position(), 1000);
    // An entry is read forward only: seeking back to 0 is refused and the position stays at 1000,
    // so the next byte read is byte 1000.
    EXPECT_FALSE(zip.set_position(0));
    char byte = 0;
    EXPECT_EQ(zip.read(&byte, 1), 1);
    EXPECT_EQ(byte, track_bytes(1001)[1000]);
    // skip stops at the entry's end: after 1001 bytes, 70000 - 1001 = 68999 remain, so a request
    // for 100000 returns 68999 and the next read gives 0.
    EXPECT_EQ(zip.skip(100000), 70000 - 1001);
    EXPECT_EQ(zip.read(&byte, 1), 0);
    EXPECT_FALSE(zip.failed());
}

TEST(ZipReading, WithoutAnOpenEntryNothingIsRead)
{
    ZipReader zip(zip_fixture("deflated.zip"));
    char byte = 0;
    // With no entry open, read, size and position all return 0.
    EXPECT_EQ(zip.read(&byte, 1), 0);
    EXPECT_EQ(zip.size(), 0);
    EXPECT_EQ(zip.position(), 0);
    EXPECT_FALSE(zip.open_file(u"missing"));
    // A failed open leaves the reader without an entry, so the following read still returns 0.
    EXPECT_FALSE(zip.open_file(u""));
    EXPECT_EQ(zip.read(&byte, 1), 0);
    EXPECT_FALSE(zip.failed()) << "a missing entry is not damage";
}

TEST(ZipReading, DamagedArchivesAreReportedAndExtractNothing)
{
    // Each fixture damages today/track.0 in one way, paired with the first error the reader must
    // record; a size set too short is caught by the CRC check rather than by a size check.
    const struct {
        const char* file;
        const char16_t* error;
    } cases[] = {
        {"bad_crc.zip", u"ZipReader - CRC error in 'today/track.0'"},
        {"short_size.zip", u"ZipReader - CRC error in 'today/track.0'"},
        {"long_size.zip", u"ZipReader - entry 'today/track.0' is cut short"},
        {"huge_size.zip", u"ZipReader - entry 'today/track.0' is too large"},
        {"big_compressed.zip",
         u"ZipReader - entry 'today/track.0' claims more data than the archive holds"},
        {"bad_offset.zip", u"ZipReader - can't open entry 'today/track.0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test_support::ScratchFolder folder;
        ZipReader zip(zip_fixture(c.file));
        ASSERT_TRUE(zip.is_open());
        // extract must refuse and leave the target folder empty, so no partly written file
        // remains.
        EXPECT_FALSE(zip.extract(u"today/track.0", folder.wide()));
        EXPECT_TRUE(names_in(folder.path()).empty());
        ASSERT_TRUE(zip.failed());
        EXPECT_EQ(zip.errors()[0], c.error);
        EXPECT_FALSE(zip.open_file(u"today/track.0")) << "a damaged archive stays failed";
    }
}

TEST(ZipReading, ReadingDamagedDataEndsNegative)
{
    ZipReader zip(zip_fixture("bad_crc.zip"));
    ASSERT_TRUE(zip.open_file(u"today/track.0"));
    std::string buffer(10000, '\0');
    // Damage shows as a negative read result; after it the next read returns 0 and size is 0, so
    // the entry is no longer open.
    EXPECT_LT(zip.read(buffer.data(), 10000), 0);
    EXPECT_EQ(zip.read(buffer.data(), 10000), 0);
    EXPECT_EQ(zip.size(), 0);
}

TEST(ZipReading, ACutArchiveCannotBeOpened)
{
    // A truncated archive fails in the constructor, names the full fixture path in its error and
    // lists no entries.
    ZipReader zip(zip_fixture("truncated.zip"));
    EXPECT_FALSE(zip.is_open());
    ASSERT_TRUE(zip.failed());
    EXPECT_EQ(zip.errors()[0],
              u"ZipReader - can't open archive '" + zip_fixture("truncated.zip") + u"'");
    EXPECT_TRUE(zip.get_file_names().empty());
    EXPECT_FALSE(zip.open_file(u"today/track.0"));
    // A file that does not exist also leaves the reader closed.
    ZipReader missing(zip_fixture("missing.zip"));
    EXPECT_FALSE(missing.is_open());
}

// ---- Extraction -------------------------------------------------------------------------------

TEST(ZipExtraction, NamesNeverReachOutsideTheFolder)
{
    // zip_extract_name keeps only the last part of a name, splitting at either slash, and returns
    // empty when that part is empty, . or .., which extract then refuses.
    const struct {
        const char16_t* entry;
        const char16_t* file;
    } names[] = {{u"../x", u"x"},
                 {u"/abs", u"abs"},
                 {u"a\\..\\..\\b", u"b"},
                 {u"..", u""},
                 {u"dir/..", u""},
                 {u"dir/.", u""},
                 {u"dir/", u""},
                 {u"", u""},
                 {u"ok.txt", u"ok.txt"},
                 {u"c:\\x\\..", u""},
                 {u"today/track.0", u"track.0"}};
    for (const auto& n : names) {
        // The entry name is printed as UTF-8 so a failure shows which case broke.
        EXPECT_EQ(zip_extract_name(n.entry), n.file) << platform::utf16_to_utf8(n.entry);
    }

    test_support::ScratchFolder folder;
    std::filesystem::create_directories(folder.file("import/dest"));
    ZipReader zip(zip_fixture("traversal.zip"));
    for (const std::u16string& name : zip.get_file_names()) {
        // Each entry of the traversal fixture is extracted to import/dest; success must match
        // whether its name has a usable last part, and refusing such names does not mark the
        // reader failed.
        bool extracted = zip.extract(name, folder.wide("import/dest"));
        EXPECT_EQ(extracted, !zip_extract_name(name).empty());
    }
    EXPECT_FALSE(zip.failed());
    // Nothing may appear beside import or beside dest, so no name climbed out of the target or
    // reached an absolute path.
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"import"}));
    EXPECT_EQ(names_in(folder.file("import")), (std::set<std::string>{"dest"}));
    EXPECT_EQ(names_in(folder.file("import/dest")),
              (std::set<std::string>{"x", "abs", "b", "ok.txt"}));
    EXPECT_EQ(folder.read("import/dest/b"), "b");
}

TEST(ZipExtraction, AnExtractedFileReplacesTheOldOne)
{
    test_support::ScratchFolder folder;
    folder.write("track.0", "an earlier import");
    ZipReader zip(zip_fixture("deflated.zip"));
    // Extraction overwrites a file of the same name and leaves no other file, such as a temporary,
    // in the folder.
    ASSERT_TRUE(zip.extract(u"today/track.0", folder.wide()));
    EXPECT_EQ(folder.read("track.0"), track_bytes(70000));
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"track.0"}));
    // A missing entry and a missing target folder are both refused without marking the reader
    // failed.
    EXPECT_FALSE(zip.extract(u"today/missing", folder.wide()));
    EXPECT_FALSE(zip.extract(u"Doc.kml", folder.wide("no/such/folder")));
    EXPECT_FALSE(zip.failed());
}

} // namespace
