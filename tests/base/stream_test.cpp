/*
 * Tests the fundo stream layer. It covers the error list of readers and writers,
 * Stream::read_integer and write_integer for one to four little-endian octets, and read_text's
 * choice between eight-bit and UTF-16 text. It also covers the memory streams and SharedBuffer's
 * sharing of one block. Once an error is recorded, a stream refuses further work without adding
 * errors of its own. Three helper streams are defined here: MemoryFile keeps one error list for
 * both sides, CountingStream has only read, and ShortReader claims more size than it holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/fundo/memory_reader.h"
#include "base/fundo/memory_writer.h"
#include "base/fundo/read_text.h"
#include "base/fundo/resource_reader_writer_base.h"
#include "base/fundo/shared_buffer.h"
#include "base/fundo/stream_integer.h"
#include "platform/files/special_folders.h"
#include "tests/support/isolated_registry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Wraps a byte vector in a reader for the table-driven cases.
fundo::MemoryReader reader_of(const Bytes& bytes)
{
    return fundo::MemoryReader(bytes);
}

// ---- Error state ----------------------------------------------------------------------------

TEST(ErrorState, ListKeepsOrderAndStaysFailed)
{
    fundo::MemoryReader reader(Bytes{1, 2, 3, 4});
    EXPECT_FALSE(reader.failed());
    reader.add_error(u"first");
    reader.add_error(u"second");
    EXPECT_TRUE(reader.failed());
    ASSERT_EQ(reader.errors().size(), 2u);
    EXPECT_EQ(reader.errors()[0], u"first");
    EXPECT_EQ(reader.errors()[1], u"second");

    std::uint8_t buffer[4] = {};
    // A failed reader reads, skips and reports size and position as zero, and set_position fails.
    // None of this adds errors: the list still has two entries.
    EXPECT_EQ(reader.read(buffer, 4), 0);
    EXPECT_EQ(reader.skip(1), 0);
    EXPECT_EQ(reader.size(), 0);
    EXPECT_FALSE(reader.set_position(0));
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(reader.errors().size(), 2u);
}

TEST(ErrorState, AfterAFailedReadNothingMoreIsRead)
{
    fundo::MemoryReader reader(Bytes{0x11, 0x22});
    // Asking four octets of a two-byte stream returns 0 and records one error.
    EXPECT_EQ(Stream::read_integer(reader, 4), 0);
    ASSERT_EQ(reader.errors().size(), 1u);
    EXPECT_EQ(reader.errors()[0], u"Stream::read_integer - can't read some octets");
    std::uint8_t byte = 0;
    // The failed reader returns nothing and adds no error, but read_integer still records its own
    // short-read message.
    EXPECT_EQ(reader.read(&byte, 1), 0);
    EXPECT_EQ(reader.errors().size(), 1u);
    EXPECT_EQ(Stream::read_integer(reader, 1), 0);
    EXPECT_EQ(reader.errors().size(), 2u) << "read_integer records its own short read";
}

TEST(ErrorState, ReaderDataAfterFailureIsNotReturned)
{
    fundo::MemoryReader reader(Bytes{7, 8, 9});
    reader.add_error(u"broken");
    std::uint8_t byte = 0;
    EXPECT_EQ(reader.read(&byte, 1), 0);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(reader.errors().size(), 1u);
}

// A read-write object over one byte vector; both sides' errors must land in one list.
class MemoryFile : public fundo::ResourceReaderWriterBase {
public:
    // Reads up to the bytes left after position_. Once the shared error list is non-empty, it
    // returns 0 without touching the buffer.
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        if (failed())
            return 0;
        std::int32_t n = std::min<std::int32_t>(count, size() - position_);
        std::copy_n(bytes_.begin() + position_, n, static_cast<std::uint8_t*>(buffer));
        position_ += n;
        return n;
    }
    // Appends at the end whatever the position, so writing never changes bytes already read.
    std::int32_t write(const void* bytes, std::int32_t count) override
    {
        if (failed())
            return 0;
        auto first = static_cast<const std::uint8_t*>(bytes);
        bytes_.insert(bytes_.end(), first, first + count);
        return count;
    }
    std::int32_t size() override { return failed() ? 0 : static_cast<std::int32_t>(bytes_.size()); }
    bool set_position(std::int32_t offset) override
    {
        if (failed())
            return false;
        // Takes the offset without a bound check.
        position_ = offset;
        return true;
    }
    std::int32_t position() override { return failed() ? 0 : position_; }

private:
    Bytes bytes_;
    std::int32_t position_ = 0;
};

// Errors added through either base land in one list. After the writer's error, the reader fails
// too, and size and write return 0.
TEST(ErrorState, ReadWriteObjectKeepsOneList)
{
    MemoryFile file;
    fundo::StreamWriter& writer = file;
    fundo::StreamReader& reader = file;
    EXPECT_TRUE(Stream::write_integer(writer, 0x0102, 2));
    EXPECT_EQ(Stream::read_integer(reader, 2), 0x0102);

    writer.add_error(u"from the writer side");
    EXPECT_TRUE(file.failed());
    EXPECT_TRUE(reader.failed());
    ASSERT_EQ(file.errors().size(), 1u);
    EXPECT_EQ(file.errors()[0], u"from the writer side");
    // The writer side names the same list, so code holding only the writer sees the failure.
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(static_cast<fundo::ResourceWriter&>(file).errors(), file.errors());
    // error_base() is the reader's own ErrorBase subobject, so both sides share it.
    EXPECT_EQ(&file.error_base(), static_cast<fundo::ErrorBase*>(&reader));
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(writer.write("x", 1), 0);

    reader.add_error(u"from the reader side");
    EXPECT_EQ(file.errors().size(), 2u);
}

// ---- Stream integers ------------------------------------------------------------------------

TEST(StreamInteger, ReadSignExtends)
{
    struct Case {
        Bytes octets;
        int n;
        std::int32_t value;
    };
    // Octets are little-endian, and the top bit of the last one is the sign: FE FF is 0xFFFE,
    // which as 16 bits is -2. Zero octets read as 0 and do not move the position.
    const Case cases[] = {
        {{0xFE, 0xFF}, 2, -2},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, -1},
        {{0x7F}, 1, 127},
        {{0x80}, 1, -128},
        {{0xFF, 0x7F}, 2, 32767},
        {{0x00, 0x00, 0x80}, 3, -8388608},
        {{0x78, 0x56, 0x34}, 3, 0x345678},
        {{0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
        {{0x00, 0x00, 0x00, 0x80}, 4, INT32_MIN},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        fundo::MemoryReader reader = reader_of(c.octets);
        EXPECT_EQ(Stream::read_integer(reader, c.n), c.value) << c.n;
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(reader.position(), c.n);
    }
}

TEST(StreamInteger, ReadFailures)
{
    // Five octets are refused outright even though five bytes exist; a negative count is an error
    // too.
    fundo::MemoryReader too_much(Bytes{1, 2, 3, 4, 5});
    EXPECT_EQ(Stream::read_integer(too_much, 5), 0);
    ASSERT_EQ(too_much.errors().size(), 1u);
    EXPECT_EQ(too_much.errors()[0], u"Stream::read_integer - asked too much");

    fundo::MemoryReader negative(Bytes{1});
    EXPECT_EQ(Stream::read_integer(negative, -1), 0);
    EXPECT_EQ(negative.errors().size(), 1u);

    fundo::MemoryReader short_read(Bytes{1, 2});
    EXPECT_EQ(Stream::read_integer(short_read, 3), 0);
    ASSERT_EQ(short_read.errors().size(), 1u);
    EXPECT_EQ(short_read.errors()[0], u"Stream::read_integer - can't read some octets");
}

TEST(StreamInteger, WriteLowOctetsLittleEndian)
{
    struct Case {
        std::int32_t value;
        int n;
        Bytes octets;
    };
    // Only the low n octets are written: 300 is 0x12C, so one octet stores 0x2C.
    const Case cases[] = {
        {305419896, 3, {0x78, 0x56, 0x34}},
        {305419896, 4, {0x78, 0x56, 0x34, 0x12}},
        {-2, 2, {0xFE, 0xFF}},
        {-1, 1, {0xFF}},
        {300, 1, {0x2C}},
        {5, 0, {}},
    };
    for (const Case& c : cases) {
        fundo::MemoryWriter writer;
        EXPECT_TRUE(Stream::write_integer(writer, c.value, c.n));
        EXPECT_EQ(writer.bytes(), c.octets) << c.value << " in " << c.n;
        fundo::MemoryReader back(writer.bytes());
        // Reading back sign-extends the low n octets. For 300 in one octet, shifting left then
        // right by 24 gives 0x2C = 44. With four octets the value comes back whole.
        std::int32_t expected =
            c.n == 0 ? 0 : (c.n == 4 ? c.value : c.value << (32 - 8 * c.n) >> (32 - 8 * c.n));
        EXPECT_EQ(Stream::read_integer(back, c.n), expected);
    }
}

TEST(StreamInteger, ShortWriteIsRecorded)
{
    // A writer limited to three bytes takes the first two-byte write. The second write fits only
    // one byte, so write_integer returns false and records the error.
    fundo::MemoryWriter writer(3);
    EXPECT_TRUE(Stream::write_integer(writer, 1, 2));
    EXPECT_FALSE(Stream::write_integer(writer, 1, 2));
    ASSERT_EQ(writer.errors().size(), 1u);
    EXPECT_EQ(writer.errors()[0], u"Stream::write_integer - can't write some octets");
}

TEST(StreamIntegerDeathTest, MoreThanFourOctetsIsFatal)
{
    // In the threadsafe style, gtest runs the death test in a fresh run of the test program rather
    // than in a plain fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fatal report goes to the log of a program folder of the test's own.
    const test_support::IsolatedRegistry registry;
    platform::set_app_path_for_tests(registry.folder().wide());
    fundo::MemoryWriter writer;
    // Passes only for a normal exit with a non-zero status, not for death by a signal.
    auto failed_exit = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(Stream::write_integer(writer, 1, 5), failed_exit,
                "OctetStreamOut::write - octets > 4");
    platform::set_app_path_for_tests(u"");
}

// ---- Whole texts ----------------------------------------------------------------------------

TEST(ReadText, DecidesTheEncoding)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t maximum;
        bool wide_result;
        std::string narrow;
        std::u16string wide;
    };
    // The result is UTF-16 only when the bytes read, capped at maximum, have even length and start
    // with FF FE; the mark is dropped from the wide text. Otherwise every byte, mark included,
    // goes to the narrow text. Maximum 5 leaves an odd count and five raw bytes, while maximum 4
    // gives just "A".
    const Case cases[] = {
        {"utf16 with mark", {0xFF, 0xFE, 0x41, 0x00}, 100, true, "", u"A"},
        {"odd length", {0x41, 0x42, 0x43}, 100, false, "ABC", u""},
        {"mark alone", {0xFF, 0xFE}, 100, true, "", u""},
        {"odd with mark",
         {0xFF, 0xFE, 0x41},
         100,
         false,
         "\xFF\xFE"
         "A",
         u""},
        {"even without mark", {0x41, 0x00, 0x42, 0x00}, 100, false, std::string("A\0B\0", 4), u""},
        {"one byte", {0x41}, 100, false, "A", u""},
        {"empty", {}, 100, false, "", u""},
        {"capped to odd",
         {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00},
         5,
         false,
         "\xFF\xFE"
         "A\0B",
         u""},
        {"capped to even", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, 4, true, "", u"A"},
        {"high units",
         {0xFF, 0xFE, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE},
         100,
         true,
         "",
         u"\u20AC\U0001F600"},
    };
    for (const Case& c : cases) {
        fundo::MemoryReader reader = reader_of(c.bytes);
        std::string narrow;
        std::u16string wide;
        EXPECT_EQ(fundo::read_text(reader, narrow, wide, c.maximum), c.wide_result) << c.name;
        std::string expected_narrow = c.narrow;
        // A std::string built from a const char* literal stops at the embedded NUL, so the
        // five-byte expectation is rebuilt with an explicit length.
        if (std::string(c.name) == "capped to odd")
            expected_narrow = std::string("\xFF\xFE"
                                          "A\0B",
                                          5);
        EXPECT_EQ(narrow, expected_narrow) << c.name;
        EXPECT_EQ(wide, c.wide) << c.name;
        EXPECT_FALSE(reader.failed()) << c.name;
    }
}

TEST(ReadText, ReadsFromThePosition)
{
    fundo::MemoryReader reader(Bytes{'x', 'y', 0xFF, 0xFE, 'k', 0});
    // read_text starts at the current position. From offset 2 the mark and "k" remain, and the
    // reader ends at 6.
    ASSERT_TRUE(reader.set_position(2));
    EXPECT_EQ(fundo::read_text_wide(reader, 1000), u"k");
    EXPECT_EQ(reader.position(), 6);
}

TEST(ReadText, WideFormConvertsEightBitText)
{
    fundo::MemoryReader ansi(Bytes{'A', 0x80, 0xE9});
    // Eight-bit bytes are converted as the expected values show. A byte with no mapping, 0x81
    // here, empties the whole result. A failed reader gives empty text and adds no error.
    EXPECT_EQ(fundo::read_text_wide(ansi, 100), u"A\u20AC\u00E9");
    fundo::MemoryReader undefined(Bytes{'A', 0x81, 'B'});
    EXPECT_EQ(fundo::read_text_wide(undefined, 100), u"");
    fundo::MemoryReader failed(Bytes{0xFF, 0xFE, 'A', 0});
    failed.add_error(u"gone");
    EXPECT_EQ(fundo::read_text_wide(failed, 100), u"");
    EXPECT_EQ(failed.errors().size(), 1u);
}

// A reader that claims more than it delivers, like a file truncated while it is read.
class ShortReader : public fundo::MemoryReader {
public:
    using MemoryReader::MemoryReader;
    // Reports ten bytes more than it holds, so read_text's read comes up short.
    std::int32_t size() override { return MemoryReader::size() + 10; }
};

TEST(ReadText, ShortReadLeavesOutputEmpty)
{
    ShortReader wide_short(Bytes{0xFF, 0xFE, 'A', 0});
    std::string narrow = "keep";
    std::u16string wide = u"keep";
    // On a short read, read_text returns false, leaves both outputs unchanged and does not mark
    // the reader failed.
    EXPECT_FALSE(fundo::read_text(wide_short, narrow, wide, 1000));
    EXPECT_EQ(narrow, "keep");
    EXPECT_EQ(wide, u"keep");
    EXPECT_FALSE(wide_short.failed());

    ShortReader odd_short(Bytes{'A'});
    EXPECT_FALSE(fundo::read_text(odd_short, narrow, wide, 1000));
    EXPECT_EQ(narrow, "keep");
}

// ---- Memory streams -------------------------------------------------------------------------

TEST(MemoryStreams, ReaderAndWriter)
{
    fundo::MemoryReader reader(Bytes{1, 2, 3, 4, 5});
    // Reading at the end returns 0 and is no error. Setting the position past the size (6 of 5)
    // fails the reader.
    EXPECT_EQ(reader.skip(2), 2);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(reader.read(buffer, 8), 3);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(reader.read(buffer, 8), 0);
    EXPECT_FALSE(reader.failed());
    EXPECT_FALSE(reader.set_position(6));
    EXPECT_TRUE(reader.failed());

    fundo::MemoryWriter writer;
    EXPECT_EQ(writer.write("abcd", 4), 4);
    EXPECT_TRUE(writer.set_position(1));
    // After set_position(1) the write overwrites in place, so the size stays 4.
    EXPECT_EQ(writer.write("XY", 2), 2);
    EXPECT_EQ(writer.position(), 3);
    EXPECT_EQ(writer.size(), 4);
    EXPECT_EQ(writer.bytes(), (Bytes{'a', 'X', 'Y', 'd'}));
}

// A stream that has only read: skip falls back to reading and discarding.
class CountingStream : public fundo::StreamReader {
public:
    explicit CountingStream(std::int32_t left) : left_(left) {}
    std::int32_t read(void*, std::int32_t count) override
    {
        // Counts down up to left_ bytes and never touches the buffer.
        std::int32_t n = std::min(count, left_);
        left_ -= n;
        return n;
    }

private:
    std::int32_t left_;
};

TEST(MemoryStreams, DefaultSkipReads)
{
    CountingStream stream(10000);
    // The default skip reads and discards, so it stops where read runs out: 9000, then the
    // remaining 1000, then 0.
    EXPECT_EQ(stream.skip(9000), 9000);
    EXPECT_EQ(stream.skip(9000), 1000);
    EXPECT_EQ(stream.skip(5), 0);
}

// ---- Shared buffer --------------------------------------------------------------------------

TEST(SharedBuffer, NewBuffers)
{
    fundo::SharedBuffer empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(empty.is_shared());
    EXPECT_EQ(fundo::SharedBuffer::with_size(16).length(), 16);
    // A negative size gives an empty buffer.
    EXPECT_EQ(fundo::SharedBuffer::with_size(-3).length(), 0);
    fundo::SharedBuffer data = fundo::SharedBuffer::with_data(3, "abc");
    ASSERT_EQ(data.length(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.bytes()), 3), "abc");
}

TEST(SharedBuffer, WritingNeverChangesAnotherBuffer)
{
    // assign shares first's block, and bytes() reads it without copying. data() gives write access
    // and first copies a shared block, so the writer gets its own block and the other buffer keeps
    // its bytes.
    fundo::SharedBuffer first = fundo::SharedBuffer::with_data(4, "wxyz");
    const std::uint8_t* original = first.bytes();
    {
        fundo::SharedBuffer second;
        second.assign(first);
        EXPECT_TRUE(first.is_shared());
        EXPECT_EQ(second.bytes(), original);
        second.data()[0] = 'W';
        EXPECT_EQ(first.bytes()[0], 'w');
        EXPECT_EQ(second.bytes()[0], 'W');
        EXPECT_NE(second.bytes(), original);
        EXPECT_FALSE(first.is_shared());

        // Copy construction shares the block as well.
        fundo::SharedBuffer third = first;
        EXPECT_TRUE(first.is_shared());
    }
    // The sharers are gone: data no longer copies.
    EXPECT_FALSE(first.is_shared());
    // With no sharers left, data() returns the original block instead of copying it.
    EXPECT_EQ(first.data(), original);
    EXPECT_EQ(first.length(), 4);
}

TEST(SharedBuffer, AssignmentToItselfAndChains)
{
    fundo::SharedBuffer buffer = fundo::SharedBuffer::with_data(2, "ok");
    // Assigning a buffer to itself does not leave it marked as shared.
    buffer.assign(buffer);
    EXPECT_FALSE(buffer.is_shared());
    EXPECT_EQ(buffer.bytes()[1], 'k');
    fundo::SharedBuffer& alias = buffer;
    buffer = alias;
    EXPECT_EQ(buffer.length(), 2);

    fundo::SharedBuffer a = fundo::SharedBuffer::with_data(1, "a");
    fundo::SharedBuffer b = fundo::SharedBuffer::with_data(1, "b");
    // a now shares b's block; resetting b leaves a as sole owner of the "b" bytes.
    a = b;
    EXPECT_EQ(a.bytes(), b.bytes());
    b = fundo::SharedBuffer();
    EXPECT_EQ(a.bytes()[0], 'b');
    EXPECT_FALSE(a.is_shared());
}

} // namespace
