#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/text/utf8.h"
#include "tests/support/log_reader.h"

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramFolder::ProgramFolder()
{
    const fs::path stage = fs::path(MARVENTO_BINARY_DIR) / "stage";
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
{
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string error_file = output_.file("stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun()
{
    if (pid_ <= 0 || reaped_)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void ProgramRun::signal(int number) const
{
    if (pid_ > 0 && !reaped_)
        kill(pid_, number);
}

std::optional<int> ProgramRun::wait(std::chrono::seconds limit)
{
    if (pid_ <= 0)
        return std::nullopt;
    wait_for(
        [&] {
            int status = 0;
            if (!reaped_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                if (WIFEXITED(status))
                    exit_status_ = WEXITSTATUS(status);
            }
            return reaped_;
        },
        limit);
    return exit_status_;
}

std::string ProgramRun::error_output() const
{
    return ScratchFolder::read_file(output_.file("stderr"));
}

} // namespace test_support
