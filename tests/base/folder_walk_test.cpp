/*
 * Checks walk_folder and find_drives by driving them with a Recorder that logs each callback as
 * "file …" or "folder …" and answers false at one chosen path. The fixture points %app_path% at a
 * scratch folder holding a fixed tree, so each expected list names paths under that placeholder in
 * the order they are reported. The namespace-scope Cards object is built before any test runs; it
 * writes a user-dirs config and sets HOME and XDG_CONFIG_HOME, so the documents folder resolves
 * under the "card" folder, which FindDrives then expects to be left out.
 */
#include "base/os/folder_walk.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/special_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

// The documents folder is looked up once, at its first use; this program puts it on the first
// of the storage cards that the card test makes up.
struct Cards {
    Cards()
    {
        // The documents path is written quoted and ends in /Documents under the "card" folder;
        // setenv with 1 overwrites any value already set.
        folder.write("config/user-dirs.dirs",
                     "XDG_DOCUMENTS_DIR=\"" + (folder.path() / "card").string() + "/Documents\"\n");
        ::setenv("HOME", (folder.path() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
    }
    test_support::ScratchFolder folder;
};
const Cards cards;

// Records what a walk reports; answers false for the paths it is told to stop at.
class Recorder : public os::Finder {
public:
    bool on_file(const std::u16string& path) override
    {
        seen.push_back(u"file " + path);
        // Returns false only for the exact stop_at path, so a test can end a walk at one chosen
        // entry.
        return path != stop_at;
    }
    bool on_folder(const std::u16string& path) override
    {
        seen.push_back(u"folder " + path);
        return path != stop_at;
    }

    std::vector<std::u16string> seen;
    std::u16string stop_at;
};

class FolderWalkTest : public ::testing::Test {
protected:
    FolderWalkTest()
    {
        // Makes %app_path% resolve to the scratch folder while the test runs; the destructor sets
        // it back to empty.
        platform::set_app_path_for_tests(folder_.wide());
        // Mixed-case extensions test case-insensitive masks, "noext" tests "*.*" against a name
        // with no dot, sub.lng is a folder whose name matches the file mask, and b/c gives two
        // levels of nesting.
        for (const char* name : {"English.lng", "deutsch.LNG", "Settings.xml", "noext", "b/x.lng",
                                 "b/c/y.lng", "b/c/z.txt", "a/w.lng", "sub.lng/v.lng"})
            folder_.write(name, "");
        // Shows that a folder is reported even when it has no files.
        std::filesystem::create_directory(folder_.path() / "empty");
    }
    ~FolderWalkTest() override { platform::set_app_path_for_tests(u""); }

    std::vector<std::u16string> walk(const std::u16string& file_mask,
                                     const std::u16string& folder_mask, bool recurse,
                                     const std::u16string& stop_at = u"")
    {
        Recorder recorder;
        recorder.stop_at = stop_at;
        // The walk is given the placeholder rather than the real path, and the reported paths keep
        // it.
        EXPECT_TRUE(walk_folder(recorder, u"%app_path%", file_mask, folder_mask, recurse));
        return recorder.seen;
    }

    test_support::ScratchFolder folder_;
};

TEST_F(FolderWalkTest, LanguageFilesByFullPathAndNoDotFolders)
{
    const std::vector<std::u16string> expected = {
        u"file %app_path%/English.lng", u"file %app_path%/deutsch.LNG",
        u"folder %app_path%/a",         u"folder %app_path%/b",
        u"folder %app_path%/empty",     u"folder %app_path%/sub.lng",
    };
    // Each folder's files come first in code-unit order, so English.lng comes before deutsch.LNG,
    // and then its sub-folders; sub.lng is reported only as a folder.
    EXPECT_EQ(walk(u"*.lng", u"*", false), expected);
}

TEST_F(FolderWalkTest, StarDotStarMatchesEveryNameAndFolderMasksFilterFolders)
{
    const std::vector<std::u16string> expected = {
        u"file %app_path%/English.lng", u"file %app_path%/Settings.xml",
        u"file %app_path%/deutsch.LNG", u"file %app_path%/noext",
        u"folder %app_path%/sub.lng",
    };
    // "*.*" also matches noext, and the folder mask "*.LNG" keeps only sub.lng, so folder masks
    // ignore case as well.
    EXPECT_EQ(walk(u"*.*", u"*.LNG", false), expected);
}

TEST_F(FolderWalkTest, RecursionVisitsEachFolderBeforeTheNextEntry)
{
    const std::vector<std::u16string> expected = {
        u"file %app_path%/English.lng",   u"file %app_path%/deutsch.LNG",
        u"folder %app_path%/a",           u"file %app_path%/a/w.lng",
        u"folder %app_path%/b",           u"file %app_path%/b/x.lng",
        u"folder %app_path%/b/c",         u"file %app_path%/b/c/y.lng",
        u"folder %app_path%/empty",       u"folder %app_path%/sub.lng",
        u"file %app_path%/sub.lng/v.lng",
    };
    // Each folder is entered right after it is reported; b/c/z.txt fails the mask, but folder c is
    // still reported and entered.
    EXPECT_EQ(walk(u"*.lng", u"*", true), expected);
}

TEST_F(FolderWalkTest, FalseEndsTheListingOfThatFolderOnly)
{
    // Stopping at a file skips the rest of that folder's files and all its sub-folders.
    EXPECT_EQ(walk(u"*.lng", u"*", false, u"%app_path%/English.lng"),
              std::vector<std::u16string>{u"file %app_path%/English.lng"});
    // Stopping inside a sub-folder: the parent goes on with its next entry.
    const std::vector<std::u16string> expected = {
        u"file %app_path%/English.lng",   u"file %app_path%/deutsch.LNG",
        u"folder %app_path%/a",           u"file %app_path%/a/w.lng",
        u"folder %app_path%/b",           u"file %app_path%/b/x.lng",
        u"folder %app_path%/empty",       u"folder %app_path%/sub.lng",
        u"file %app_path%/sub.lng/v.lng",
    };
    // False at b/x.lng ends b's listing, so b/c is never reported, yet the root goes on with empty
    // and sub.lng.
    EXPECT_EQ(walk(u"*.lng", u"*", true, u"%app_path%/b/x.lng"), expected);
    // Stopping at a folder: it is not entered and the later folders are not listed.
    const std::vector<std::u16string> at_folder = {
        u"file %app_path%/English.lng", u"file %app_path%/deutsch.LNG", u"folder %app_path%/a",
        u"file %app_path%/a/w.lng",     u"folder %app_path%/b",
    };
    // False at folder b leaves b unentered and ends the root's listing, so empty and sub.lng never
    // appear.
    EXPECT_EQ(walk(u"*.lng", u"*", true, u"%app_path%/b"), at_folder);
}

TEST_F(FolderWalkTest, LinkedFoldersAreReportedButNotEntered)
{
    // "loop" links back to the scratch folder itself, so entering it would walk the same tree
    // without end; the mask "loop" reports only that folder.
    std::filesystem::create_directory_symlink(folder_.path(), folder_.path() / "loop");
    const std::vector<std::u16string> seen = walk(u"*.xml", u"loop", true);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"file %app_path%/Settings.xml",
                                                 u"folder %app_path%/loop"}));
}

