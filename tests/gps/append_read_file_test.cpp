/*
 * Tests AppendReadFile, which pairs a file written by appending with an in-memory buffer whose
 * capacity is given at construction. Writes fill the buffer and, whenever it becomes full, its
 * contents go to the file; reads, position, skip and truncate treat file and buffer as one byte
 * sequence whose size is the two together. The tests cover the split between file and buffer,
 * reads across it, bounds on seek and truncate, writing out on destruction, files beyond 4 GiB,
 * and refused writes under a small RLIMIT_FSIZE that stay in the buffer until the file takes them.
 */
#include "gps/track/append_read_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "track_test_support.h"

namespace {

using test_support::ScratchFolder;

// Counts up from first; std::iota increments a uint8_t, so values past 255 would wrap to 0.
std::vector<std::uint8_t> bytes_from(int first, int count)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(first));
    return bytes;
}

std::string as_string(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(AppendReadFile, FullBufferGoesToTheFileAndReadsJoinFileAndBuffer)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("level"), 32);
    ASSERT_FALSE(file.failed());
    const std::vector<std::uint8_t> data = bytes_from(0, 48);

    // With capacity 32, a 32-byte write fills the buffer, which goes to the file at once, leaving
    // 0 buffered.
    EXPECT_EQ(file.write(data.data(), 32), 32);
    EXPECT_EQ(file.buffered(), 0);
    EXPECT_EQ(file.size(), 32);
    EXPECT_EQ(folder.size("level"), 32u);

    EXPECT_EQ(file.write(data.data() + 32, 16), 16);
    EXPECT_EQ(file.buffered(), 16);
    EXPECT_EQ(file.size(), 48);
    EXPECT_EQ(file.position(), 48);
    // Buffered bytes count in size but are not yet on disk.
    EXPECT_EQ(folder.size("level"), 32u);

    ASSERT_TRUE(file.set_position(0));
    std::vector<std::uint8_t> back(64, 0xEE);
    // One read returns the 32 file bytes then the 16 buffered bytes and stops at 48, leaving the
    // rest of back untouched.
    EXPECT_EQ(file.read(back.data(), 64), 48);
    back.resize(48);
    EXPECT_EQ(back, data);
}

TEST(AppendReadFile, WriteLargerThanTheRoomFillsWritesAndBuffersTheRest)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("level"), 32);
    const std::vector<std::uint8_t> head = bytes_from(100, 16);
    const std::vector<std::uint8_t> data = bytes_from(0, 40);
    ASSERT_EQ(file.write(head.data(), 16), 16);
    // 16 bytes are already buffered, so the 40-byte write fills the remaining 16 of the 32, writes
    // the full buffer out and keeps the other 24: size 16 + 40 = 56, 24 buffered, 32 on disk.
    EXPECT_EQ(file.write(data.data(), 40), 40);
    EXPECT_EQ(file.size(), 56);
    EXPECT_EQ(file.buffered(), 24);
    EXPECT_EQ(folder.read("level"), as_string(head) + as_string(bytes_from(0, 16)));

    // Position 32 is exactly the boundary, so this read comes only from the buffer.
    ASSERT_TRUE(file.set_position(32));
    std::vector<std::uint8_t> tail(24);
    EXPECT_EQ(file.read(tail.data(), 24), 24);
    EXPECT_EQ(tail, bytes_from(16, 24));
}

TEST(AppendReadFile, ReadsFromAnyPositionAcrossTheBoundary)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("level"), 16);
    const std::vector<std::uint8_t> data = bytes_from(0, 40);
    ASSERT_EQ(file.write(data.data(), 40), 40);
    ASSERT_EQ(file.buffered(), 8);
    // Capacity 16 and 40 bytes give 32 on disk and 8 buffered; every start from 0 to 40 with
    // lengths 1, 5, 8 and 40 covers reads inside the file, inside the buffer, across the boundary
    // and clipped at the end, e.g. from 30 with 40 expects 10.
    for (int from = 0; from <= 40; ++from) {
        for (int n : {1, 5, 8, 40}) {
            ASSERT_TRUE(file.set_position(from));
            std::vector<std::uint8_t> got(n);
            const int expected = std::min(n, 40 - from);
            ASSERT_EQ(file.read(got.data(), n), expected) << from << " " << n;
            got.resize(expected);
            EXPECT_EQ(got, std::vector<std::uint8_t>(data.begin() + from,
                                                     data.begin() + from + expected));
            EXPECT_EQ(file.position(), from + expected);
        }
    }
}

