// The main program as it runs on the device, measured on the staged Marvento run as a real
// process on the headless 480x640 Pocket PC screen, in a program folder of its own:
//
//   bench_program_bench --benchmark_filter=LoadTotal   the "load total" the program logs, from
//                                                      its load to the main form, per start:
//                                                      /0 with today's folder empty, /1000000
//                                                      with a day of 10^6 points to reopen,
//                                                      its last minute recorded after the last
//                                                      save of its marks and distance (a crash)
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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document/day_distance.h"
#include "app/track/stored_track.h"
#include "gps/geo/geodesy.h"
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

// Today's track of the folder: a walk north at 2 m/s, 20 fixes a second so that 10^6 fit in one
// day, whose marks were saved last a minute before its end, as a crash leaves them.
void write_today_track(const ProgramFolder& folder, int count)
{
    if (count == 0)
        return;
    const fs::path folder_today = folder.path / "app" / "tracks" / "today";
    fs::create_directories(folder_today);
    StoredTrack today((folder_today / "track").u16string());
    const std::u16string day_distance_path = (folder_today / "track.distance").u16string();
    today.reset();
    const DateTime start = test_support::utc(2009, 1, 5, 6);
    today.date = start;
    today.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    constexpr int per_second = 20;
    const int saved_at = std::max(0, count - 60 * per_second);
    for (int i = 0; i < count; ++i) {
        if (i == saved_at) {
            today.marks[0].value = 0.1 * std::max(i - 1, 0);
            today.save();
            DayDistance(day_distance_path).save(today, today.marks[0].value);
        }
        gps::Point fix;
        fix.latitude = 46.0 + 0.1 * i / gps::metres_per_degree_latitude;
        fix.longitude = 7.0;
        fix.altitude = 500.0;
        fix.time =
            DateTime::from_ticks(start.ticks() + static_cast<std::uint64_t>(i) *
                                                     DateTime::ticks_per_second / per_second);
        fix.speed = 2.0;
        fix.satellites = 8;
        fix.hdop = 1.0;
        today.track.append(fix, false);
    }
    today.track.flush();
    today.read_in_part = true; // the marks stay as saved before the crash
}

void BM_LoadTotal(benchmark::State& state)
{
    ProgramFolder folder;
    folder.write_registry("");
    const fs::path today = folder.path / "app" / "tracks" / "today";
    write_today_track(folder, static_cast<int>(state.range(0)));
    const fs::path crashed = folder.path / "crashed";
    if (fs::exists(today))
        fs::copy(today, crashed, fs::copy_options::recursive);
    for (auto _ : state) {
        if (fs::exists(crashed)) {
            fs::remove_all(today);
            fs::copy(crashed, today, fs::copy_options::recursive);
        }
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
