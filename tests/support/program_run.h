#pragma once

// The staged Marvento as the user starts it: a program folder of the test's own holding the
// program with the shipped skins and language file, and the program run in it as a real process
// on the headless display, its standard error kept in a file.
//
//   ProgramFolder folder;                        // a copy of the stage folder's program
//   ProgramRun run(folder.program(), {});
//   ASSERT_TRUE(wait_for([&] { return folder.log().find(u"load total") != ...; }));
//   run.signal(SIGTERM);
//   EXPECT_EQ(run.wait(), 0);

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

// Polls until done or the limit passes; true when done.
bool wait_for(const std::function<bool()>& done,
              std::chrono::seconds limit = std::chrono::seconds(60));

class ProgramFolder {
public:
    // Copies the staged program, its skins, language file, help and pictures.
    ProgramFolder();
    const std::filesystem::path& path() const { return scratch_.path(); }
    std::filesystem::path program() const { return path() / "Marvento"; }
    // The program's log ("Marvento.txt") as UTF-8; "" while there is none.
    std::string log() const;
    // Adds the launcher MarventoCommands with its splash bitmap.
    void add_launcher() const;
    // Replaces a shipped skin file ("default/default.skin", "settings/dialogs.skin").
    void replace_skin(const std::string& name, const std::string& bytes) const;

private:
    ScratchFolder scratch_;
};

// The processes running the program file, by the links of /proc/<pid>/exe.
std::vector<pid_t> processes_of(const std::filesystem::path& program);

class ProgramRun {
public:
    // Starts the program with the arguments; its standard error goes to a file. The program,
    // and what it starts, is killed when the run is destroyed or the test program dies.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments);

    bool started() const { return process_.started(); }
    void signal(int number) const { process_.signal(number); }
    // The exit status, or nothing when the program did not exit normally within the limit.
    std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return process_.wait(limit);
    }
    // What the program wrote on standard error so far.
    std::string error_output() const;

private:
    ScratchFolder output_;
    ChildProcess process_;
};

} // namespace test_support
