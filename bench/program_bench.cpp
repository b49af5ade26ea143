// The main program as it runs on the device, measured on the staged Marvento run as a real
// process on the headless 480x640 Pocket PC screen, in a program folder of its own:
//
//   bench_program_bench --benchmark_filter=LoadTotal   the "load total" the program logs, from
//                                                      its load to the main form, per start;
//                                                      /0 with no track of today, /1000000
//                                                      with today's track of 10^6 points
//   bench_program_bench --benchmark_filter=Recording   a minute of recording at 1 Hz from
//                                                      nmea-replay: "cpu_s_per_min" (user and
//                                                      system time after start-up) and
//                                                      "peak_rss_MB" (the process's high-water
//                                                      mark of resident memory), the log off;
//                                                      /0 with the shipped main skin, /1 with
//                                                      its track widths set to 3 million pixels
//                                                      (a skin is outside input: the same CPU)
//
// Targets on the device: load total under 150 ms, under 0.6 s of CPU per minute of recording
// and under 24 MB resident.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/track/stored_track.h"
#include "tests/support/north_walk.h"
#include "tests/support/utc_time.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path stage = fs::path(MARVENTO_BINARY_DIR) / "stage";

// A program folder, home, registry and runtime folder of the benchmark's own, so that the run
// meets no other Marvento and writes nothing of the user's.
struct ProgramFolder {
    ProgramFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "marvento-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
        fs::create_directories(path / "app");
        for (const char* name : {"Marvento", "English.lng"})
            fs::copy_file(stage / name, path / "app" / name, fs::copy_options::none);
        fs::copy(stage / "skins", path / "app" / "skins", fs::copy_options::recursive);
        fs::create_directories(path / "runtime");
        fs::permissions(path / "runtime", fs::perms::owner_all);
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (path / "runtime").c_str(), 1);
        setenv("MARVENTO_REGISTRY", (path / "registry").c_str(), 1);
        setenv("MARVENTO_DISPLAY", "headless", 1);
        setenv("MARVENTO_DEVICE", "pocketpc:480x640", 1);
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // The log on or off and, when port is not empty, the saved receiver on it.
    void write_registry(const std::string& port, bool log = true) const
    {
        std::ofstream out(path / "registry");
        out << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:0000000" << (log ? 1 : 0)
            << "\n";
        if (!port.empty())
            out << "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" << port
                << "\"\n\"baudrate\"=dword:000012c0\n";
    }
    // The log as text: the program writes UTF-16LE, and these lines are ASCII.
    std::string log() const
    {
        std::ifstream in(path / "app" / "Marvento.txt", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }
    fs::path path;
};

struct Process {
    explicit Process(std::vector<std::string> args, const fs::path& output = "/dev/null")
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { end(); }
    // The exit status once the process ended by itself, -1 otherwise.
    int wait()
    {
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void end()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
};

// The folder's main skin compiled again from its source with every track width set to `width`.
bool set_track_widths(const ProgramFolder& folder, int width)
{
    std::ifstream in(MARVENTO_SOURCE_DIR "/skins/default/default.skinsrc");
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const fs::path changed = folder.path / "widths.skinsrc";
    std::ofstream(changed) << std::regex_replace(
        source, std::regex("int (WidthSmall|WidthBig) [0-9]+"), "int $1 " + std::to_string(width));
    Process compiler({MARVENTO_BINARY_DIR "/tools/skin-compiler", changed.string(),
                      (folder.path / "app" / "skins" / "default" / "default.skin").string()});
    return compiler.wait() == 0;
}

template <class Condition>
bool wait_until(Condition condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Seconds after the label in the log, negative when it is not there.
double logged_seconds(const std::string& log, const std::string& label)
{
    const std::size_t at = log.find(label);
    if (at == std::string::npos || log.find('\n', at) == std::string::npos)
        return -1.0;
    return std::stod(log.substr(at + label.size()));
}

// User and system seconds the process used so far (fields 14 and 15 of /proc/<pid>/stat).
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The "VmHWM" line of /proc/<pid>/status in megabytes.
double peak_resident_mb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Today's track of count points in the folder: a walk north since midnight of the local day, so
// a start reopens it.
void write_today_track(const ProgramFolder& folder, std::int64_t count)
{
    if (count == 0)
        return;
    const fs::path today = folder.path / "app" / "tracks" / "today";
    fs::create_directories(today);
    StoredTrack stored((today / "track").u16string());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const DateTime midnight =
        test_support::utc(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    stored.date = midnight;
    stored.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    for (std::int64_t i = 0; i < count; ++i)
        stored.track.append(test_support::north_walk(midnight, i), false);
}

void BM_LoadTotal(benchmark::State& state)
{
    ProgramFolder folder;
    folder.write_registry("");
    write_today_track(folder, state.range(0));
    for (auto _ : state) {
        fs::remove(folder.path / "app" / "Marvento.txt");
        Process program({(folder.path / "app" / "Marvento").string()});
        double seconds = -1.0;
        if (!wait_until(
                [&] { return (seconds = logged_seconds(folder.log(), " load total: ")) >= 0.0; },
                std::chrono::seconds(60))) {
            state.SkipWithError("the program logged no load total");
            break;
        }
        state.SetIterationTime(seconds);
        if (state.range(0) != 0 && folder.log().find("Track::Track {") == std::string::npos) {
            state.SkipWithError("today's track was not reopened");
            break;
        }
        program.end();
    }
}
BENCHMARK(BM_LoadTotal)
    ->ArgName("points")
    ->Arg(0)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_Recording1Hz(benchmark::State& state)
{
    ProgramFolder folder;
    if (state.range(0) != 0 && !set_track_widths(folder, 3000000)) {
        state.SkipWithError("the main skin with wide tracks did not compile");
        return;
    }
    const fs::path link = folder.path / "receiver";
    Process replay({MARVENTO_BINARY_DIR "/tools/nmea-replay",
                    MARVENTO_SOURCE_DIR "/tests/data/nmea/haicom-305N.log", "--pace", "1", "--now",
                    "--loop", "--link", link.string()});
    wait_until([&] { return fs::exists(link); }, std::chrono::seconds(10));
    // As on the device: the log off.
    folder.write_registry(link.string(), false);
    const fs::path marks = folder.path / "app" / "tracks" / "today" / "track.xml";
    for (auto _ : state) {
        Process program({(folder.path / "app" / "Marvento").string()});
        wait_until([&] { return fs::exists(marks); }, std::chrono::seconds(60));
        // The first seconds settle the receiver and the first drawing; then a minute.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double before = cpu_seconds(program.pid);
        std::this_thread::sleep_for(std::chrono::seconds(60));
        state.counters["cpu_s_per_min"] = cpu_seconds(program.pid) - before;
        state.counters["peak_rss_MB"] = peak_resident_mb(program.pid);
        program.end();
    }
}
BENCHMARK(BM_Recording1Hz)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
