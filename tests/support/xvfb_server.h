#pragma once

// A virtual X server of the test's own, for the runs in a real SDL2 window.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/scoped_environment.h"

inline bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// A virtual X server of our own on the first free display number from :90, ended with the
// test (and with this process, should it die first).
class Xvfb {
public:
    Xvfb()
    {
        for (int number = 90; number < 130 && pid_ <= 0; ++number)
            if (!taken(number))
                try_start(number);
    }
    ~Xvfb()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return pid_ > 0; }
    std::string name() const { return ":" + std::to_string(number_); }

private:
    static bool taken(int number)
    {
        const std::string n = std::to_string(number);
        return access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0 ||
               access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0;
    }

    // Xvfb writes the display number to -displayfd once it takes connections.
    void try_start(int number)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0)
            exec_server(number, ready[1]);
        close(ready[1]);
        if (pid > 0 && wait_ready(ready[0])) {
            pid_ = pid;
            number_ = number;
        } else if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        close(ready[0]);
    }

    [[noreturn]] static void exec_server(int number, int ready_fd)
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Descriptor 3 carries the display number; dup2 onto itself would keep close-on-exec.
        if (ready_fd == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(ready_fd, 3);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, 1);
        dup2(null, 2);
        const std::string display = ":" + std::to_string(number);
        // A key's release that comes late on a busy machine starts no key repeat: the repeat
        // begins only after ten minutes held.
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               "-ardelay", "600000", "-displayfd", "3", static_cast<char*>(nullptr));
        _exit(127);
    }

    // The number ends with a line break, written separately; the server ends itself when it
    // cannot write that.
    static bool wait_ready(int fd)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            char c = 0;
            if (poll(&p, 1, 5000) != 1 || read(fd, &c, 1) != 1)
                return false;
            if (c == '\n')
                return true;
        }
    }

    pid_t pid_ = -1;
    int number_ = 0;
};

// The display of the programs a test starts: real SDL2 windows on a virtual X server of the
// test's own, while the holder lives.
struct VirtualDisplay {
    Xvfb server;
    test_support::ScopedEnvironment x_display{"DISPLAY", server.name()};
    test_support::ScopedEnvironment backend{"MARVENTO_DISPLAY", "sdl"};
};
