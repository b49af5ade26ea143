#pragma once

// Host tools of the X server (xclip, xdotool) run from the tests against a virtual X server
// (xvfb_server.h), with the program's own events taken meanwhile: the clipboard tools talk to
// the program's window while they run.

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace test_support {

// Runs `arguments` on `display` with standard input from `input` and standard output into
// `output`, calling `pump` until it ends. Its exit status, or -1 when it could not run.
inline int run_x_tool(const std::vector<std::string>& arguments, const std::string& display,
                      const std::filesystem::path& input, const std::filesystem::path& output,
                      const std::function<void()>& pump)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::vector<std::string> environment{"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (started != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        pump();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string read_text_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace test_support