TEST(AppendReadFile, SeekSkipAndTruncateBounds)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("level"), 32);
    const std::vector<std::uint8_t> data = bytes_from(0, 48);
    ASSERT_EQ(file.write(data.data(), 48), 48);

    // Seeking to the end is allowed and reads nothing; past the end or before 0 is refused and the
    // position does not change.
    EXPECT_TRUE(file.set_position(48));
    std::uint8_t byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0);
    EXPECT_FALSE(file.set_position(49));
    EXPECT_FALSE(file.set_position(-1));
    EXPECT_EQ(file.position(), 48);

    ASSERT_TRUE(file.set_position(0));
    // skip is not bounded: it returns the requested count even when the position lands before 0 or
    // past the end, and a read there returns 0.
    EXPECT_EQ(file.skip(-5), -5);
    EXPECT_EQ(file.read(&byte, 1), 0); // before the start: nothing
    ASSERT_TRUE(file.set_position(0));
    EXPECT_EQ(file.skip(100), 100);
    EXPECT_EQ(file.read(&byte, 1), 0);

    // truncate accepts only lengths from 0 to the current size, so it never grows the file.
    EXPECT_TRUE(file.truncate(48));
    EXPECT_EQ(file.size(), 48);
    EXPECT_FALSE(file.truncate(49));
    EXPECT_FALSE(file.truncate(-1));
    EXPECT_EQ(file.size(), 48);
}

TEST(AppendReadFile, TruncateIntoTheBufferOrTheFile)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("level"), 32);
    const std::vector<std::uint8_t> data = bytes_from(0, 48);
    ASSERT_EQ(file.write(data.data(), 48), 48);

    ASSERT_TRUE(file.truncate(40)); // inside the buffered part
    EXPECT_EQ(file.size(), 40);
    // Truncation also moves the position to 0.
    EXPECT_EQ(file.position(), 0);
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(folder.read("level"), as_string(bytes_from(0, 40)));

    // Cutting below the 32 bytes already written shortens the file on disk at once, without a
    // flush.
    ASSERT_TRUE(file.truncate(10)); // inside the file
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(folder.read("level"), as_string(bytes_from(0, 10)));
    const std::vector<std::uint8_t> more = bytes_from(200, 4);
    // Later writes continue from the new end.
    ASSERT_EQ(file.write(more.data(), 4), 4);
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(folder.read("level"), as_string(bytes_from(0, 10)) + as_string(more));
}

TEST(AppendReadFile, ReopenSeesFlushedBytesAndDestructorFlushes)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> data = bytes_from(0, 20);
    {
        AppendReadFile file(folder.wide("level"), 64);
        ASSERT_EQ(file.write(data.data(), 20), 20);
        // 20 bytes fit in the 64-byte buffer, so nothing reaches disk until the destructor writes
        // them.
        EXPECT_EQ(folder.size("level"), 0u);
    }
    EXPECT_EQ(folder.read("level"), as_string(data));
    AppendReadFile again(folder.wide("level"), 64);
    EXPECT_EQ(again.size(), 20);
    // Reopening takes the size from the existing file and starts reading at 0, while writes still
    // go to the end.
    EXPECT_EQ(again.position(), 0);
    const std::vector<std::uint8_t> more = bytes_from(20, 5);
    ASSERT_EQ(again.write(more.data(), 5), 5);
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(folder.read("level"), as_string(bytes_from(0, 25)));
}

