#include "platform/device/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for_file.h"

namespace {

// Arguments that a command shell would split, expand or redirect.
const std::string tricky_names[] = {
    "two words",
    "semi;colon && amp | pipe",
    "$(echo subst) `echo back` $HOME ${x}",
    "quotes ' \" and \\ backslash",
    "glob * ? [a-z] ~",
    "redirect > out < in 2>&1",
    "-starts-with-dash",
};

using test_support::wait_for_file;

// An opener that records its arguments, one per line, instead of starting a browser.
class OpenerTest : public ::testing::Test {
protected:
    OpenerTest()
    {
        folder_.write("opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                    folder_.path().string() + "/opened.tmp\"\nmv \"" +
                                    folder_.path().string() + "/opened.tmp\" \"" +
                                    folder_.path().string() + "/opened\"\n");
        std::filesystem::permissions(folder_.path() / "opener", std::filesystem::perms::owner_all);
        ::setenv("MARVENTO_OPENER", (folder_.path() / "opener").c_str(), 1);
    }
    ~OpenerTest() override { ::unsetenv("MARVENTO_OPENER"); }

    std::string opened()
    {
        EXPECT_TRUE(wait_for_file(folder_.path() / "opened"));
        return folder_.read("opened");
    }

    test_support::ScratchFolder folder_;
};

TEST(Shell, ArgumentsArriveUnchanged)
{
    test_support::ScratchFolder folder;
    std::vector<std::u16string> arguments;
    for (const std::string& name : tricky_names)
        arguments.push_back(folder.wide(name));
    const std::optional<int> status = platform::run_program(u"/usr/bin/touch", arguments);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    for (const std::string& name : tricky_names)
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(std::size(tricky_names)));
}

TEST(Shell, ProgramsAreFoundOnPathAndFailuresReported)
{
    EXPECT_EQ(platform::run_program(u"true", {}), 0);
    EXPECT_EQ(platform::run_program(u"false", {}), 1);
    EXPECT_FALSE(platform::run_program(u"/no/such/program", {}));
    EXPECT_FALSE(platform::start_program(u"no-such-program-anywhere", {}));
}

TEST(Shell, StartedProgramRunsOnItsOwn)
{
    test_support::ScratchFolder folder;
    ASSERT_TRUE(platform::start_program(u"/usr/bin/touch", {folder.wide("made")}));
    EXPECT_TRUE(wait_for_file(folder.path() / "made"));
}

TEST(Shell, OpenStartsAProgramWithTheWholeArgumentText)
{
    test_support::ScratchFolder folder;
    const std::string name = "one argument; with $(blanks) & `more`";
    ASSERT_TRUE(platform::shell_open(u"/usr/bin/touch", folder.wide(name)));
    EXPECT_TRUE(wait_for_file(folder.path() / name));
}

TEST(Shell, OpenTakesAProgramNameEndingInExeAsTheProgram)
{
    test_support::ScratchFolder folder;
    std::filesystem::create_symlink("/usr/bin/touch", folder.path() / "Tool");
    ASSERT_TRUE(platform::shell_open(folder.wide("Tool.exe"), folder.wide("made")));
    EXPECT_TRUE(wait_for_file(folder.path() / "made"));
    EXPECT_FALSE(platform::shell_open(folder.wide("Missing.exe"), u""));
    EXPECT_FALSE(platform::shell_open(folder.wide("missing"), u""));
    EXPECT_FALSE(platform::shell_open(u"", u""));
}

TEST_F(OpenerTest, DocumentsGoToTheOpener)
{
    folder_.write("help.htm", "<html></html>");
    ASSERT_TRUE(platform::shell_open(folder_.wide("help.htm"), u"ignored"));
    EXPECT_EQ(opened(), (folder_.path() / "help.htm").string() + "\n");
}

TEST_F(OpenerTest, WebLinksGoToTheOpenerUnchanged)
{
    const std::u16string link = u"https://example.org/a b?c=1&d=$(x);e`f`";
    ASSERT_TRUE(platform::open_web_address(link));
    EXPECT_EQ(opened(), "https://example.org/a b?c=1&d=$(x);e`f`\n");
}

TEST_F(OpenerTest, OnlyWebLinksAreOpened)
{
    struct Case {
        const char16_t* address;
        bool opens;
    };
    const Case cases[] = {
        {u"http://example.org", true},
        {u"HTTPS://EXAMPLE.ORG/", true},
        {u"http://", false},
        {u"https://", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"/usr/bin/xterm", false},
        {u"-e http://x", false},
        {u" http://x", false},
        {u"ftp://example.org", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::is_web_address(c.address), c.opens);
    EXPECT_FALSE(platform::open_web_address(u"file:///etc/passwd"));
    EXPECT_FALSE(platform::open_web_address(u"javascript:alert(1)"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "opened"));
}

} // namespace
