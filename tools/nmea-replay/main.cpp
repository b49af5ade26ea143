// nmea-replay LOG [--rate SENTENCES_PER_S | --pace N] [--now] [--baud N] [--link PATH] [--loop]
//
// A stand-in receiver: serves the sentences of an NMEA log on a pseudo-terminal. Prints the
// terminal's path (or makes PATH a symbolic link to it), then writes the log's sentences, each
// ended by CR LF, at the given rate (default 10 per second), skipping empty lines and lines
// beginning with "#". With --pace it keeps to the log's own timestamps instead, N times faster:
// the sentences of one epoch go out together, and the next epoch follows after the time
// between the two epochs' times of day (RMC and GGA; 1 s when the time goes back, as at the
// start of a loop). A longer step than 10 s is a gap in the log (logging stopped for hours, say):
// it is served as 10 s, and said once on the standard error. With --now the times and dates of
// the RMC and GGA sentences are moved so that the log's first fix is the present moment, the
// gaps shortened alike, and each loop goes on after the last (checksums recomputed): a recorder
// fed by it records today, at the pace it is served. With --baud it speaks only while
// the terminal is set to that speed, as a receiver that answers at one speed only. It ends after
// the last sentence (--loop: starts over) or on SIGINT / SIGTERM, closing the terminal, which its
// reader sees as a lost port.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/support/nmea_sentence.h"

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_signal(int)
{
    stop_requested = 1;
}

struct Options {
    std::string log;
    double rate = 10.0;
    double pace = 0.0;
    bool now = false;
    long baud = 0;
    std::string link;
    bool loop = false;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: nmea-replay LOG [--rate SENTENCES_PER_S | --pace N] [--now] [--baud N] "
                 "[--link PATH] [--loop]\n");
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
        } else if (arg == "--pace" && has_value) {
            options.pace = std::strtod(argv[++i], &end);
            if (*end || !(options.pace > 0))
                return false;
        } else if (arg == "--baud" && has_value) {
            options.baud = std::strtol(argv[++i], &end, 10);
            if (*end || options.baud <= 0)
                return false;
        } else if (arg == "--link" && has_value) {
            options.link = argv[++i];
        } else if (arg == "--now") {
            options.now = true;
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

// Seconds of the day of an RMC or GGA sentence ("$GPRMC,095414.787,..."); negative for other
// sentences and for times that do not read.
double time_of_day(const std::string& sentence)
{
    if (sentence.size() < 14 || sentence[0] != '$' ||
        (sentence.compare(3, 3, "RMC") != 0 && sentence.compare(3, 3, "GGA") != 0) ||
        sentence[6] != ',')
        return -1.0;
    const std::string field = sentence.substr(7, sentence.find(',', 7) - 7);
    if (field.size() < 6 || field.find_first_not_of("0123456789.") != std::string::npos)
        return -1.0;
    const int hours = std::stoi(field.substr(0, 2));
    const int minutes = std::stoi(field.substr(2, 2));
    return hours * 3600.0 + minutes * 60.0 + std::strtod(field.c_str() + 4, nullptr);
}

std::vector<std::string> split_fields(const std::string& sentence)
{
    const std::size_t star = sentence.find('*');
    const std::string body =
        sentence.substr(1, star == std::string::npos ? std::string::npos : star - 1);
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = body.find(',', begin);
        fields.push_back(body.substr(begin, comma - begin));
        if (comma == std::string::npos)
            return fields;
        begin = comma + 1;
    }
}

std::string join_with_checksum(const std::vector<std::string>& fields)
{
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i)
        body += (i > 0 ? "," : "") + fields[i];
    return nmea_sentence(body);
}

