/*
 * Checks FileInfo and the os folder functions on paths that start with %app_path%, which the
 * fixture points at a fresh scratch folder and clears afterwards. It covers what FileInfo reports
 * for files, folders and missing paths, that move_to never replaces a file, folder creation, file
 * deletion, and free and total space. File times are compared with DateTime::now while TZ is nine
 * hours away from UTC.
 */
#include "base/os/file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "base/os/file_info.h"
#include "base/time/date_time.h"
#include "platform/files/special_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

// Local time nine hours ahead of UTC, set before the time zone is first read, so that a file
// time taken as UTC would be far from the local clock.
const bool zone_set = [] { return ::setenv("TZ", "XYZ-9", 1) == 0; }();

class FileSystemTest : public ::testing::Test {
protected:
    FileSystemTest() { platform::set_app_path_for_tests(folder_.wide()); }
    ~FileSystemTest() override { platform::set_app_path_for_tests(u""); }

    test_support::ScratchFolder folder_;
};

TEST_F(FileSystemTest, FileInfoOfFilesFoldersAndMissingPaths)
{
    // The zone must be set before any time is read, or the bounds below could not catch a time
    // left in UTC.
    ASSERT_TRUE(zone_set);
    folder_.write("tracks/a.kmz", std::string(1234, 'k'));
    const FileInfo file(u"%app_path%/tracks/a.kmz");
    EXPECT_TRUE(file.exists());
    EXPECT_FALSE(file.is_folder());
    EXPECT_EQ(file.size(), 1234u);
    EXPECT_EQ(file.attributes(), FileInfo::attribute_normal);
    EXPECT_EQ(file.last_error(), 0);
    EXPECT_EQ(file.path(), u"%app_path%/tracks/a.kmz");
    const DateTime now = DateTime::now();
    // Both file times must be within two minutes of the local clock. With TZ at XYZ-9, a time left
    // in UTC would be 32,400 s off.
    EXPECT_LT(std::abs(now.diff_seconds(file.last_write_time())), 120.0);
    EXPECT_LT(std::abs(now.diff_seconds(file.creation_time())), 120.0);

    // A trailing slash, backslash separators and the root all count as folders.
    for (const char16_t* path : {u"%app_path%/tracks/", u"%app_path%\\tracks", u"/"}) {
        const FileInfo folder(path);
        EXPECT_TRUE(folder.exists());
        EXPECT_TRUE(folder.is_folder());
        EXPECT_NE(folder.attributes() & FileInfo::attribute_directory, 0);
    }

    const FileInfo missing(u"%app_path%/missing.kmz");
    EXPECT_FALSE(missing.exists());
    // A missing path reports attributes -1, error ENOENT and size 0.
    EXPECT_EQ(missing.attributes(), -1);
    EXPECT_EQ(missing.last_error(), ENOENT);
    EXPECT_EQ(missing.size(), 0u);
}

TEST_F(FileSystemTest, ReadOnlyFilesSaySo)
{
    folder_.write("ro.txt", "x");
    std::filesystem::permissions(folder_.path() / "ro.txt", std::filesystem::perms::owner_read);
    // With only owner read left, the attributes are read_only alone, not normal.
    EXPECT_EQ(FileInfo(u"%app_path%/ro.txt").attributes(), FileInfo::attribute_read_only);
}

TEST_F(FileSystemTest, MoveNeverOverwrites)
{
    folder_.write("2007-02-12.kmz", "first");
    folder_.write("2007-02-13.kmz", "second");
    FileInfo info(u"%app_path%/2007-02-12.kmz");
    // An existing target refuses the move with EEXIST, and both files keep their contents.
    EXPECT_FALSE(info.move_to(u"%app_path%/2007-02-13.kmz"));
    EXPECT_EQ(info.last_error(), EEXIST);
    EXPECT_EQ(folder_.read("2007-02-12.kmz"), "first");
    EXPECT_EQ(folder_.read("2007-02-13.kmz"), "second");

    EXPECT_TRUE(info.move_to(u"%app_path%/Skiing.kmz"));
    EXPECT_EQ(info.last_error(), 0);
    // After a successful move the object still holds its old path, so a fresh FileInfo is needed
    // to see the new name.
    EXPECT_EQ(info.path(), u"%app_path%/2007-02-12.kmz");
    EXPECT_FALSE(FileInfo(u"%app_path%/2007-02-12.kmz").exists());
    EXPECT_EQ(folder_.read("Skiing.kmz"), "first");

    FileInfo gone(u"%app_path%/2007-02-12.kmz");
    EXPECT_FALSE(gone.move_to(u"%app_path%/x.kmz"));
    EXPECT_EQ(gone.last_error(), ENOENT);
}

TEST_F(FileSystemTest, CreateFoldersMakesEveryMissingParent)
{
    EXPECT_TRUE(os::create_folders(u"%app_path%/tracks/today/"));
    EXPECT_TRUE(FileInfo(u"%app_path%/tracks").is_folder());
    EXPECT_TRUE(FileInfo(u"%app_path%/tracks/today").is_folder());
    folder_.write("tracks/today/track.0", "points");
    EXPECT_TRUE(os::create_folders(u"%app_path%/tracks/today/"));
    EXPECT_EQ(folder_.read("tracks/today/track.0"), "points");
    // Folders that already exist are not an error and their files stay, and backslashes work as
    // separators.
    EXPECT_TRUE(os::create_folders(u"%app_path%\\a\\b\\c"));
    EXPECT_TRUE(FileInfo(u"%app_path%/a/b/c").is_folder());
    // A file in the way is not a folder.
    EXPECT_FALSE(os::create_folders(u"%app_path%/tracks/today/track.0/x"));
    EXPECT_FALSE(os::create_folders(u""));
}

TEST_F(FileSystemTest, DeleteFile)
{
    folder_.write("f", "x");
    EXPECT_TRUE(os::delete_file(u"%app_path%/f"));
    EXPECT_FALSE(FileInfo(u"%app_path%/f").exists());
    EXPECT_FALSE(os::delete_file(u"%app_path%/f"));
    // delete_file removes only files: deleting the same file twice, or deleting a folder, returns
    // false.
    EXPECT_FALSE(os::delete_file(u"%app_path%"));
    EXPECT_TRUE(FileInfo(u"%app_path%").exists());
}

TEST_F(FileSystemTest, SpaceOfTheVolumeHoldingTheFolder)
{
    const double free_bytes = os::get_free_space(u"%app_path%");
    const double total_bytes = os::get_total_space(u"%app_path%");
    EXPECT_GT(free_bytes, 176.0);
    EXPECT_LE(free_bytes, total_bytes);
    // The folder of track files that is not made yet counts on the volume that will hold it.
    EXPECT_EQ(os::get_total_space(u"%app_path%/tracks/today/"), total_bytes);
    EXPECT_GT(os::get_free_space(u"%app_path%/tracks/today/"), 0.0);
}

} // namespace
