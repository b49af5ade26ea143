/*
 * Checks os::File, which opens a %app_path% path in one of several modes and serves it through the
 * fundo reader and writer interfaces with one shared error list. A failed open records a single
 * error naming the path as passed. From then on every call returns zero or false and leaves the
 * disk alone. Further tests cover each open mode, reads, writes, positions, truncation, large
 * transfers, files larger than 32 bits can count, whole-file saves and links. The fixture points
 * %app_path% at a scratch folder for each test.
 */
#include "base/os/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/os/file_replace.h"
#include "platform/files/special_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

// Files of these tests live in a temporary folder that stands in for the program's folder.
class FileTest : public ::testing::Test {
protected:
    FileTest() { platform::set_app_path_for_tests(folder_.wide()); }
    ~FileTest() override { platform::set_app_path_for_tests(u""); }

    // Makes one read of up to 4096 bytes from the current position and cuts the string to the
    // count returned.
    static std::string read_all(os::File& file)
    {
        std::string bytes(4096, '\0');
        bytes.resize(static_cast<std::size_t>(file.read(bytes.data(), 4096)));
        return bytes;
    }

    test_support::ScratchFolder folder_;
};

TEST_F(FileTest, FailedOpenRecordsThePathAsPassedAndFailsEverything)
{
    os::File file(u"%app_path%/missing.bin", os::File::open_read);
    ASSERT_TRUE(file.failed());
    EXPECT_EQ(file.errors(),
              std::vector<std::u16string>{u"can't open file '%app_path%/missing.bin'"});

    // Even once the file exists, the failed object does not touch it.
    folder_.write("missing.bin", "data");
    char buffer[4];
    // After a failed open, every call gives 0 or false and adds no second error, and the file
    // written in the meantime stays untouched.
    EXPECT_EQ(file.read(buffer, 4), 0);
    EXPECT_EQ(file.write("x", 1), 0);
    EXPECT_EQ(file.skip(1), 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_FALSE(file.set_position(1));
    EXPECT_EQ(file.position(), 0);
    EXPECT_FALSE(file.truncate(0));
    EXPECT_FALSE(file.flush());
    EXPECT_EQ(file.errors().size(), 1u);
    EXPECT_EQ(folder_.read("missing.bin"), "data");
}

TEST_F(FileTest, OpenFailures)
{
    std::filesystem::create_directory(folder_.path() / "folder");
    struct Case {
        std::u16string path;
        int mode;
    };
    // Opening a folder for reading or for creation fails, and so does every mode that would put
    // the file in a missing folder. Each case records exactly one error naming the path as passed.
    const Case cases[] = {
        {u"%app_path%/folder", os::File::open_read},
        {u"%app_path%/folder", os::File::open_create},
        {u"%app_path%/no/such/folder/x", os::File::open_create},
        {u"%app_path%/no/such/folder/x", os::File::open_append},
        {u"%app_path%/no/such/folder/x", os::File::open_read_write},
    };
    for (const Case& c : cases) {
        os::File file(c.path, c.mode);
        EXPECT_EQ(file.errors(), std::vector<std::u16string>{u"can't open file '" + c.path + u"'"});
    }
}

TEST_F(FileTest, CreateEmptiesAnExistingFile)
{
    folder_.write("f.txt", "old content");
    {
        // Backslash separators are accepted, and open_create empties the existing file, so only
        // the new bytes remain.
        os::File file(u"%app_path%\\f.txt", os::File::open_create);
        ASSERT_FALSE(file.failed());
        EXPECT_EQ(file.size(), 0);
        EXPECT_EQ(file.write("new", 3), 3);
    }
    EXPECT_EQ(folder_.read("f.txt"), "new");
}

TEST_F(FileTest, AppendCreatesAMissingFileAndStartsAtTheEnd)
{
    {
        os::File file(u"%app_path%/log.txt", os::File::open_append);
        ASSERT_FALSE(file.failed());
        EXPECT_EQ(file.position(), 0);
        EXPECT_EQ(file.write("12345", 5), 5);
    }
    {
        os::File file(u"%app_path%/log.txt", os::File::open_append);
        // A second append opens at the end, after the five bytes already written.
        EXPECT_EQ(file.position(), 5);
        EXPECT_EQ(file.write("67", 2), 2);
        // Reading is not allowed in this mode, but it does not fail the stream.
        char byte;
        EXPECT_EQ(file.read(&byte, 1), 0);
        EXPECT_FALSE(file.failed());
    }
    EXPECT_EQ(folder_.read("log.txt"), "1234567");
}

TEST_F(FileTest, ReadWriteModesCreateAndReadBack)
{
    char16_t name = u'a';
    // The mode values 7 and -1 behave like open_read_write here: each creates its file and allows
    // writes and reads at any position.
    for (int mode : {os::File::open_read_write, 7, -1}) {
        const std::u16string path = u"%app_path%/rw" + std::u16string(1, name++) + u".bin";
        os::File file(path, mode);
        ASSERT_FALSE(file.failed()) << mode;
        EXPECT_EQ(file.write("abcdef", 6), 6);
        EXPECT_TRUE(file.set_position(2));
        // After six bytes are written, moving to 2 and reading gives the last four. Overwriting
        // position 1 then changes only that byte.
        EXPECT_EQ(read_all(file), "cdef");
        EXPECT_TRUE(file.set_position(1));
        EXPECT_EQ(file.write("X", 1), 1);
        EXPECT_TRUE(file.set_position(0));
        EXPECT_EQ(read_all(file), "aXcdef");
    }
}

TEST_F(FileTest, ReadGivesWhatIsLeftAndZeroAtTheEnd)
{
    folder_.write("ten.bin", "0123456789");
    os::File file(u"%app_path%/ten.bin", os::File::open_read);
    char buffer[100];
    // A count of zero or less reads nothing. A read past the end returns what is left and then 0,
    // and none of this fails the file.
    EXPECT_EQ(file.read(buffer, 0), 0);
    EXPECT_EQ(file.read(buffer, -5), 0);
    EXPECT_EQ(file.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.read(buffer, 100), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.read(buffer, 100), 0);
    EXPECT_FALSE(file.failed());
    // Writing a file opened for reading moves nothing and records nothing.
    EXPECT_EQ(file.write("x", 1), 0);
    EXPECT_FALSE(file.failed());
}

TEST_F(FileTest, PositionsSkipsAndTruncation)
{
    folder_.write("p.bin", "0123456789");
    os::File file(u"%app_path%/p.bin", os::File::open_read_write);
    EXPECT_EQ(file.size(), 10);
    // skip returns the distance it actually moved, and the position follows it.
    EXPECT_EQ(file.skip(3), 3);
    EXPECT_EQ(file.position(), 3);
    EXPECT_EQ(file.skip(-2), -2);
    EXPECT_EQ(file.position(), 1);
    EXPECT_EQ(file.skip(-100), 0); // before the start: the move fails
    EXPECT_EQ(file.position(), 1);
    EXPECT_EQ(file.skip(20), 20); // past the end is allowed, as for the device
    EXPECT_EQ(file.position(), 21);
    EXPECT_FALSE(file.set_position(-1));
    // Truncating to 4 while the position is 21 pulls the position back to the new end.
    EXPECT_TRUE(file.truncate(4));
    EXPECT_EQ(file.size(), 4);
    EXPECT_EQ(file.position(), 4);
    EXPECT_TRUE(file.flush());
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(folder_.read("p.bin"), "0123");
}

TEST_F(FileTest, LargeTransfersArriveWhole)
{
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    {
        os::File file(u"%app_path%/big.bin", os::File::open_create);
        // A single call moves all 3 MiB and 17 bytes, both when writing and when reading.
        EXPECT_EQ(file.write(data.data(), static_cast<std::int32_t>(data.size())),
                  static_cast<std::int32_t>(data.size()));
    }
    os::File file(u"%app_path%/big.bin", os::File::open_read);
    std::string back(data.size(), '\0');
    EXPECT_EQ(file.read(back.data(), static_cast<std::int32_t>(back.size())),
              static_cast<std::int32_t>(back.size()));
    EXPECT_TRUE(back == data);
}

// A file past the streams' 32-bit sizes cannot be told from a smaller one, so its size or
// position fails the object instead of reading as 0: nothing is then written over its start.
TEST_F(FileTest, ASizeOrPositionBeyond32BitsFailsTheFile)
{
    constexpr std::uintmax_t three_gib = std::uintmax_t{3} << 30;
    folder_.write("big.bin", "HEAD");
    // The file is padded to 3 GiB after its first four bytes, more than an int32 can count.
    std::filesystem::resize_file(folder_.file("big.bin"), three_gib);
    {
        os::File file(u"%app_path%/big.bin", os::File::open_read_write);
        ASSERT_FALSE(file.failed());
        // size() returns 0 and fails the file, so the write that follows is refused.
        EXPECT_EQ(file.size(), 0);
        EXPECT_TRUE(file.failed());
        EXPECT_EQ(file.write("XXXX", 4), 0);
    }
    {
        os::File file(u"%app_path%/big.bin", os::File::open_append);
        ASSERT_FALSE(file.failed());
        // In append mode position() returns 0 here but also fails the file, so TAIL is never
        // written at the start.
        EXPECT_EQ(file.position(), 0);
        EXPECT_TRUE(file.failed());
        EXPECT_EQ(file.write("TAIL", 4), 0);
    }
    // After both attempts the size and the first four bytes are unchanged.
    EXPECT_EQ(std::filesystem::file_size(folder_.file("big.bin")), three_gib);
    os::File file(u"%app_path%/big.bin", os::File::open_read);
    char head[4] = {};
    EXPECT_EQ(file.read(head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "HEAD");
}

// A whole-file save never writes through a link: one left under its temporary name fails the
// save, one at the target is replaced by the new file; neither link's target changes.
TEST_F(FileTest, AWholeFileSaveNeverWritesThroughALink)
{
    folder_.write("outside", "kept");
    std::filesystem::create_symlink(folder_.file("outside"), folder_.file("a.xml.tmp"));
    // A link at the temporary name a.xml.tmp fails the save, and no a.xml appears.
    EXPECT_FALSE(os::write_file_replacing(u"%app_path%/a.xml", "new", 3));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("a.xml")));

    std::filesystem::create_symlink(folder_.file("outside"), folder_.file("b.xml"));
    // A link at the target itself is replaced by a regular file with the new bytes, and the file
    // it pointed to keeps its content.
    EXPECT_TRUE(os::write_file_replacing(u"%app_path%/b.xml", "new", 3));
    EXPECT_FALSE(std::filesystem::is_symlink(folder_.file("b.xml")));
    EXPECT_EQ(folder_.read("b.xml"), "new");
    EXPECT_EQ(folder_.read("outside"), "kept");

    std::filesystem::create_symlink(folder_.file("outside"), folder_.file("c"));
    // With Links::refuse, opening through a link fails, and the failed object writes nothing.
    os::File through_link(u"%app_path%/c", os::File::open_read_write, os::File::Links::refuse);
    EXPECT_TRUE(through_link.failed());
    EXPECT_EQ(through_link.write("x", 1), 0);
    EXPECT_EQ(folder_.read("outside"), "kept");
}

TEST_F(FileTest, UsableThroughTheStreamInterfaces)
{
    os::File file(u"%app_path%/s.bin", os::File::open_read_write);
    // One object serves as both writer and reader, with one position and one error list.
    fundo::ResourceWriter& writer = file;
    fundo::ResourceReader& reader = file;
    EXPECT_EQ(writer.write("hello", 5), 5);
    EXPECT_EQ(writer.size(), 5);
    EXPECT_TRUE(reader.set_position(1));
    char buffer[4];
    EXPECT_EQ(reader.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    // An error recorded through the writer side fails the whole file.
    writer.add_error(u"disk gone");
    EXPECT_TRUE(file.failed());
    EXPECT_TRUE(writer.failed());
    // Once the file has failed, its position reads 0 from either side, and the reader lists the
    // error that was added through the writer.
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(reader.errors(), std::vector<std::u16string>{u"disk gone"});
}

} // namespace
