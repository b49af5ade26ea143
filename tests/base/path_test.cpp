/*
 * Checks the path helpers of os against a fixed program folder and user folders redirected into a
 * scratch folder. A global UserFolders object is built during static initialization. It writes a
 * user-dirs file and sets HOME and the XDG variables before any test runs, so the special folders
 * resolve under the scratch folder. PathTest installs a program path for each test and clears it
 * afterwards, while the PathNames tests need neither. Most tests are tables: each input goes
 * through the function under test and is compared with its expected string.
 */
#include "base/os/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/files/special_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

// The special folders are looked up once, at their first use; this test program points the
// user's folders into a temporary folder before anything runs.
struct UserFolders {
    // The documents entry refers to $HOME, so %my_documents% and csidl_personal are expected as
    // the redirected home plus "Meine Dokumente". The other special folders in the expectations
    // are built from HOME, XDG_CONFIG_HOME and XDG_DATA_HOME.
    UserFolders()
    {
        folder.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Meine Dokumente\"\n");
        ::setenv("HOME", (folder.path() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    }
    std::u16string home() const { return folder.wide("home"); }
    std::u16string config() const { return folder.wide("config"); }
    std::u16string data() const { return folder.wide("data"); }

    test_support::ScratchFolder folder;
};
// A namespace-scope const object is constructed during static initialization, before main and so
// before any test and any first special-folder lookup.
const UserFolders user_folders;

// Expected file name of the running program; %app_name% and get_app_full_name are checked against
// it.
constexpr char16_t program_name[] = u"test_base_path_test";

class PathTest : public ::testing::Test {
protected:
    // The destructor resets the program path to empty so it does not carry over into later tests.
    PathTest() { platform::set_app_path_for_tests(app); }
    ~PathTest() override { platform::set_app_path_for_tests(u""); }

