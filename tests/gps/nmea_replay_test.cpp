// nmea-replay as the demo of `make run` uses it: a log served at its own pace, moved to the
// present and over and over.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "nmea_test_support.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/scratch_folder.h"

namespace {

using nmea_test::sentence;

// Seconds since the start of 2000 of an RMC's time and date (ddmmyy, years 2000 to 2099).
long rmc_seconds(const std::string& rmc)
{
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (std::size_t comma; (comma = rmc.find(',', begin)) != std::string::npos; begin = comma + 1)
        fields.push_back(rmc.substr(begin, comma - begin));
    const std::string& time = fields.at(1);
    const std::string& date = fields.at(9);
    const int day = std::stoi(date.substr(0, 2));
    const int month = std::stoi(date.substr(2, 2));
    const int year = 2000 + std::stoi(date.substr(4, 2));
    const std::chrono::sys_days days = std::chrono::year_month_day(
        std::chrono::year(year), std::chrono::month(month), std::chrono::day(day));
    const long since_2000 = (days - std::chrono::sys_days(std::chrono::year(2000) / 1 / 1)).count();
    return since_2000 * 86400 + std::stol(time.substr(0, 2)) * 3600 +
           std::stol(time.substr(2, 2)) * 60 + std::stol(time.substr(4, 2));
}

// The RMC sentences that the terminal at `path` gives, up to `count` of them (fewer when it
// falls silent for 5 s or is closed).
std::vector<std::string> read_rmc(const std::string& path, std::size_t count)
{
    std::vector<std::string> found;
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0)
        return found;
    std::string pending;
    while (found.size() < count) {
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, 5000) <= 0)
            break;
        char bytes[512];
        const ssize_t read_count = read(fd, bytes, sizeof bytes);
        if (read_count <= 0)
            break;
        pending.append(bytes, static_cast<std::size_t>(read_count));
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            if (line.compare(3, 3, "RMC") == 0 && found.size() < count)
                found.push_back(line);
        }
    }
    close(fd);
    return found;
}

// A log whose clock jumps from 00:00:41 to 07:36:58 (the receiver logged two stretches of a
// day), served at 20 times its pace, moved to now, twice: the jump is served as 10 s of the
// log's clock, in the times of the sentences too, and the second loop goes on a second after
// the first. The replay says so once.
TEST(NmeaReplay, ShortensAGapInTheLogAndSaysSoOnce)
{
    const test_support::ScratchFolder folder;
    std::string log;
    for (const char* time : {"000039", "000040", "000041", "073658", "073659", "073700"}) {
        log += sentence(std::string("GPRMC,") + time +
                        ".00,A,4807.038,N,01131.000,E,0.5,10.0,171226,,,A");
        log += sentence(std::string("GPGGA,") + time +
                        ".00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    }
    folder.write("gap.log", log);
    const std::string errors = folder.file("errors.txt").string();

    const auto start = std::chrono::steady_clock::now();
    test_support::ReplayPeer replay(folder.file("gap.log").string(),
                                    {"--pace", "20", "--now", "--loop"}, errors);
    const std::vector<std::string> rmc = read_rmc(replay.path(), 12);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    replay.stop();

    ASSERT_EQ(rmc.size(), 12u);
    std::vector<long> steps;
    for (std::size_t i = 1; i < rmc.size(); ++i)
        steps.push_back(rmc_seconds(rmc[i]) - rmc_seconds(rmc[i - 1]));
    EXPECT_EQ(steps, (std::vector<long>{1, 1, 10, 1, 1, 1, 1, 1, 10, 1, 1}));
    // 2 x 4 steps of 1 s, 2 gaps of 10 s and the loop's step of 1 s, at 20 times the pace.
    EXPECT_LT(waited, 5.0);
    EXPECT_EQ(folder.read("errors.txt"),
              "nmea-replay: the log's clock jumps from 00:00:41 to 07:36:58; every gap over 10 s "
              "is served as 10 s\n");
}

// A replay is reached at its path alone while it serves: once it stopped, that path leads to no
// terminal, even when the next replay is given the terminal the first one had (the system hands
// a closed terminal's number to the next one opened). A reader that tries its lost port again
// never takes another replay's receiver.
TEST(NmeaReplay, APathLeadsToItsOwnReplayAloneAndToNothingOnceItStopped)
{
    std::optional<test_support::ReplayPeer> first;
    first.emplace("haicom-305N.log", std::vector<std::string>{"--rate", "50", "--loop"});
    const std::string path = first->path();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(read_rmc(path, 1).size(), 1u);
    first.reset();

    const test_support::ReplayPeer next("haicom-305N.log", {"--rate", "50", "--loop"});
    ASSERT_FALSE(next.path().empty());
    EXPECT_NE(next.path(), path);
    EXPECT_TRUE(read_rmc(path, 1).empty()) << path << " serves another replay";
    EXPECT_EQ(read_rmc(next.path(), 1).size(), 1u);
}

} // namespace
