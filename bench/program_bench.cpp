// The main program as it runs on the device, measured on the staged Marvento run as a real
// process on a headless Pocket PC screen (480x640; 240x320 for the path ridden to and fro), in
// a program folder of its own:
//
//   bench_program_bench --benchmark_filter=LoadTotal     the "load total" the program logs, from
//                                                        its load to the main form, per start:
//                                                        /0 with today's folder empty, /1000000
//                                                        with a day of 10^6 points to reopen,
//                                                        its last minute recorded after the last
//                                                        save of its marks and distance (a crash)
//   bench_program_bench --benchmark_filter=Recording1Hz  a minute of recording at 1 Hz from
//                                                        nmea-replay: "cpu_s_per_min" (user and
//                                                        system time after start-up) and
//                                                        "peak_rss_MB" (the process's high-water
//                                                        mark of resident memory), the log off;
//                                                        /0 with the shipped main skin, /1 with
//                                                        its track widths set to 3 million pixels
//                                                        (a skin is outside input: the same CPU)
//   bench_program_bench --benchmark_filter=ToAndFro      one 2 km path ridden to and fro, today's
//                                                        track reopened with 2,000, 40,000 or
//                                                        10^6 points of it and the next fixes
//                                                        served by nmea-replay, 12 Hz fixes at 4
//                                                        times their pace, the log off:
//                                                        "cpu_ms_per_fix" (user and system time
//                                                        per fix recorded) over "fixes", about
//                                                        2,000 recorded once start-up settled
//
// Targets on the device: load total under 150 ms, under 0.6 s of CPU per minute of recording
// and under 24 MB resident; a fix on the path ridden to and fro costs at 40,000 and 10^6 points
// at most 1.5 times what it costs at 2,000.
//
// The path ridden to and fro is bench_recording_bench's BM_RecordFixToAndFro, which measures the
// UI thread alone on the same screen, in-process, handing the Document one fix after the other.
// Here the figure is the whole process's: the port's reader thread and its reads, the parsing
// of each epoch's sentences and the timers count too, the fixes come at a pace with the program
// idle between them, and today's track is the one the program reopened at its start. The two
// figures are not one number; each is held early against late in the day. The program's day is
// the one its clock shows in a zone of fixed offset where the path's first fix fell a minute
// after midnight, so that a day's fixes lie before the present moment whatever the hour the
// benchmark runs, and the fixes served continue today's track.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document/day_distance.h"
#include "app/track/stored_track.h"
#include "bench/support/nmea_path_log.h"
#include "bench/support/path_today_track.h"
#include "bench/support/to_and_fro_path.h"
#include "gps/geo/geodesy.h"
#include "gps/track/track_point_record.h"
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

// A zone of fixed offset ("TZ") in which `moment` (UTC) falls a minute after midnight, give or
// take half a minute, for as long as it lives: the program's day then holds a day's fixes before
// the present moment and the minutes after it, whatever the hour the benchmark runs.
class ZoneOfDay {
public:
    explicit ZoneOfDay(const DateTime& moment)
    {
        if (const char* zone = getenv("TZ"))
            saved_ = zone;
        constexpr long day = 86400;
        const long second_of_day = moment.hour() * 3600L + moment.minute() * 60L +
                                   static_cast<long>(moment.calendar().second);
        long ahead = ((60 - second_of_day) % day + day) % day;
        ahead = (ahead + 30) / 60 * 60;
        if (ahead > day / 2)
            ahead -= day;
        // The zone's offset counts west of Greenwich.
        const long west = -ahead;
        char zone[32];
        std::snprintf(zone, sizeof zone, "MVB%c%02ld:%02ld", west < 0 ? '-' : '+',
                      std::labs(west) / 3600, std::labs(west) / 60 % 60);
        setenv("TZ", zone, 1);
    }
    ~ZoneOfDay()
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
    }
    ZoneOfDay(const ZoneOfDay&) = delete;
    ZoneOfDay& operator=(const ZoneOfDay&) = delete;

