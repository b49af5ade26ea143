/*
 * Stages and runs the program for end-to-end tests: ProgramFolder copies the staged files into a
 * scratch folder, ProgramRun starts a program through ChildProcess with its standard error in a
 * file of its own scratch folder, and wait_for and processes_of let a test poll for what follows.
 */
#include "tests/support/program_run.h"

#include <thread>

#include "platform/text/utf8.h"
#include "tests/support/log_reader.h"

namespace test_support {

namespace fs = std::filesystem;

bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only after done() fails, so done() is asked at least once, even
        // with a zero limit.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramFolder::ProgramFolder()
{
    const fs::path stage = fs::path(MARVENTO_BINARY_DIR) / "stage";
    // copy_file throws when a staged file is missing or already copied, so a test fails at its
    // start.
    for (const char* name : {"Marvento", "English.lng", "portal.txt", "help.html"})
        fs::copy_file(stage / name, path() / name);
    for (const char* folder : {"skins", "fun"})
        fs::copy(stage / folder, path() / folder, fs::copy_options::recursive);
}

std::string ProgramFolder::log() const
{
    return platform::utf16_to_utf8(read_utf16(path() / "Marvento.txt"));
}

void ProgramFolder::add_launcher() const
{
    const fs::path stage = fs::path(MARVENTO_BINARY_DIR) / "stage";
    for (const char* name : {"MarventoCommands", "splash.bmp"})
        fs::copy_file(stage / name, path() / name);
}

std::vector<pid_t> processes_of(const fs::path& program)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        // An unreadable link (another user's process, or one gone meanwhile) gives an empty path
        // and is passed over.
        if (fs::read_symlink(entry.path() / "exe", unreadable) == program)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

void ProgramFolder::replace_skin(const std::string& name, const std::string& bytes) const
{
    ScratchFolder::write_file(path() / "skins" / name, bytes);
}

ProgramRun::ProgramRun(const fs::path& program, const std::vector<std::string>& arguments)
    : process_(
          [&] {
              std::vector<std::string> args = {program.string()};
              args.insert(args.end(), arguments.begin(), arguments.end());
              return args;
          }(),
          {.error_file = output_.file("stderr").string()})
{}

std::string ProgramRun::error_output() const
{
    return ScratchFolder::read_file(output_.file("stderr"));
}

} // namespace test_support