    const std::u16string app = u"/opt/marvento app";
};

TEST_F(PathTest, ExpandsEveryMacro)
{
    struct Case {
        std::u16string path;
        std::u16string expanded;
    };
    const std::u16string full = app + u"/" + program_name;
    const Case cases[] = {
        {u"%app_full_name%", full},
        {u"%app_full_name%.txt", full + u".txt"},
        {u"%app_path%/Settings.xml", app + u"/Settings.xml"},
        {u"%app_path%\\skins\\default/default.skin", app + u"/skins/default/default.skin"},
        {u"%app_path%", app},
        {u"%app_path%/", app + u"/"},
        {u"%app_name%", program_name},
        {u"%my_documents%/Marvento", user_folders.home() + u"/Meine Dokumente/Marvento"},
        {u"%windows%\\fonts", user_folders.data() + u"/fonts"},
        {u"%startup%/x", user_folders.config() + u"/autostart/x"},
        {u"%programs%", user_folders.data() + u"/applications"},
        {u"%start_menu%\\y", user_folders.data() + u"/applications/y"},
        {u"%program_files%/z", user_folders.home() + u"/.local/bin/z"},
    };
    // Results use forward slashes only: every backslash in the input, even one after the macro,
    // comes out as "/".
    for (const Case& c : cases)
        EXPECT_EQ(os::expand_path(c.path), c.expanded);
}

// Macros match case-sensitively and only at the very start. A second macro, an unclosed one or one
// later in the path stays as text, while backslashes are still turned into forward slashes.
TEST_F(PathTest, OnlyALeadingMacroWrittenExactlyIsExpanded)
{
    struct Case {
        std::u16string path;
        std::u16string expanded;
    };
    const Case cases[] = {
        {u"%APP_PATH%/x", u"%APP_PATH%/x"},
        {u"data/%app_path%/x", u"data/%app_path%/x"},
        {u"data\\%app_path%\\x", u"data/%app_path%/x"},
        {u"%app_path", u"%app_path"},
        {u"%app_path%%app_path%", app + u"%app_path%"},
        {u"\\Temp\\a.txt", u"/Temp/a.txt"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::expand_path(c.path), c.expanded);
}

// Overrides the fixture's path with one holding non-ASCII letters; the expected bytes are the
// UTF-8 form of that path, with the backslash turned into "/".
TEST_F(PathTest, NarrowExpansionIsTheFileSystemsUtf8)
{
    platform::set_app_path_for_tests(u"/tmp/\u00dcber \u03be");
    EXPECT_EQ(os::expand_path_narrow(u"%app_path%\\x"), "/tmp/\xc3\x9c"
                                                        "ber \xce\xbe/x");
}

// An identifier get_special_folder does not know, such as 1234, gives an empty string.
TEST_F(PathTest, ProgramAndSpecialFolders)
{
    EXPECT_EQ(os::get_app_full_name(), app + u"/" + program_name);
    EXPECT_EQ(os::get_special_folder(os::csidl_personal),
              user_folders.home() + u"/Meine Dokumente");
    EXPECT_EQ(os::get_special_folder(os::csidl_program_files),
              user_folders.home() + u"/.local/bin");
    EXPECT_EQ(os::get_special_folder(1234), u"");
}

// The folder part keeps its trailing separator and accepts both kinds of separator. The extension
// is taken from the file name only, so the dot in "tracks.old" gives none. A trailing dot gives an
// empty extension, yet strip_extension still drops it. ".hidden" counts wholly as extension, which
// leaves an empty title.
TEST(PathNames, Parts)
{
    struct Case {
        std::u16string path;
        std::u16string folder;
        std::u16string name;
        std::u16string extension;
        std::u16string stripped;
        std::u16string title;
    };
    const Case cases[] = {
        {u"a/b\\c", u"a/b\\", u"c", u"", u"a/b\\c", u"c"},
        {u"\\tracks.old\\track", u"\\tracks.old\\", u"track", u"", u"\\tracks.old\\track",
         u"track"},
        {u"a.b.kmz", u"", u"a.b.kmz", u"kmz", u"a.b", u"a.b"},
        {u"/x/2007-02-12.kmz", u"/x/", u"2007-02-12.kmz", u"kmz", u"/x/2007-02-12", u"2007-02-12"},
        {u"/x/", u"/x/", u"", u"", u"/x/", u""},
        {u"name.", u"", u"name.", u"", u"name", u"name"},
        {u".hidden", u"", u".hidden", u"hidden", u"", u""},
        {u"", u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::get_folder(c.path), c.folder);
        EXPECT_EQ(os::get_file_name(c.path), c.name);
        EXPECT_EQ(os::get_extension(c.path), c.extension);
        EXPECT_EQ(os::strip_extension(c.path), c.stripped);
        EXPECT_EQ(os::get_file_title(c.path), c.title);
    }
}

// change_extension appends when there is no extension and ignores a dot in the folder.
// strip_trailing_separator drops just one separator. join_path drops one trailing separator and
// always joins with "/", so "\\Temp\\" plus "x.txt" gives "\\Temp/x.txt", and an empty folder
// yields the name alone.
TEST(PathNames, Building)
{
    EXPECT_EQ(os::change_extension(u"/t/track.xml", u"kmz"), u"/t/track.kmz");
    EXPECT_EQ(os::change_extension(u"/t.d/track", u"kmz"), u"/t.d/track.kmz");
    EXPECT_EQ(os::strip_trailing_separator(u"/a//"), u"/a/");
    EXPECT_EQ(os::strip_trailing_separator(u"\\a\\"), u"\\a");
    EXPECT_EQ(os::strip_trailing_separator(u""), u"");
    EXPECT_EQ(os::get_parent_folder(u"/a/b/"), u"/a/");
    EXPECT_EQ(os::get_parent_folder(u"/a/b"), u"/a/");
    EXPECT_EQ(os::get_parent_folder(u"b"), u"");
    EXPECT_EQ(os::join_path(u"\\Temp\\", u"x.txt"), u"\\Temp/x.txt");
    EXPECT_EQ(os::join_path(u"/Temp", u"x.txt"), u"/Temp/x.txt");
    EXPECT_EQ(os::join_path(u"", u"x.txt"), u"x.txt");
    EXPECT_EQ(os::to_forward_slashes(u"a\\b/c\\"), u"a/b/c/");
}

// normalize_path expands the macro, lowercases (non-ASCII letters too) and removes one trailing
// separator. paths_equal compares these forms, so "/a/b//" still differs from "/a/b".
TEST_F(PathTest, Comparing)
{
    EXPECT_EQ(os::normalize_path(u"%app_path%/Tracks/"), u"/opt/marvento app/tracks");
    EXPECT_TRUE(os::paths_equal(u"%app_path%/Tracks/", app + u"\\tracks"));
    EXPECT_TRUE(os::paths_equal(u"/\u00c4PFEL/x", u"/\u00e4pfel/X"));
    EXPECT_FALSE(os::paths_equal(u"/a/b", u"/a/c"));
    EXPECT_FALSE(os::paths_equal(u"/a/b//", u"/a/b"));
}

// A path is under a folder only at a separator boundary or when both are equal, so "CARD2" is not
// under "CARD". "/media/anna/card" counts as under "CARD/", ignoring case and the trailing
// separator. Macros are expanded on both sides.
TEST_F(PathTest, PathUnderFolder)
{
    struct Case {
        std::u16string folder;
        std::u16string path;
        bool under;
    };
    const Case cases[] = {
        {u"/media/anna/CARD", u"/media/anna/CARD/Documents", true},
        {u"/media/anna/CARD/", u"/media/anna/card", true},
        {u"/media/anna/CARD", u"/media/anna/CARD2/Documents", false},
        {u"/media/anna/CARD", u"/media/anna", false},
        {u"/", u"/anything/at/all", true},
        {u"%app_path%", app + u"/tracks/today", true},
        {u"%app_path%/tracks", u"%app_path%\\Tracks\\x.kmz", true},
        {u"%my_documents%", user_folders.home() + u"/Meine Dokumente/Marvento/a.kmz", true},
        {u"%my_documents%", user_folders.home() + u"/Meine Dokumente 2/a.kmz", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::is_path_under(c.folder, c.path), c.under) << &c - cases;
}

} // namespace
