#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/os/application.h"
#include "gps/receiver/driver_comm_port.h"
#include "gps/receiver/driver_comm_port_finder.h"
#include "platform/device/clock.h"
#include "platform/device/serial_port.h"
#include "platform/files/registry_store.h"
#include "replay_peer.h"
#include "tests/base/support/scheduler_sandbox.h"

namespace {

using test_support::ReplayPeer;

class Searcher : public gps::DriverCommPortFinder::FinderListener {
public:
    void on_gps_point(gps::Driver&, const gps::Point&, const DateTime&) override {}
    void on_gps_change(gps::Driver&, GpsState) override {}
    void on_finder_not_found(gps::DriverCommPortFinder&) override { not_found = true; }
    void on_finder_progress(gps::DriverCommPortFinder&, double fraction) override
    {
        progress.push_back(fraction);
        progress_at.push_back(platform::monotonic_ms());
    }
    void on_finder_found(gps::DriverCommPortFinder&, const gps::PortSettings& settings,
                         gps::DriverCommPort* driver) override
    {
        found = settings;
        // Declined at once: deleting the handed-over probe here must be safe.
        if (decline)
            delete driver;
        else
            kept.reset(driver);
        ++found_count;
    }

    bool decline = false;
    bool not_found = false;
    int found_count = 0;
    gps::PortSettings found;
    std::vector<double> progress;
    std::vector<std::uint64_t> progress_at; // the clock at each report
    std::unique_ptr<gps::DriverCommPort> kept;
};

class FinderTest : public testing::Test {
protected:
    void add_port(const std::u16string& sub, const std::u16string& name,
                  const std::u16string& device)
    {
        const std::u16string key = std::u16string(platform::serial_ports_key) + u"\\" + sub;
        platform::RegistryStore::shared().write_value(key, u"Name",
                                                      platform::RegistryValue::of_string(name));
        if (!device.empty())
            platform::RegistryStore::shared().write_value(
                key, u"Device", platform::RegistryValue::of_string(device));
    }

    // Moves fake time on in steps of 250 ms for at most `ms`, until `done`. Each step waits
    // until the search waits on the clock alone, since the probes open their ports in real
    // time; while the probe listens where `answers` says a receiver answers, time stands
    // still until `done`. False when the search got stuck in real time.
    bool run_fake(gps::DriverCommPortFinder& finder, std::uint64_t ms,
                  const std::function<bool()>& done,
                  const std::function<bool(const gps::PortSettings&)>& answers = {})
    {
        for (std::uint64_t t = 0;; t += 250) {
            if (!test_support::pump_until([&] { return done() || finder.waits_on_clock(); }))
                return false;
            if (done() || t >= ms)
                return true;
            if (answers && finder.probe() && answers(finder.probe()->get_port_settings()))
                return test_support::pump_until(done);
            clock_.advance(250);
            test_support::pump_messages();
        }
    }

    static std::function<bool(const gps::PortSettings&)> answers_on(const std::u16string& port,
                                                                    std::int32_t baud_rate)
    {
        return [=](const gps::PortSettings& probe) {
            return probe.port == port && probe.baud_rate == baud_rate;
        };
    }

    test_support::SchedulerSandbox sandbox_;
    platform::FakeClock clock_;
    std::unique_ptr<os::Application> application_ = std::make_unique<os::Application>(0);
    Searcher searcher_;
};

TEST_F(FinderTest, CandidatesAreTheNumberedPortsThenRegistryPortsWithTheMultiplexerFirst)
{
    EXPECT_EQ(gps::DriverCommPortFinder::build_candidates().size(), 20u);
    add_port(u"a", u"COM7:", u"");
    add_port(u"b", u"com30:", u"");
    add_port(u"c", u"BTC1:", u"");
    add_port(u"d", u"COM31:", u"");
    add_port(u"e", u"COM31:", u"");
    platform::RegistryStore::shared().write_value(gps::multiplexer_key, u"DriverInterface",
                                                  platform::RegistryValue::of_string(u"COM4:"));
    const auto list = gps::DriverCommPortFinder::build_candidates();
    std::vector<std::u16string> names;
    for (const auto& c : list) {
        names.push_back(c.port);
        EXPECT_EQ(c.baud_rate, 0);
        EXPECT_FALSE(c.is_virtual);
    }
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], u"COM4:");
    EXPECT_EQ(names[1], u"COM2:");
    EXPECT_EQ(names[2], u"COM1:");
    EXPECT_EQ(names[20], u"BTC1:");
    EXPECT_EQ(names[21], u"COM31:");
}

// The progress told is the share of the search's expected time that has passed: it rises
// every half second at most and never falls, and the last report, at the end, is 1.0.
void expect_progress_follows_time(const Searcher& searcher, std::uint64_t start,
                                  double expected_seconds)
{
    ASSERT_FALSE(searcher.progress.empty());
    EXPECT_EQ(searcher.progress.back(), 1.0);
    std::uint64_t before = start;
    for (std::size_t i = 0; i < searcher.progress.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        const std::uint64_t at = searcher.progress_at[i];
        EXPECT_LE(at - before, 500u) << "the bar stood still";
        EXPECT_NEAR(searcher.progress[i], std::min((at - start) / (1000.0 * expected_seconds), 1.0),
                    0.03);
        if (i > 0 && i + 1 < searcher.progress.size()) {
            EXPECT_GT(searcher.progress[i], searcher.progress[i - 1]);
        }
        before = at;
    }
}

