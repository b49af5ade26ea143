#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>

namespace {

// A program that ended, and was waited for, keeps its number until the object goes: nothing it
// signals (the program, its group) can be a process that took the number meanwhile. Then it is
// reaped.
TEST(ChildProcess, TheProgramKeepsItsNumberUntilTheObjectGoes)
{
    const struct {
        const char* script;
        int status;
    } cases[] = {{"exit 3", 3}, {"exit 0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        pid_t pid = -1;
        {
            test_support::ChildProcess program({"/bin/sh", "-c", c.script}, {});
            ASSERT_TRUE(program.started());
            pid = program.pid();
            EXPECT_EQ(program.wait(std::chrono::seconds(10)), c.status);
            program.signal(SIGTERM);
            EXPECT_EQ(kill(pid, 0), 0) << "the number was given up before the object went";
            EXPECT_EQ(kill(-pid, 0), 0) << "the group's number was given up";
        }
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "not reaped";
    }
}

} // namespace
