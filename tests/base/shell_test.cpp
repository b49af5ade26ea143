/*
 * Runs the shell helpers with the program folder pointed at a scratch folder. A shell script named
 * in MARVENTO_OPENER stands in for the opener. The script writes its first argument to seen.tmp
 * and then renames it to seen, so wait_for_file only sees the file once its content is complete.
 */
#include "base/os/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/files/special_folders.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for_file.h"

namespace {

using test_support::wait_for_file;

class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        platform::set_app_path_for_tests(folder_.wide());
        // Stands in for the browser: records the address it is given.
        folder_.write("browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + folder_.path().string() +
                                     "/seen.tmp\"\nmv \"" + folder_.path().string() +
                                     "/seen.tmp\" \"" + folder_.path().string() + "/seen\"\n");
        // The script must be executable to be run as the opener.
        std::filesystem::permissions(folder_.path() / "browser", std::filesystem::perms::owner_all);
        ::setenv("MARVENTO_OPENER", (folder_.path() / "browser").c_str(), 1);
    }
    ~ShellTest() override
    {
        ::unsetenv("MARVENTO_OPENER");
        // Clears the program path so later tests do not inherit the scratch folder.
        platform::set_app_path_for_tests(u"");
    }

    // The log reads its switch from the registry.
    test_support::IsolatedRegistry registry_;
    test_support::ScratchFolder folder_;
};

TEST_F(ShellTest, ExecuteFileExpandsBothAndPassesTheArgumentsAsOneUnchangedText)
{
    // "Marvento" links to touch. The test expects %app_path%/Marvento.exe to run it, so touch
    // creates a file named by the expanded argument.
    std::filesystem::create_symlink("/usr/bin/touch", folder_.path() / "Marvento");
    const std::string name = "made by execute_file; $(rm -rf x) & `y` | z > w";
    EXPECT_TRUE(execute_file(u"%app_path%/Marvento.exe",
                             u"%app_path%/made by execute_file; $(rm -rf x) & `y` | z > w"));
    // A file with exactly this name exists only if the text reached the program as one argument,
    // with its spaces, $( ), backquotes, &, | and > kept as plain characters.
    EXPECT_TRUE(wait_for_file(folder_.path() / name));
}

TEST_F(ShellTest, ExecuteFileOfAMissingProgramFails)
{
    EXPECT_FALSE(execute_file(u"%app_path%/Nothing.exe", u""));
}

TEST_F(ShellTest, ExecuteFileOpensADocument)
{
    folder_.write("help.htm", "<p>help</p>");
    // A document that is not a program goes to the opener with its expanded full path.
    EXPECT_TRUE(execute_file(u"%app_path%/help.htm", u""));
    ASSERT_TRUE(wait_for_file(folder_.path() / "seen"));
    EXPECT_EQ(folder_.read("seen"), (folder_.path() / "help.htm").string() + "\n");
}

// Only http addresses reach the opener. file:, plain paths and javascript: are refused before the
// script runs, as the missing seen file shows. The accepted address arrives unchanged, & and $(x)
// included.
TEST_F(ShellTest, BrowserGetsWebAddressesOnly)
{
    EXPECT_FALSE(os::open_in_browser(u"file:///etc/passwd"));
    EXPECT_FALSE(os::open_in_browser(u"%app_path%/help.htm"));
    EXPECT_FALSE(os::open_in_browser(u"javascript:alert(1)"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "seen"));
    EXPECT_TRUE(os::open_in_browser(u"http://www.example.org/logo?a=1&b=$(x)"));
    ASSERT_TRUE(wait_for_file(folder_.path() / "seen"));
    EXPECT_EQ(folder_.read("seen"), "http://www.example.org/logo?a=1&b=$(x)\n");
}

} // namespace
