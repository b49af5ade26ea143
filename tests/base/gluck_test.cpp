/*
 * Checks that Gluck ends the process with exit code 3. Without a message box hook it prints
 * "place: message" to standard error; with one it hands the hook a request whose caption is the
 * place, whose text is the message, whose flags are 0, and whose owner comes from the source given
 * to set_gluck_owner_source. Each test runs inside an EXPECT_EXIT child, so hooks and sources set
 * there do not reach later tests. Other tests check that the log line reaches the file before the
 * exit and that no exit handler or destructor runs.
 */
#include "base/fatal/gluck.h"

#include "base/fatal/gluck_owner.h"
#include "base/os/registry.h"
#include "platform/files/special_folders.h"
#include "platform/window/message_box.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/log_reader.h"
#include "tests/support/utf16le.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using test_support::utf16le;

std::string narrow(const std::u16string& text)
{
    // Copies each code unit into a char, which keeps text intact only when it is ASCII, as the
    // captions here are.
    return std::string(text.begin(), text.end());
}

class GluckTest : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_path_for_tests(registry_.folder().wide()); }
    void TearDown() override { platform::set_app_path_for_tests(u""); }

    static std::string log_bytes()
    {
        return test_support::ScratchFolder::read_file(test_support::log_path());
    }

    test_support::IsolatedRegistry registry_;
};

int answer_and_report(const platform::MessageBoxRequest& request)
{
    std::fprintf(stderr, "box owner=%d flags=%u caption=[%s] text=[%s]\n", request.owner,
                 request.flags, narrow(request.caption).c_str(), narrow(request.text).c_str());
    // Answering OK lets Gluck go on to exit; the expected pattern matches only the printed
    // request.
    return platform::message_box_id_ok;
}

TEST_F(GluckTest, WithoutADisplayTheMessageGoesToStandardErrorAndTheProcessFails)
{
    EXPECT_EXIT(Gluck(u"CActive::~CActive()", u"Active object is still active"),
                ::testing::ExitedWithCode(3),
                "^CActive::~CActive\\(\\): Active object is still active\n$");
}

TEST_F(GluckTest, TheBoxShowsTheMessageCaptionedWithThePlaceAndOnlyOk)
{
    EXPECT_EXIT(
        {
            platform::set_message_box_hook(answer_and_report);
            Gluck(u"instance != 0", u"Singleton is already instantiated");
        },
        ::testing::ExitedWithCode(3),
        "box owner=0 flags=0 caption=\\[instance != 0\\] text=\\[Singleton is already "
        "instantiated\\]");
}

int form_window()
{
    // A fixed handle, so the child's output can be matched as owner=1234.
    return 1234;
}

TEST_F(GluckTest, TheBoxIsOwnedByTheCurrentFormWhenThereIsOne)
{
    EXPECT_EXIT(
        {
            set_gluck_owner_source(form_window);
            platform::set_message_box_hook(answer_and_report);
            Gluck(u"FormMain", u"M");
        },
        ::testing::ExitedWithCode(3), "box owner=1234 flags=0");
}

TEST_F(GluckTest, TheLineIsInTheLogBeforeTheProcessEnds)
{
    // Log set to 1 under the Ostrel key turns logging on; the file starts with the UTF-16LE mark
    // FF FE and holds "Gluck: message @ place".
    ASSERT_TRUE(os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1));
    EXPECT_EXIT(Gluck(u"CActive::~CActive()", u"M \u00e9"), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(log_bytes(), "\xFF\xFE" + utf16le(u"Gluck: M \u00e9 @ CActive::~CActive()\n"));
}

TEST_F(GluckTest, NoDestructorOrExitHandlerRuns)
{
    // Exit code 3 with only the report on standard error shows that neither the atexit handler nor
    // the static's destructor ran.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran\n", stderr); });
            struct Loud {
                ~Loud() { std::fputs("destructor ran\n", stderr); }
            };
            static Loud loud;
            Gluck(u"where", u"what");
        },
        ::testing::ExitedWithCode(3), "^where: what\n$");
}

} // namespace