private:
    std::optional<std::string> saved_;
};

// The points in a level-0 file: the count the program last flushed.
std::int64_t flushed_points(const fs::path& level_0)
{
    std::error_code missing;
    const std::uintmax_t bytes = fs::file_size(level_0, missing);
    return missing ? 0 : static_cast<std::int64_t>(bytes / TrackPointRecord::kSize);
}

// Waits until level 0 holds `count` points; returns the count then, 0 after `limit`. The program
// flushes its levels whenever one level's buffer fills, a few hundred fixes apart here, so the
// count read right after a flush is every fix it recorded.
std::int64_t wait_for_points(const fs::path& level_0, std::int64_t count,
                             std::chrono::seconds limit)
{
    std::int64_t points = 0;
    const bool reached =
        wait_until([&] { return (points = flushed_points(level_0)) >= count; }, limit);
    return reached ? points : 0;
}

void BM_RecordingToAndFro(benchmark::State& state)
{
    // Fixes recorded before the window, while the reopened track's first drawing settles; the
    // window; and the fixes served in all, enough for the window to end at a flush.
    constexpr std::int64_t settling = 500;
    constexpr std::int64_t window = 2000;
    constexpr std::int64_t served = 3500;
    // The last stored fix lies this far before the present moment.
    constexpr std::int64_t lead_seconds = 10;
    ProgramFolder folder;
    setenv("MARVENTO_DEVICE", "pocketpc:240x320", 1);
    // Today's track ends on the first fix of a way, which the receiver goes on from.
    const std::int64_t stored = state.range(0) + 1;
    const DateTime start = DateTime::from_ticks(
        DateTime::utc_now().ticks() -
        static_cast<std::uint64_t>(((stored - 1) / ToAndFroPath::fixes_per_second + lead_seconds) *
                                   DateTime::ticks_per_second));
    const ZoneOfDay zone(start);
    const ToAndFroPath path(start);
    const PathFixes fixes = [&path](std::int64_t i) { return path.fix(i); };
    const fs::path today = folder.path / "app" / "tracks" / "today";
    write_path_today_track(today, fixes, stored);
    const fs::path log = folder.path / "receiver.nmea";
    if (!write_nmea_path_log(log, fixes, stored, served)) {
        state.SkipWithError("the receiver's log could not be written");
        return;
    }
    const fs::path level_0 = today / "track.0";
    for (auto _ : state) {
        // Served only once the program listens at the saved speed: its opening of the port
        // drops what waits there.
        const fs::path link = folder.path / "receiver";
        Process replay({MARVENTO_BINARY_DIR "/tools/nmea-replay", log.string(), "--pace", "4",
                        "--baud", "4800", "--link", link.string()});
        wait_until([&] { return fs::exists(link); }, std::chrono::seconds(10));
        folder.write_registry(link.string(), false);
        Process program({(folder.path / "app" / "Marvento").string()});
        const std::int64_t first =
            wait_for_points(level_0, stored + settling, std::chrono::minutes(5));
        const double before = cpu_seconds(program.pid);
        const std::int64_t last =
            first == 0 ? 0 : wait_for_points(level_0, first + window, std::chrono::minutes(2));
        const double cpu = cpu_seconds(program.pid) - before;
        if (first != 0 && last != 0) {
            replay.wait();
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        program.end();
        // Fixes the program refused, or a new day's track, would measure nothing of the
        // recording's path.
        if (first == 0 || last == 0 || flushed_points(level_0) != stored + served) {
            state.SkipWithError("the program did not record every fix served into today's track");
            break;
        }
        state.counters["cpu_ms_per_fix"] = 1000.0 * cpu / static_cast<double>(last - first);
        state.counters["fixes"] = static_cast<double>(last - first);
    }
}
BENCHMARK(BM_RecordingToAndFro)
    ->ArgName("points")
    ->Arg(2000)
    ->Arg(40000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