// No receiver and no port present: the 20 numbered candidates fail at once after the opening
// 18 s, which the progress fills.
TEST_F(FinderTest, NoReceiverAnywhereEndsNotFoundWithProgressRisingThroughTheWait)
{
    const std::uint64_t start = clock_.now();
    gps::DriverCommPortFinder finder(&searcher_);
    ASSERT_TRUE(run_fake(finder, 60000, [&] { return searcher_.not_found; }));
    ASSERT_TRUE(searcher_.not_found);
    expect_progress_follows_time(searcher_, start, 18.0);
    for (const auto& c : finder.candidates())
        EXPECT_EQ(c.baud_rate, -1);
}

// A port that is there but silent is probed for the whole 21 s, and a second 1 s later: the
// search is expected to take 18 + 21 + 1 + 21 s, and the bar fills through the probes' waits.
TEST_F(FinderTest, ProgressRisesThroughTheProbesOfSilentPorts)
{
    ReplayPeer first("haicom-305N.log", {"--baud", "1200"});
    ReplayPeer second("haicom-305N.log", {"--baud", "1200"});
    add_port(u"first", u"COM2:", first.port());
    add_port(u"second", u"COM20:", second.port());
    const std::uint64_t start = clock_.now();
    gps::DriverCommPortFinder finder(&searcher_);
    ASSERT_TRUE(run_fake(finder, 120000, [&] { return searcher_.not_found; }));
    ASSERT_TRUE(searcher_.not_found);
    EXPECT_EQ(searcher_.found_count, 0);
    expect_progress_follows_time(searcher_, start, 61.0);
}

TEST_F(FinderTest, FindsA4800ReceiverAmongMissingAndSilentPorts)
{
    ReplayPeer silent("haicom-305N.log", {"--baud", "1200"});
    ReplayPeer receiver("haicom-305N.log", {"--rate", "500", "--baud", "4800", "--loop"});
    add_port(u"silent", u"COM2:", silent.port());
    add_port(u"missing", u"COM1:", u"/nonexistent/tty");
    add_port(u"receiver", u"COM3:", receiver.port());
    {
        gps::DriverCommPortFinder finder(&searcher_);
        ASSERT_TRUE(run_fake(
            finder, 120000, [&] { return searcher_.found_count > 0; }, answers_on(u"COM3:", 4800)));
        ASSERT_EQ(searcher_.found_count, 1);
        EXPECT_EQ(finder.current_index(), 3);
        EXPECT_TRUE(finder.is_stopped());
    }
    EXPECT_EQ(searcher_.found.port, u"COM3:");
    EXPECT_EQ(searcher_.found.baud_rate, 4800);
    ASSERT_TRUE(searcher_.kept);
    EXPECT_GE(searcher_.kept->get_state(), GpsState::NO_POSITION);
}

// A receiver is found whatever sentences it sends: RMC and GGA, RMC alone, or RMC among a
// handheld's own sentences; the driver handed over answers.
TEST_F(FinderTest, FindsAReceiverOfEverySentenceMix)
{
    for (const char* log : {"haicom-305N.log", "rmc-only.log", "garmin-no-gga.log"}) {
        SCOPED_TRACE(log);
        Searcher searcher;
        ReplayPeer receiver(log, {"--rate", "500", "--baud", "9600", "--loop"});
        add_port(u"receiver", u"COM4:", receiver.port());
        {
            gps::DriverCommPortFinder finder(&searcher);
            ASSERT_TRUE(run_fake(
                finder, 60000, [&] { return searcher.found_count > 0; },
                answers_on(u"COM4:", 9600)));
            ASSERT_EQ(searcher.found_count, 1);
        }
        EXPECT_EQ(searcher.found.port, u"COM4:");
        EXPECT_EQ(searcher.found.baud_rate, 9600);
        ASSERT_TRUE(searcher.kept);
        EXPECT_TRUE(gps::DriverCommPortFinder::answers(*searcher.kept));
    }
}

TEST_F(FinderTest, DeclinedReceiverIsDeletedSafelyAndTheSearchGoesOn)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "500", "--loop"});
    add_port(u"receiver", u"COM4:", receiver.port());
    searcher_.decline = true;
    gps::DriverCommPortFinder finder(&searcher_);
    ASSERT_TRUE(run_fake(
        finder, 60000, [&] { return searcher_.found_count > 0; }, answers_on(u"COM4:", 57600)));
    ASSERT_EQ(searcher_.found_count, 1);
    EXPECT_EQ(searcher_.found.baud_rate, 57600);
    finder.resume_search();
    ASSERT_TRUE(run_fake(finder, 120000, [&] { return searcher_.not_found; }));
    EXPECT_TRUE(searcher_.not_found);
    EXPECT_EQ(searcher_.found_count, 1);
}

// The port of a receiver in use, which its driver holds meanwhile, is not searched: here a
// receiver that would answer on it is not found.
TEST_F(FinderTest, ThePortInUseIsLeftOut)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "500", "--loop"});
    add_port(u"receiver", u"COM4:", receiver.port());
    gps::DriverCommPortFinder finder(&searcher_, u"COM4:");
    EXPECT_EQ(finder.candidates().size(), 19u);
    EXPECT_EQ(finder.candidates().front().port, u"COM2:");
    ASSERT_TRUE(run_fake(finder, 60000, [&] { return searcher_.not_found; }));
    EXPECT_EQ(searcher_.found_count, 0);
}

TEST_F(FinderTest, DeletingTheFinderDuringAProbeIsSafe)
{
    ReplayPeer silent("haicom-305N.log", {"--baud", "1200"});
    add_port(u"silent", u"COM4:", silent.port());
    auto finder = std::make_unique<gps::DriverCommPortFinder>(&searcher_);
    ASSERT_TRUE(run_fake(*finder, 20000, [] { return false; }));
    ASSERT_TRUE(finder->probe());
    finder.reset();
    // Whatever the probe's reader posted before it was joined must not reach the finder.
    test_support::pump_messages();
    EXPECT_FALSE(searcher_.not_found);
}

} // namespace
