// nmea-replay LOG [--rate SENTENCES_PER_S] [--baud N] [--link PATH] [--loop]
//
// A stand-in receiver: serves the sentences of an NMEA log on a pseudo-terminal. Prints the
// terminal's path (or makes PATH a symbolic link to it), then writes the log's sentences, each
// ended by CR LF, at the given rate (default 10 per second), skipping empty lines and lines
// beginning with "#". With --baud it speaks only while the terminal is set to that speed, as a
// receiver that answers at one speed only. It ends after the last sentence (--loop: starts
// over) or on SIGINT / SIGTERM, closing the terminal, which its reader sees as a lost port.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_signal(int)
{
    stop_requested = 1;
}

struct Options {
    std::string log;
    double rate = 10.0;
    long baud = 0;
    std::string link;
    bool loop = false;
};

int usage()
{
    std::fprintf(
        stderr,
        "usage: nmea-replay LOG [--rate SENTENCES_PER_S] [--baud N] [--link PATH] [--loop]\n");
    return 2;
}

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        char* end = nullptr;
        if (arg == "--rate" && has_value) {
            options.rate = std::strtod(argv[++i], &end);
            if (*end || !(options.rate > 0))
                return false;
        } else if (arg == "--baud" && has_value) {
            options.baud = std::strtol(argv[++i], &end, 10);
            if (*end || options.baud <= 0)
                return false;
        } else if (arg == "--link" && has_value) {
            options.link = argv[++i];
        } else if (arg == "--loop") {
            options.loop = true;
        } else if (options.log.empty() && !arg.empty() && arg[0] != '-') {
            options.log = arg;
        } else {
            return false;
        }
    }
    return !options.log.empty();
}

bool read_sentences(const std::string& path, std::vector<std::string>& sentences)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        sentences.push_back(line + "\r\n");
    }
    return true;
}

long baud_of(speed_t speed)
{
    static const struct {
        speed_t speed;
        long baud;
    } table[] = {
        {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},
        {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const auto& entry : table)
        if (entry.speed == speed)
            return entry.baud;
    return 0;
}

// The pseudo-terminal: the master that this tool writes, and the slave held open so its
// settings can be read and a reader's close does not hang up the master.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slave_path;
};

bool open_terminal(Terminal& terminal)
{
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0)
        return false;
    const char* name = ptsname(terminal.master);
    if (!name)
        return false;
    terminal.slave_path = name;
    terminal.slave = open(name, O_RDWR | O_NOCTTY);
    if (terminal.slave < 0)
        return false;
    termios settings{};
    if (tcgetattr(terminal.slave, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(terminal.slave, TCSANOW, &settings);
    }
    const int flags = fcntl(terminal.master, F_GETFL);
    return fcntl(terminal.master, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool speaks(const Terminal& terminal, long baud)
{
    if (baud == 0)
        return true;
    termios settings{};
    return tcgetattr(terminal.slave, &settings) == 0 && baud_of(cfgetispeed(&settings)) == baud;
}

// Discards what comes back from the terminal (an echo, should a reader turn it on).
void drain(const Terminal& terminal)
{
    char sink[256];
    while (read(terminal.master, sink, sizeof sink) > 0) {
    }
}

// Writes all of `text`, waiting while the terminal's buffer is full.
bool write_all(const Terminal& terminal, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size() && !stop_requested) {
        const ssize_t wrote = write(terminal.master, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        drain(terminal);
        pollfd watch{terminal.master, POLLOUT, 0};
        poll(&watch, 1, 20);
    }
    return true;
}

// A hang-up drops what the reader has not read yet: the last sentences wait until they are read.
// What the master wrote reaches the reader's queue a moment later, so an empty queue counts only
// once it has stayed empty for a quarter of a second. A busy machine may keep the reader away
// for long; only a reader that never comes (a minute) loses them.
void let_reader_take_the_rest(const Terminal& terminal)
{
    int empty_checks = 0;
    for (int tries = 0; tries < 6000 && !stop_requested && empty_checks < 25; ++tries) {
        int waiting = 0;
        if (ioctl(terminal.slave, FIONREAD, &waiting) != 0)
            return;
        empty_checks = waiting == 0 ? empty_checks + 1 : 0;
        drain(terminal);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void replay(const Terminal& terminal, const std::vector<std::string>& sentences,
            const Options& options)
{
    using clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / options.rate));
    auto next = clock::now();
    std::size_t index = 0;
    while (!stop_requested && index < sentences.size()) {
        drain(terminal);
        std::this_thread::sleep_until(next);
        next += interval;
        if (!speaks(terminal, options.baud)) {
            // Silent at the wrong speed; the log waits for the right one.
            next = clock::now() + std::chrono::milliseconds(10);
            continue;
        }
        if (!write_all(terminal, sentences[index]))
            return;
        ++index;
        if (index == sentences.size() && options.loop)
            index = 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options))
        return usage();
    std::vector<std::string> sentences;
    if (!read_sentences(options.log, sentences)) {
        std::fprintf(stderr, "nmea-replay: cannot read %s\n", options.log.c_str());
        return 1;
    }
    Terminal terminal;
    if (!open_terminal(terminal)) {
        std::fprintf(stderr, "nmea-replay: cannot open a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return 1;
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGPIPE, SIG_IGN);
    if (!options.link.empty()) {
        unlink(options.link.c_str());
        if (symlink(terminal.slave_path.c_str(), options.link.c_str()) != 0) {
            std::fprintf(stderr, "nmea-replay: cannot link %s: %s\n", options.link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", terminal.slave_path.c_str());
    std::fflush(stdout);
    replay(terminal, sentences, options);
    let_reader_take_the_rest(terminal);
    if (!options.link.empty())
        unlink(options.link.c_str());
    close(terminal.slave);
    close(terminal.master);
    return 0;
}
