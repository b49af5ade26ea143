// The fatal reporter's flush of what is recorded runs only on the thread that writes it, whatever
// thread raises the fatal report.

#include "base/fatal/gluck.h"

#include "base/fatal/gluck_flush.h"
#include "platform/files/special_folders.h"
#include "tests/support/isolated_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

void report_flush()
{
    std::fputs("flushed\n", stderr);
}

class GluckFlushTest : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_path_for_tests(registry_.folder().wide()); }
    void TearDown() override { platform::set_app_path_for_tests(u""); }

    test_support::IsolatedRegistry registry_;
};

TEST_F(GluckFlushTest, TheFlushRunsOnTheThreadThatInstalledIt)
{
    EXPECT_EXIT(
        {
            set_gluck_flush(report_flush);
            Gluck(u"where", u"what");
        },
        ::testing::ExitedWithCode(3), "^flushed\nwhere: what\n$");
}

// A completion thread that raises a fatal (the scheduler's notify, under its lock) would flush
// today's track while the UI thread appends to it.
TEST_F(GluckFlushTest, AFatalRaisedOnAnotherThreadDoesNotRunTheFlush)
{
    EXPECT_EXIT(
        {
            set_gluck_flush(report_flush);
            std::thread completion([] { Gluck(u"where", u"what"); });
            completion.join();
        },
        ::testing::ExitedWithCode(3), "^where: what\n$");
}

} // namespace
