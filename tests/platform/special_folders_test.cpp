/*
 * Checks how the program's own path and the user's standard folders are found. The program path
 * comes from /proc/self/exe. A test hook can move its folder, and so can an environment variable,
 * which is checked in a child process. The Child tests skip themselves unless a variable is set;
 * their parents run this same program through /usr/bin/env with a --gtest_filter that selects only
 * the child test. special_folder_path takes bare numeric ids, and the expectations show which
 * XDG-based folder each one yields.
 */
#include "platform/files/special_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/device/shell.h"
#include "platform/text/utf8.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string program_file()
{
    // The /proc/self/exe link resolves to the absolute path of the running program.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string file_name_of(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Sets an environment variable for the life of the object and puts the old value back.
using test_support::ScopedEnvironment;

TEST(SpecialFolders, AppFullNameIsTheRunningProgram)
{
    EXPECT_EQ(platform::app_full_name(), platform::utf8_to_utf16(program_file()));
}

TEST(SpecialFolders, TestsCanPutTheProgramFolderElsewhere)
{
    // The hook replaces only the folder and keeps the file name. Its value already ends in a
    // slash, so no separator is added. An empty value restores the real path.
    platform::set_app_path_for_tests(u"/some/where/");
    EXPECT_EQ(platform::app_full_name(),
              u"/some/where/" + platform::utf8_to_utf16(file_name_of(program_file())));
    platform::set_app_path_for_tests(u"");
    EXPECT_EQ(platform::app_full_name(), platform::utf8_to_utf16(program_file()));
}

// Run by the next test in a child process that has MARVENTO_APP_PATH set.
TEST(SpecialFolders, AppPathFromEnvironmentChild)
{
    const char* folder = ::getenv("MARVENTO_APP_PATH");
    // Without the variable the test does nothing, so an ordinary run skips it.
    if (folder == nullptr)
        GTEST_SKIP() << "runs as a child of AppPathFromEnvironment";
    // The variable's folder has no trailing slash, so app_full_name has to add the separator
    // itself.
    EXPECT_EQ(platform::app_full_name(),
              platform::utf8_to_utf16(std::string(folder) + "/" + file_name_of(program_file())));
}

TEST(SpecialFolders, AppPathFromEnvironment)
{
    // env sets the variable for the child only. The folder with blanks reaches env as one
    // argument, and the test reads a zero status as the child's check having passed.
    const std::optional<int> status = platform::run_program(
        u"/usr/bin/env",
        {u"MARVENTO_APP_PATH=/staged/folder with blanks", platform::utf8_to_utf16(program_file()),
         u"--gtest_filter=SpecialFolders.AppPathFromEnvironmentChild"});
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Run by the next test in a child process started from a copy of this program at a long path.
TEST(SpecialFolders, LongProgramPathChild)
{
    const char* expected = ::getenv("MARVENTO_EXPECTED_PROGRAM");
    if (expected == nullptr)
        GTEST_SKIP() << "runs as a child of LongProgramPathIsReadWhole";
    EXPECT_EQ(platform::app_full_name(), platform::utf8_to_utf16(expected));
}

TEST(SpecialFolders, LongProgramPathIsReadWhole)
{
    test_support::ScratchFolder folder;
    std::filesystem::path long_folder = folder.path();
    // Twenty folder names of 120 characters each add 2420 characters, which is why the size check
    // below must pass. The child then compares the whole path, so a path read only in part would
    // fail.
    for (int i = 0; i < 20; ++i)
        long_folder /= std::string(120, static_cast<char>('a' + i));
    std::filesystem::create_directories(long_folder);
    const std::filesystem::path copy = long_folder / "program";
    std::filesystem::copy_file(program_file(), copy);
    // The copy needs execute permission to be started.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ASSERT_GT(copy.string().size(), 2048u);
    const std::optional<int> status = platform::run_program(
        u"/usr/bin/env", {platform::utf8_to_utf16("MARVENTO_EXPECTED_PROGRAM=" + copy.string()),
                          platform::utf8_to_utf16(copy.string()),
                          u"--gtest_filter=SpecialFolders.LongProgramPathChild"});
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Members are set up in declaration order, so folder_ exists before home_ and config_ use its
// path. Unsetting XDG_DATA_HOME lets the data folders fall back to HOME.
class SpecialFolderTest : public ::testing::Test {
protected:
    std::u16string home() const { return folder_.wide("home"); }
    void write_user_dirs(const std::string& text) const
    {
        folder_.write("config/user-dirs.dirs", text);
    }

    test_support::ScratchFolder folder_;
    ScopedEnvironment home_{"HOME", folder_.path().string().append("/home").c_str()};
    ScopedEnvironment config_{"XDG_CONFIG_HOME", folder_.path().string().append("/config").c_str()};
    ScopedEnvironment data_{"XDG_DATA_HOME", nullptr};
};

TEST_F(SpecialFolderTest, DocumentsFolderFromUserDirs)
{
    struct Case {
        const char* user_dirs;
        std::u16string expected;
    };
    // The rules, case by case: $HOME is expanded and a trailing slash is dropped. Commented or
    // missing entries, relative values and unquoted values all fall back to HOME/Documents.
    // Escaped quotes are unescaped, the last duplicate wins, surrounding blanks and a CR are
    // allowed, a bare $HOME gives the home folder itself, and an empty file gives the default.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home() + u"/Dokumente"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/no\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         home() + u"/Documents"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", u"/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home() + u"/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home() + u"/Documents"},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", home() + u"/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home() + u"/b"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"  \r\n", home() + u"/Dokumenty"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home()},
        {"", home() + u"/Documents"},
    };
    for (const Case& c : cases) {
        // The file is rewritten before each call and every case expects a different answer, so the
        // lookup has to read the file anew on each call.
        write_user_dirs(c.user_dirs);
        EXPECT_EQ(platform::special_folder_path(5), c.expected) << c.user_dirs;
    }
}

TEST_F(SpecialFolderTest, OtherFoldersFollowTheXdgBaseFolders)
{
    const std::u16string config = folder_.wide("config");
    // With XDG_DATA_HOME unset, data folders fall under HOME/.local/share. 7 falls under the
    // config home, 38 gives HOME/.local/bin, and an unknown id gives an empty string.
    EXPECT_EQ(platform::special_folder_path(36), home() + u"/.local/share");
    EXPECT_EQ(platform::special_folder_path(7), config + u"/autostart");
    EXPECT_EQ(platform::special_folder_path(2), home() + u"/.local/share/applications");
    EXPECT_EQ(platform::special_folder_path(11), home() + u"/.local/share/applications");
    EXPECT_EQ(platform::special_folder_path(38), home() + u"/.local/bin");
    EXPECT_EQ(platform::special_folder_path(99), u"");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(platform::special_folder_path(36), u"/data/home");
        EXPECT_EQ(platform::special_folder_path(2), u"/data/home/applications");
    }
    {
        // A relative value is no base folder.
        ScopedEnvironment relative("XDG_CONFIG_HOME", "relative");
        // A relative XDG_CONFIG_HOME is ignored, and the config folder falls back to HOME/.config.
        EXPECT_EQ(platform::special_folder_path(7), home() + u"/.config/autostart");
    }
}

} // namespace