TEST_F(FolderWalkTest, AMissingFolderCallsNothing)
{
    Recorder recorder;
    // A missing path and a path that names a file both return true and make no callbacks.
    EXPECT_TRUE(walk_folder(recorder, u"%app_path%/missing", u"*.*", u"*", true));
    EXPECT_TRUE(walk_folder(recorder, u"%app_path%/Settings.xml", u"*.*", u"*", true));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST(FindDrives, ReportsEveryCardButTheOneHoldingTheDocuments)
{
    // card10 shares the prefix of "card", so its being reported shows the documents card is not
    // matched by string prefix.
    const std::u16string card = cards.folder.wide("card");
    const std::u16string card10 = cards.folder.wide("card10");
    const std::u16string other = cards.folder.wide("other card");
    platform::set_storage_cards_for_tests(std::vector<std::u16string>{card, card10, other});
    Recorder recorder;
    EXPECT_TRUE(find_drives(recorder));
    EXPECT_EQ(recorder.seen,
              (std::vector<std::u16string>{u"folder " + card10, u"folder " + other}));

    Recorder stopping;
    stopping.stop_at = card10;
    // Stopping at card10 ends the listing before "other", yet find_drives still returns true.
    EXPECT_TRUE(find_drives(stopping));
    EXPECT_EQ(stopping.seen, std::vector<std::u16string>{u"folder " + card10});
    // nullopt clears the storage-card override for later tests.
    platform::set_storage_cards_for_tests(std::nullopt);
}

} // namespace
