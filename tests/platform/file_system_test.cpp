/*
 * Tests the platform file layer, which works on plain POSIX descriptors. The read and write loops
 * are checked against pipes, with a second thread on the far end so that transfers arrive in
 * pieces, stall or get interrupted. Open modes, symbolic-link refusal and close-on-exec are
 * checked on real files in a ScratchFolder, and so are listing, masks, status, create, remove and
 * move, volume space and folder locks. Storage cards are parsed from a mount table given as text.
 * Tests that change process-wide state restore it before they return: the SIGUSR1 handler and the
 * storage-card override.
 */
#include "platform/files/file_system.h"
#include "platform/files/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using platform::FileOpenMode;

// A pipe whose two ends are closed at the end of the test.
struct Pipe {
    // pipe() puts the read end in ends[0] and the write end in ends[1]; if it fails, both stay -1
    // and the destructor closes nothing.
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe()
    {
        // Ends already set to -1 by close_write are skipped, so no descriptor is closed twice.
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    void close_write()
    {
        ::close(ends[1]);
        // Marking the end closed keeps the destructor from closing the number again, which by then
        // may belong to another open file.
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

TEST(FileSystem, ReadCollectsPartialTransfersUntilCountOrEnd)
{
    Pipe pipe;
    // Thirteen bytes arrive in four writes with pauses between them, so the reader sees separate
    // short chunks rather than one block.
    std::thread writer([&] {
        for (const char* piece : {"abc", "de", "fghij", "klm"}) {
            ASSERT_EQ(::write(pipe.ends[1], piece, std::char_traits<char>::length(piece)),
                      static_cast<ssize_t>(std::char_traits<char>::length(piece)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Closing the write end is what lets the last read report end of stream instead of
        // blocking forever.
        pipe.close_write();
    });
    char buffer[16] = {};
    // Asking for 10 bytes forces file_read to gather "abc", "de" and "fghij" from three separate
    // writes (3 + 2 + 5 = 10) before it returns.
    EXPECT_EQ(platform::file_read(pipe.ends[0], buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    // The rest, then the end of the stream: fewer bytes than asked for.
    EXPECT_EQ(platform::file_read(pipe.ends[0], buffer, 10), 3);
    EXPECT_EQ(std::string(buffer, 3), "klm");
    // At end of stream with nothing left, the count is 0, not -1.
    EXPECT_EQ(platform::file_read(pipe.ends[0], buffer, 10), 0);
    writer.join();
}

void ignore_signal(int)
{}

TEST(FileSystem, ReadGoesOnAfterAnInterruptingSignal)
{
    // The handler does nothing; the signal exists only to break the reader out of its blocking
    // read.
    struct sigaction action {};
    action.sa_handler = ignore_signal; // no SA_RESTART: a blocked read returns EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    Pipe pipe;
    // pthread_kill aims the signal at this test thread, the one blocked in file_read, rather than
    // at an arbitrary thread of the process.
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        // The first pause lets the main thread block in file_read before the signal arrives; the
        // second makes the EINTR happen while no data is there yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::write(pipe.ends[1], "xyz", 3), 3);
    });
    char buffer[3] = {};
    // Getting 3 back shows file_read retried after EINTR rather than returning -1 or a short
    // count.
    EXPECT_EQ(platform::file_read(pipe.ends[0], buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(FileSystem, WriteLoopsUntilEveryByteIsTaken)
{
    // Much more than a pipe holds, so the writes are partial while the reader drains slowly.
    Pipe pipe;
    // 1 << 20 is 1,048,576 bytes, far beyond a pipe's buffer, so file_write must loop over many
    // partial writes.
    const std::string data(1 << 20, 'q');
    std::string received;
    // The reader drains 7000 bytes at a time and stops on 0 (end after close_write) or on an
    // error.
    std::thread reader([&] {
        char buffer[7000];
        for (;;) {
            const ssize_t got = ::read(pipe.ends[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    // The returned total must equal the full size as a 64-bit count, not the size of the last
    // partial write.
    EXPECT_EQ(platform::file_write(pipe.ends[1], data.data(), data.size()),
              static_cast<std::int64_t>(data.size()));
    // The write end is closed only after file_write returns, so the reader's loop ends and join
    // does not hang.
    pipe.close_write();
    reader.join();
    EXPECT_EQ(received, data);
}

TEST(FileSystem, FailuresReportMinusOne)
{
    char byte = 0;
    // Each call on an invalid descriptor reports -1, not 0, so callers can tell failure apart from
    // end of file or an empty file.
    EXPECT_EQ(platform::file_read(-1, &byte, 1), -1);
    EXPECT_EQ(platform::file_write(-1, &byte, 1), -1);
    EXPECT_EQ(platform::file_seek(-1, 0, platform::SeekOrigin::current), -1);
    EXPECT_EQ(platform::file_size(-1), -1);
}

TEST(FileSystem, OpenModes)
{
    test_support::ScratchFolder folder;
    const std::u16string path = folder.wide("f.bin");
    // read_existing never creates a file; a missing path fails with errno ENOENT.
    EXPECT_EQ(platform::file_open(path, FileOpenMode::read_existing), -1);
    EXPECT_EQ(errno, ENOENT);

    folder.write("f.bin", "12345");
    // write_append opens at the end: after "12345" the current offset is 5.
    int file = platform::file_open(path, FileOpenMode::write_append);
    ASSERT_GE(file, 0);
    EXPECT_EQ(platform::file_seek(file, 0, platform::SeekOrigin::current), 5);
    platform::file_close(file);

    // create_empty truncates an existing file, so the five bytes are gone.
    file = platform::file_open(path, FileOpenMode::create_empty);
    ASSERT_GE(file, 0);
    EXPECT_EQ(platform::file_size(file), 0);
    platform::file_close(file);

    // A folder is not a file, in any mode.
    EXPECT_EQ(platform::file_open(folder.wide(), FileOpenMode::read_existing), -1);
    EXPECT_EQ(errno, EISDIR);
}

// A path that is a symbolic link opens its target only when links are followed; refused, no
// mode reads, writes or empties the target, dangling or not.
TEST(FileSystem, OpenRefusingLinksNeverReachesTheTarget)
{
    test_support::ScratchFolder folder;
    folder.write("target", "12345");
    std::filesystem::create_symlink(folder.file("target"), folder.file("link"));
    std::filesystem::create_symlink(folder.file("missing"), folder.file("dangling"));
    for (const FileOpenMode mode : {FileOpenMode::read_existing, FileOpenMode::create_empty,
                                    FileOpenMode::write_append, FileOpenMode::read_write}) {
        // With FileLinks::refuse, every mode fails on a link to an existing file with ELOOP
        // instead of opening the target.
        EXPECT_EQ(platform::file_open(folder.wide("link"), mode, platform::FileLinks::refuse), -1);
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(platform::file_open(folder.wide("dangling"), mode, platform::FileLinks::refuse),
                  -1);
    }
    EXPECT_EQ(folder.read("target"), "12345");
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
    // By default links are followed: the link opens the 5-byte target.
    const int file = platform::file_open(folder.wide("link"), FileOpenMode::read_existing);
    ASSERT_GE(file, 0);
    EXPECT_EQ(platform::file_size(file), 5);
    platform::file_close(file);

    // is_symbolic_link looks at the path itself, so a dangling link counts and a missing plain
    // path does not.
    EXPECT_TRUE(platform::is_symbolic_link(folder.wide("link")));
    EXPECT_TRUE(platform::is_symbolic_link(folder.wide("dangling")));
    EXPECT_FALSE(platform::is_symbolic_link(folder.wide("target")));
    EXPECT_FALSE(platform::is_symbolic_link(folder.wide("missing")));
}

TEST(FileSystem, OpenedFilesAreNotInheritedByStartedPrograms)
{
    test_support::ScratchFolder folder;
    folder.write("f", "x");
    const int file = platform::file_open(folder.wide("f"), FileOpenMode::read_existing);
    ASSERT_GE(file, 0);
    // FD_CLOEXEC must already be set on the descriptor that file_open returns.
    EXPECT_NE(::fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    platform::file_close(file);
}

TEST(FileSystem, ListFolderSortsLeavesOutDotsAndTellsFolders)
{
    test_support::ScratchFolder folder;
    folder.write("b.txt", "");
    folder.write("A.txt", "");
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_directory_symlink(folder.path() / "sub", folder.path() / "link");
    // Both a case-sensitive and a case-insensitive sort give this order ("A.txt", "b.txt", "link",
    // "sub"), and "." and ".." must not appear, hence four entries.
    const auto entries = platform::list_folder(folder.wide());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, u"A.txt");
    EXPECT_EQ((*entries)[1].name, u"b.txt");
    EXPECT_EQ((*entries)[2].name, u"link");
    // A link to a folder is reported as a folder and also flagged as a link; the real folder is
    // not flagged.
    EXPECT_TRUE((*entries)[2].is_folder);
    EXPECT_TRUE((*entries)[2].is_link);
    EXPECT_EQ((*entries)[3].name, u"sub");
    EXPECT_TRUE((*entries)[3].is_folder);
    EXPECT_FALSE((*entries)[3].is_link);
    EXPECT_FALSE((*entries)[0].is_folder);
    // A folder that cannot be listed gives an empty optional, not an empty list.
    EXPECT_FALSE(platform::list_folder(folder.wide("missing")));
}

TEST(FileSystem, FileMasks)
{
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool matches;
    };
    // Matching ignores case, including "Ä" against "ä". "*.*" matches names without a dot, "?"
    // takes exactly one character, and "*" matches the empty name.
    const Case cases[] = {
        {u"*.*", u"noext", true},
        {u"*.*", u"a.b.c", true},
        {u"*", u"anything", true},
        {u"*.lng", u"English.lng", true},
        {u"*.lng", u"ENGLISH.LNG", true},
        {u"*.LNG", u"deutsch.lng", true},
        {u"*.lng", u"English.lngx", false},
        {u"*.lng", u"lng", false},
        {u"*.kmz", u"2007-02-12.kmz", true},
        {u"track.?", u"track.7", true},
        {u"track.?", u"track.10", false},
        {u"?", u"", false},
        {u"a*b*c", u"aXXbYYc", true},
        {u"a*b*c", u"aXXbYY", false},
        {u"*", u"", true},
        {u"Ä*", u"äpfel", true},
        {u"x.txt", u"X.TXT", true},
        {u"x.txt", u"y.txt", false},
    };
    for (const Case& c : cases) {
        // The case index is the pointer difference from the start of the array, so a failure names
        // the row that broke.
        EXPECT_EQ(platform::matches_file_mask(c.mask, c.name), c.matches)
            << "case " << (&c - cases);
    }
}

TEST(FileSystem, StatusOfFilesAndFolders)
{
    test_support::ScratchFolder folder;
    folder.write("f", "hello");
    const auto file = platform::file_status(folder.wide("f"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->is_folder);
    EXPECT_EQ(file->size, 5u);
    // The last write time of a freshly written file must be nonzero, and it may precede the
    // creation time by at most 10000000 of the clock's units.
    EXPECT_GT(file->last_write_time, 0u);
    EXPECT_GE(file->last_write_time, file->creation_time - 10000000u);
    const auto dir = platform::file_status(folder.wide());
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->is_folder);
    // A folder's size is reported as 0.
    EXPECT_EQ(dir->size, 0u);
    EXPECT_FALSE(platform::file_status(folder.wide("missing")));
    // A missing path gives no status and leaves ENOENT in errno.
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystem, CreateRemoveDelete)
{
    test_support::ScratchFolder folder;
    EXPECT_TRUE(platform::create_folder(folder.wide("d")));
    // Making a folder that already exists fails with EEXIST.
    EXPECT_FALSE(platform::create_folder(folder.wide("d")));
    EXPECT_EQ(errno, EEXIST);
    // Missing parents are not created: "x" does not exist, so "x/y" fails.
    EXPECT_FALSE(platform::create_folder(folder.wide("x/y")));
    folder.write("d/f", "1");
    EXPECT_FALSE(platform::remove_folder(folder.wide("d")));
    EXPECT_FALSE(platform::delete_file(folder.wide("d")));
    EXPECT_TRUE(platform::delete_file(folder.wide("d/f")));
    EXPECT_TRUE(platform::remove_folder(folder.wide("d")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "d"));
}

TEST(FileSystem, MoveNeverReplaces)
{
    test_support::ScratchFolder folder;
    folder.write("old", "old bytes");
    folder.write("taken", "other bytes");
    // An existing target makes the move fail with EEXIST, and both files keep their contents.
    EXPECT_FALSE(platform::move_no_replace(folder.wide("old"), folder.wide("taken")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(folder.read("old"), "old bytes");
    EXPECT_EQ(folder.read("taken"), "other bytes");

    EXPECT_TRUE(platform::move_no_replace(folder.wide("old"), folder.wide("new")));
    EXPECT_EQ(folder.read("new"), "old bytes");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "old"));

    // Folders too: rename() alone would replace an empty folder.
    std::filesystem::create_directory(folder.path() / "a");
    std::filesystem::create_directory(folder.path() / "empty");
    // An empty target folder blocks the move just as a file does, and the source stays where it
    // was.
    EXPECT_FALSE(platform::move_no_replace(folder.wide("a"), folder.wide("empty")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "a"));
    EXPECT_TRUE(platform::move_no_replace(folder.wide("a"), folder.wide("b")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "b"));

    // A missing source fails with ENOENT.
    EXPECT_FALSE(platform::move_no_replace(folder.wide("missing"), folder.wide("c")));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystem, VolumeSpaceIsMeasuredOnThePathItself)
{
    test_support::ScratchFolder folder;
    struct statvfs expected {};
    ASSERT_EQ(::statvfs(folder.path().c_str(), &expected), 0);
    const auto space = platform::volume_space(folder.wide());
    ASSERT_TRUE(space);
    // Each field is widened to 64 bits before multiplying, so a large volume's block count times
    // fragment size does not overflow.
    EXPECT_EQ(space->total_bytes,
              static_cast<std::uint64_t>(expected.f_blocks) * expected.f_frsize);
    EXPECT_GT(space->free_bytes, 0u);
    // Free space must be positive and at most the total.
    EXPECT_LE(space->free_bytes, space->total_bytes);
    // A folder not made yet is measured on the nearest folder that exists.
    const auto later = platform::volume_space(folder.wide("not/made/yet"));
    ASSERT_TRUE(later);
    // The same total shows that the missing path was measured on the volume of an existing
    // ancestor.
    EXPECT_EQ(later->total_bytes, space->total_bytes);
}

TEST(FileSystem, StorageCardsAreTheUsersRemovableMounts)
{
    // The table mixes one user's removable mounts with a root mount, another user's card, a mount
    // nested in a card, the user's media folder itself, a repeated line and an unparsable line.
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sdb1 /media/anna/CARD vfat rw,nosuid 0 0\n"
                              "/dev/sdc1 /run/media/anna/My\\040Card exfat rw 0 0\n"
                              "/dev/sdd1 /media/bert/OTHER vfat rw 0 0\n"
                              "/dev/sde1 /media/anna/CARD/inner vfat rw 0 0\n"
                              "/dev/sdf1 /media/anna vfat rw 0 0\n"
                              "/dev/sdb1 /media/anna/CARD vfat rw,nosuid 0 0\n"
                              "garbage\n";
    // Only the two top-level mounts under the user's media folders remain, each listed once in
    // table order; the \040 escape becomes a space.
    const std::vector<std::u16string> expected = {u"/media/anna/CARD", u"/run/media/anna/My Card"};
    EXPECT_EQ(platform::storage_cards_in(table, "anna"), expected);
    // An empty user name matches no mount.
    EXPECT_TRUE(platform::storage_cards_in(table, "").empty());

    // The override replaces what storage_cards() returns; resetting it to nullopt at the end keeps
    // later tests on the real mount list.
    platform::set_storage_cards_for_tests(std::vector<std::u16string>{u"/x"});
    EXPECT_EQ(platform::storage_cards(), std::vector<std::u16string>{u"/x"});
    platform::set_storage_cards_for_tests(std::nullopt);
}

// --- Folder holds ----------------------------------------------------------------------------

// One holder at a time, even in one process; the hold goes with its owner, and the folder's
// files are never touched. A folder that is missing, or a file, cannot be held.
TEST(FolderLock, OneHolderAtATimeAndNothingWrittenIntoTheFolder)
{
    test_support::ScratchFolder scratch;
    const std::u16string folder = scratch.wide();
    {
        // The hold exists only while first is in scope; a second FolderLock on the same folder in
        // the same process is refused.
        platform::FolderLock first(folder);
        ASSERT_TRUE(first.held());
        platform::FolderLock second(folder);
        EXPECT_FALSE(second.held());
    }
    // Once first and second are destroyed, the folder can be held again.
    platform::FolderLock after(folder);
    EXPECT_TRUE(after.held()) << "free once the holder is gone";
    // Holding leaves no lock file or other entry in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

    scratch.write("file", "x");
    // A path that names a file, or nothing at all, cannot be held.
    EXPECT_FALSE(platform::FolderLock(scratch.wide("file")).held());
    EXPECT_FALSE(platform::FolderLock(scratch.wide("missing")).held());
}

} // namespace
