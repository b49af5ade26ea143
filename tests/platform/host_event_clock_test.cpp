#include "platform/display/detail/host_event_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using platform::detail::HostEventClock;

namespace {

constexpr std::uint32_t wrap_ms = 0xFFFFFFFFu;

// An event the host stamped `host_ms`, read at `seen_ms` of our clock, and the time it must be
// given.
struct Reading {
    std::uint32_t host_ms;
    std::uint64_t seen_ms;
    std::uint64_t given_ms;
};

struct Case {
    std::string name;
    std::vector<Reading> readings;
};

// The host's clock stands 4000 ms behind ours unless a case says otherwise.
const Case cases[] = {
    {"the first reading binds", {{1000, 5000, 5000}}},
    {"a prompter reading tightens the bound",
     {{1000, 5050, 5050}, {1100, 5110, 5110}, {1200, 5300, 5211}}},
    {"an event read late is given the bound's time",
     {{1000, 5002, 5002}, {1100, 5400, 5103}, {1500, 5800, 5503}}},
    {"a late reading loosens no bound",
     {{1000, 5001, 5001}, {1100, 5900, 5102}, {1110, 5901, 5112}}},
    {"times given never go back", {{1300, 5300, 5300}, {1250, 5301, 5300}}},
    // The stamps wrap from 2^32 - 1 to 0; our clock runs on.
    {"the stamps' wrap",
     {{wrap_ms - 255, 10000, 10000},
      {wrap_ms, 10255, 10255},
      {0x10, 10272, 10272},
      {0x20, 10600, 10289}}},
    // The bound rises 1 ms for each second begun since the reading that set it, so that a host
    // clock running up to 1 ms a second slower than ours never puts an event before it happened.
    {"no allowance at the reading that set the bound", {{1000, 5000, 5000}, {1000, 5000, 5000}}},
    {"1 ms in the first second begun since", {{1000, 5000, 5000}, {1001, 5900, 5002}}},
    {"2 ms in the second second begun since", {{1000, 5000, 5000}, {2000, 6500, 6002}}},
    {"10 ms in the tenth second begun since", {{1000, 5000, 5000}, {10000, 14800, 14010}}},
    {"a prompt reading brings the risen bound down",
     {{1000, 5000, 5000}, {10000, 14800, 14010}, {10100, 14103, 14103}, {10200, 14500, 14204}}},
    {"a bound no reading renews rises on",
     {{1000, 5000, 5000}, {2000, 7000, 6002}, {3000, 9000, 7004}}},
};

TEST(HostEventClock, GivesTheStampPlusTheLeastLagWithTheDriftAllowed)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostEventClock clock;
        for (const Reading& reading : c.readings)
            EXPECT_EQ(clock.happened_at(reading.host_ms, reading.seen_ms), reading.given_ms)
                << "stamp " << reading.host_ms << " read at " << reading.seen_ms;
    }
}

// floor(a / b) for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

struct Host {
    std::string name;
    // How much faster than ours the host's clock runs, in millionths (negative: slower).
    std::int64_t rate_ppm;
    // The host's count at our clock's 0.
    std::uint32_t origin_ms;
};

const Host hosts[] = {
    {"as fast", 0, 7},
    {"as fast, wrapping", 0, wrap_ms - 20000},
    {"1 ms a second slower", -1000, 123456789},
    {"1 ms a second slower, wrapping", -1000, wrap_ms - 40000},
    {"0.4 ms a second slower", -400, 5},
    {"0.1 ms a second slower", -100, wrap_ms - 1000},
    {"0.3 ms a second faster", 300, 99},
    {"2 ms a second faster, wrapping", 2000, wrap_ms - 30000},
};

// The host's count, which it truncates to whole milliseconds, at `ms` of our clock.
std::uint32_t host_count(const Host& host, std::int64_t ms)
{
    return static_cast<std::uint32_t>(host.origin_ms + ms + floor_div(ms * host.rate_ppm, 1000000));
}

// Two minutes of input, at random in each of `runs`: each event is read in order, up to 400 ms
// after it happened, and the answer to the time request of each second within 10 ms. Each time
// given lies between the event's own and the reading's, and none goes back.
void expect_events_given_between_happening_and_reading(const Host& host, unsigned run)
{
    std::mt19937 random(run);
    std::uniform_int_distribution<std::int64_t> gap(0, 50);
    std::uniform_int_distribution<std::int64_t> prompt(0, 10);
    std::uniform_int_distribution<std::int64_t> late(0, 400);
    HostEventClock clock;
    std::int64_t happened = 3000;
    std::int64_t seen = 0;
    std::int64_t asked = 0;
    std::uint64_t given_before = 0;
    while (happened < 123000) {
        happened += gap(random);
        const bool answer = happened - asked >= 1000;
        if (answer)
            asked = happened;
        const std::int64_t delay = answer || random() % 2 ? prompt(random) : late(random);
        seen = std::max(seen, happened + delay);
        const std::uint64_t given =
            clock.happened_at(host_count(host, happened), static_cast<std::uint64_t>(seen));
        ASSERT_GE(given, static_cast<std::uint64_t>(happened)) << "read at " << seen;
        ASSERT_LE(given, static_cast<std::uint64_t>(seen)) << "happened at " << happened;
        ASSERT_GE(given, given_before) << "happened at " << happened;
        given_before = given;
    }
}

// Hosts whose clocks stand anywhere and run as fast as ours, faster, or slower by up to the
// allowance.
TEST(HostEventClock, AnEventIsGivenATimeNeitherBeforeItNorAfterItWasRead)
{
    constexpr unsigned runs = 20;
    for (const Host& host : hosts)
        for (unsigned run = 0; run < runs; ++run) {
            SCOPED_TRACE(host.name + ", run " + std::to_string(run));
            ASSERT_NO_FATAL_FAILURE(expect_events_given_between_happening_and_reading(host, run));
        }
}

} // namespace