// Days since 1970-01-01 of a civil date.
long days_from_civil(long year, long month, long day)
{
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void civil_from_days(long days, long& year, long& month, long& day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long mp = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = year_of_era + era * 400 + (month <= 2);
}

// Seconds since 1970 of an RMC sentence's date and time; negative when it has none.
double rmc_moment(const std::string& sentence)
{
    const double time = time_of_day(sentence);
    if (time < 0.0 || sentence.compare(3, 3, "RMC") != 0)
        return -1.0;
    const std::vector<std::string> fields = split_fields(sentence);
    if (fields.size() < 10 || fields[9].size() != 6 ||
        fields[9].find_first_not_of("0123456789") != std::string::npos)
        return -1.0;
    const long day = std::stol(fields[9].substr(0, 2));
    const long month = std::stol(fields[9].substr(2, 2));
    const long year = 2000 + std::stol(fields[9].substr(4, 2));
    return static_cast<double>(days_from_civil(year, month, day)) * 86400.0 + time;
}

// The sentence with its time of day (and, in RMC, its date) moved by whole seconds.
std::string shifted(const std::string& sentence, long shift)
{
    const double time = time_of_day(sentence);
    if (time < 0.0)
        return sentence;
    std::vector<std::string> fields = split_fields(sentence);
    const double moment = rmc_moment(sentence);
    const long whole = static_cast<long>(moment >= 0.0 ? moment : time) + shift;
    const long days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const long second_of_day = whole - days * 86400;
    const std::size_t fraction = fields[1].find('.');
    char clock[64];
    std::snprintf(clock, sizeof clock, "%02ld%02ld%02ld", second_of_day / 3600,
                  second_of_day / 60 % 60, second_of_day % 60);
    fields[1] = clock + (fraction == std::string::npos ? "" : fields[1].substr(fraction));
    if (moment >= 0.0) {
        long year = 0, month = 0, day = 0;
        civil_from_days(days, year, month, day);
        char date[64];
        std::snprintf(date, sizeof date, "%02ld%02ld%02ld", day, month, year % 100);
        fields[9] = date;
    }
    return join_with_checksum(fields);
}

// The longest step of the log's clock served as it is: a longer one is a gap in the log.
constexpr double longest_step = 10.0;

// The gaps in the log's clock, shortened to the longest step: the whole seconds that the gaps
// before each sentence lose, those of the whole log, and the first gap's ends (times of day).
struct Gaps {
    std::vector<long> lost_before;
    long lost = 0;
    double first_from = -1.0;
    double first_to = -1.0;
};

Gaps find_gaps(const std::vector<std::string>& sentences)
{
    Gaps gaps;
    double epoch = -1.0;
    double lost = 0.0;
    for (const std::string& sentence : sentences) {
        const double time = time_of_day(sentence);
        if (time >= 0.0 && time != epoch) {
            if (epoch >= 0.0 && time - epoch > longest_step) {
                if (gaps.first_from < 0.0) {
                    gaps.first_from = epoch;
                    gaps.first_to = time;
                }
                lost += time - epoch - longest_step;
            }
            epoch = time;
        }
        gaps.lost_before.push_back(static_cast<long>(lost));
    }
    gaps.lost = static_cast<long>(lost);
    return gaps;
}

std::string clock_text(double time_of_day)
{
    const long seconds = static_cast<long>(time_of_day);
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

void tell_gaps(const Gaps& gaps)
{
    if (gaps.first_from < 0.0)
        return;
    std::fprintf(stderr,
                 "nmea-replay: the log's clock jumps from %s to %s; every gap over %g s is "
                 "served as %g s\n",
                 clock_text(gaps.first_from).c_str(), clock_text(gaps.first_to).c_str(),
                 longest_step, longest_step);
}

// Moves the log to the present: the shift of the first loop and the length of one loop, in
// whole seconds.
struct Shift {
    long first = 0;
    long loop = 0;
};

Shift shift_to_now(const std::vector<std::string>& sentences)
{
    double first = -1.0, last = -1.0;
    for (const std::string& sentence : sentences) {
        const double moment = rmc_moment(sentence);
        if (moment < 0.0)
            continue;
        if (first < 0.0)
            first = moment;
        last = moment;
    }
    if (first < 0.0)
        return Shift{};
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return Shift{static_cast<long>(now - static_cast<long>(first)),
                 static_cast<long>(last - first) + 1};
}

// How long to wait before the sentence: by the rate, or by the step of the log's clock.
std::chrono::duration<double> wait_before(const std::string& sentence, double& epoch,
                                          const Options& options)
{
    if (options.pace <= 0.0)
        return std::chrono::duration<double>(1.0 / options.rate);
    const double time = time_of_day(sentence);
    if (time < 0.0 || time == epoch)
        return std::chrono::duration<double>(0.0);
    double step = epoch < 0.0 ? 0.0 : time - epoch;
    if (step <= 0.0)
        step = 1.0;
    epoch = time;
    return std::chrono::duration<double>(std::min(step, longest_step) / options.pace);
}

void replay(const Terminal& terminal, const std::vector<std::string>& sentences,
            const Options& options)
{
    using clock = std::chrono::steady_clock;
    if (sentences.empty())
        return;
    double epoch = -1.0;
    std::size_t index = 0;
    const Shift shift = options.now ? shift_to_now(sentences) : Shift{};
    const Gaps gaps = find_gaps(sentences);
    if (options.pace > 0.0 || options.now)
        tell_gaps(gaps);
    long loops = 0;
    // The first sentence goes out at once; at pace, it sets the log's clock.
    auto next = clock::now();
    if (options.pace > 0.0)
        wait_before(sentences[index], epoch, options);
    while (!stop_requested && index < sentences.size()) {
        drain(terminal);
        std::this_thread::sleep_until(next);
        if (!speaks(terminal, options.baud)) {
            // Silent at the wrong speed; the log waits for the right one.
            next = clock::now() + std::chrono::milliseconds(10);
            continue;
        }
        const std::string& sentence = sentences[index];
        const long moved = shift.first + loops * (shift.loop - gaps.lost) - gaps.lost_before[index];
        if (!write_all(terminal, options.now ? shifted(sentence, moved) : sentence))
            return;
        ++index;
        if (index == sentences.size() && options.loop) {
            index = 0;
            ++loops;
        }
        if (index < sentences.size())
            next += std::chrono::duration_cast<clock::duration>(
                wait_before(sentences[index], epoch, options));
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