TEST(AppendReadFile, FailedOpenFailsEveryOperation)
{
    ScratchFolder folder;
    AppendReadFile file(folder.wide("missing/folder/level"), 32);
    EXPECT_TRUE(file.failed());
    // Opening in a missing folder records exactly one error, and every later call returns 0 or
    // false.
    ASSERT_EQ(file.errors().size(), 1u);
    const std::uint8_t byte = 1;
    EXPECT_EQ(file.write(&byte, 1), 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_FALSE(file.set_position(0));
    EXPECT_FALSE(file.flush());
    EXPECT_FALSE(file.truncate(0));
}

// A level file past 2 GiB, and past 4 GiB, is the level as it stands: what it holds reads back,
// and a write lands at its end, never over its start.
TEST(AppendReadFile, ALevelFileBeyond2GiBGrowsAtItsEnd)
{
    // Sizes of 3 GiB and 4 GiB + 7 check that no offset is cut to 32 bits; resize_file pads the
    // file with zero bytes after HEAD.
    for (const std::uintmax_t size : {std::uintmax_t{3} << 30, (std::uintmax_t{1} << 32) + 7}) {
        SCOPED_TRACE(size);
        ScratchFolder folder;
        folder.write("level", "HEAD");
        std::filesystem::resize_file(folder.file("level"), size);
        const std::vector<std::uint8_t> data = bytes_from(0, 64);
        const auto end = static_cast<std::int64_t>(size);
        {
            AppendReadFile file(folder.wide("level"), 32);
            ASSERT_FALSE(file.failed());
            EXPECT_EQ(file.size(), end);
            // 48 bytes with capacity 32 put 32 on disk after the old end and buffer 16.
            EXPECT_EQ(file.write(data.data(), 48), 48);
            EXPECT_EQ(file.position(), end + 48);
            // Reading from two bytes before the old end crosses the old data, the bytes just
            // written and the buffer.
            ASSERT_TRUE(file.set_position(end - 2));
            std::vector<std::uint8_t> back(50, 0xEE);
            EXPECT_EQ(file.read(back.data(), 50), 50);
            EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 2, back.end()), bytes_from(0, 48));
            EXPECT_EQ(file.write(data.data() + 48, 16), 16);
            // 64 bytes were written in all; truncating to end + 60 drops the last 4, which the
            // reopened file confirms.
            EXPECT_TRUE(file.truncate(end + 60));
        }
        EXPECT_EQ(folder.size("level"), size + 60);
        AppendReadFile again(folder.wide("level"), 32);
        EXPECT_EQ(again.size(), end + 60);
        std::vector<std::uint8_t> tail(60);
        ASSERT_TRUE(again.set_position(end));
        EXPECT_EQ(again.read(tail.data(), 60), 60);
        EXPECT_EQ(tail, bytes_from(0, 60));
        ASSERT_TRUE(again.set_position(0));
        char head[4] = {};
        EXPECT_EQ(again.read(head, 4), 4);
        EXPECT_EQ(std::string(head, 4), "HEAD");
    }
}

// The volume refuses writes past a size limit, like a full card: the flush fails, the bytes
// stay buffered and reach the file once there is room again.
TEST(AppendReadFile, RefusedWritesStayBufferedAndAreRetried)
{
    ScratchFolder folder;
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    AppendReadFile file(folder.wide("level"), 32);
    const std::vector<std::uint8_t> data = bytes_from(0, 96);

    rlimit small = saved;
    // A 40-byte limit lets the first 32 bytes through and then only 8 of the next full buffer,
    // leaving 24 buffered.
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EQ(file.write(data.data(), 32), 32);      // written at once
    EXPECT_EQ(file.write(data.data() + 32, 32), 32); // taken; the file accepts 8 of them
    EXPECT_EQ(file.size(), 64);
    EXPECT_EQ(file.buffered(), 24);
    EXPECT_FALSE(file.flush());
    EXPECT_FALSE(file.flush()); // retried, still refused, not failed for good
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(folder.size("level"), 40u);

    ASSERT_TRUE(file.set_position(0));
    std::vector<std::uint8_t> back(64);
    // Reads still see all 64 bytes, 40 from the file and 24 from the buffer.
    EXPECT_EQ(file.read(back.data(), 64), 64);
    EXPECT_EQ(back, bytes_from(0, 64));

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    // With the limit lifted, a flush writes the 24 remaining bytes.
    EXPECT_TRUE(file.flush());
    EXPECT_EQ(file.buffered(), 0);
    EXPECT_EQ(folder.read("level"), as_string(bytes_from(0, 64)));
    // 32 more bytes fill the empty buffer and go straight to the file.
    EXPECT_EQ(file.write(data.data() + 64, 32), 32);
    EXPECT_EQ(folder.read("level"), as_string(data));
}

TEST(AppendReadFile, FullBufferThatTheFileRefusesTakesNothingMore)
{
    ScratchFolder folder;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    AppendReadFile file(folder.wide("level"), 16);
    const std::vector<std::uint8_t> data = bytes_from(0, 48);

    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // With a zero limit the 16 bytes fill the buffer, the attempt to write them fails, and they
    // stay buffered.
    EXPECT_EQ(file.write(data.data(), 16), 16);
    EXPECT_EQ(file.buffered(), 16);
    // A full buffer that the file refuses takes nothing more, so the write returns 0 and size
    // stays 16.
    EXPECT_EQ(file.write(data.data() + 16, 16), 0);
    EXPECT_EQ(file.size(), 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    // After the limit is restored, the refused bytes are offered again with 16 more, and all 48
    // reach the file in order.
    EXPECT_EQ(file.write(data.data() + 16, 32), 32);
    EXPECT_TRUE(file.flush());
    EXPECT_EQ(folder.read("level"), as_string(data));
}

} // namespace
