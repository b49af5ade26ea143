/*
 * Tests DriverCommPort against a ReplayPeer that plays a recorded NMEA log through a serial port
 * at a given rate and baud. Each test pumps UI-thread messages through run_until and checks what a
 * Recorder listener heard: the fixes must equal those a plain DriverNMEA gets from the same log,
 * each callback must run on the test's own thread, and port loss, unusable ports, registry-mapped
 * ports, prompt deletion and baud searching must each end in the expected state. The fixture
 * builds a SchedulerSandbox and an Application before the recorder, so both outlive the drivers
 * made in the test bodies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "base/os/application.h"
#include "gps/receiver/driver_comm_port.h"
#include "platform/device/clock.h"
#include "platform/device/serial_port.h"
#include "platform/files/registry_store.h"
#include "replay_peer.h"
#include "tests/base/support/scheduler_sandbox.h"

namespace {

using test_support::ReplayPeer;

// Runs UI-thread work and sleeps a little real time, until the condition holds or the real
// time limit passes (the fake clock, when installed, does not move here).
template <class Condition>
bool run_until(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Messages are pumped before the check, so a condition set by a message from the reader thread
    // is seen on the same pass.
    for (;;) {
        test_support::pump_messages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class Recorder : public gps::Driver::Listener {
public:
    void on_gps_point(gps::Driver&, const gps::Point& point, const DateTime&) override
    {
        points.push_back(point);
        // Thread ids are kept so tests can prove each callback ran on the thread that pumps
        // messages.
        threads.push_back(std::this_thread::get_id());
    }
    void on_gps_change(gps::Driver& driver, GpsState) override
    {
        // The state is read from the driver at callback time; the previous state passed in is
        // ignored.
        states.push_back(driver.get_state());
        threads.push_back(std::this_thread::get_id());
    }
    bool heard(GpsState state) const
    {
        for (GpsState s : states)
            if (s == state)
                return true;
        return false;
    }
    std::vector<gps::Point> points;
    std::vector<GpsState> states;
    std::vector<std::thread::id> threads;
};

// The fixes the sentence layer hands over for the whole log fed at once and then the port lost.
std::vector<gps::Point> reference_points(const std::string& log)
{
    std::ifstream in(std::string(MARVENTO_TEST_DATA "/nmea/") + log, std::ios::binary);
    std::stringstream text;
    std::string line;
    // A trailing CR is dropped, blank and # lines are skipped, and each kept line is ended with
    // CRLF before the whole text is given to the driver in one call.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        text << line << "\r\n";
    }
    Recorder recorder;
    gps::DriverNMEA driver(&recorder);
    const std::string bytes = text.str();
    driver.process_bytes(bytes.data(), bytes.size());
    driver.switch_off();
    return recorder.points;
}

class DriverCommPortTest : public testing::Test {
protected:
    test_support::SchedulerSandbox sandbox_;
    std::unique_ptr<os::Application> application_ = std::make_unique<os::Application>(0);
    Recorder recorder_;
};

TEST_F(DriverCommPortTest, DeliversTheLogsFixesOnTheUiThreadThenNoGpsWhenThePeerCloses)
{
    ReplayPeer peer("haicom-305N.log", {"--rate", "3000", "--baud", "4800"});
    ASSERT_FALSE(peer.path().empty());
    const std::vector<gps::Point> expected = reference_points("haicom-305N.log");
    ASSERT_GT(expected.size(), 10u);
    {
        gps::DriverCommPort driver(&recorder_, gps::PortSettings(peer.port(), 4800, false), false);
        // The log ends, the tool closes the terminal: the port is lost.
        ASSERT_TRUE(run_until([&] { return recorder_.heard(GpsState::NO_GPS); }));
        EXPECT_EQ(driver.get_state(), GpsState::NO_GPS);
        EXPECT_FALSE(driver.get_port_settings().is_virtual);
    }
    // Every fix must match the reference in count, latitude and longitude, so none was lost or
    // added while the bytes arrived through the port in separate reads.
    ASSERT_EQ(recorder_.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder_.points[i].latitude, expected[i].latitude) << i;
        EXPECT_EQ(recorder_.points[i].longitude, expected[i].longitude) << i;
    }
    for (const auto& thread : recorder_.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(recorder_.states.back(), GpsState::NO_GPS);
}

TEST_F(DriverCommPortTest, KilledPeerGivesNoGpsOnce)
{
    ReplayPeer peer("haicom-305N.log", {"--rate", "50", "--loop"});
    gps::DriverCommPort driver(&recorder_, gps::PortSettings(peer.port(), 57600, false), false);
    // The peer is stopped only once the driver has data, so the port is lost while being read.
    ASSERT_TRUE(run_until([&] { return driver.get_state() >= GpsState::NO_DATA; }));
    peer.stop();
    ASSERT_TRUE(run_until([&] { return recorder_.heard(GpsState::NO_GPS); }));
    // A further 200 ms gives any second NO_GPS time to arrive.
    run_until([] { return false; }, std::chrono::milliseconds(200));
    int no_gps = 0;
    for (GpsState state : recorder_.states)
        no_gps += state == GpsState::NO_GPS;
    EXPECT_EQ(no_gps, 1);
}

TEST_F(DriverCommPortTest, PortsThatCannotBeOpenedGiveNoGpsAndNoSentence)
{
    ReplayPeer peer("haicom-305N.log", {"--rate", "100"});
    // The terminal held by a first driver is busy for a second one.
    gps::DriverCommPort holder(nullptr, gps::PortSettings(peer.port(), 4800, false), false);
    ASSERT_TRUE(run_until([&] { return holder.get_state() >= GpsState::NO_DATA; }));
    // A path with no device, a name that is not a device here, an empty name and the busy port
    // must each give exactly one NO_GPS and no points.
    const std::vector<std::u16string> ports = {u"/nonexistent/tty", u"COM9:", u"", peer.port()};
    for (const std::u16string& port : ports) {
        Recorder recorder;
        gps::DriverCommPort driver(&recorder, gps::PortSettings(port, 4800, false), false);
        ASSERT_TRUE(run_until([&] { return !recorder.states.empty(); }));
        EXPECT_EQ(recorder.states, std::vector<GpsState>{GpsState::NO_GPS});
        EXPECT_TRUE(recorder.points.empty());
    }
}

TEST_F(DriverCommPortTest, RegistryNamesMapToDevicesAndVirtualPortsAcceptASecondOpen)
{
    ReplayPeer peer("haicom-305N.log", {"--rate", "200", "--loop"});
    platform::RegistryStore& store = platform::RegistryStore::shared();
    // The registry entry maps the name GPD0: to the peer's device and marks it virtual; the driver
    // is given the name in lower case, so the lookup must ignore case.
    const std::u16string key = std::u16string(platform::serial_ports_key) + u"\\Test";
    store.write_value(key, u"Name", platform::RegistryValue::of_string(u"GPD0:"));
    store.write_value(key, u"Device", platform::RegistryValue::of_string(peer.port()));
    store.write_value(key, u"Virtual", platform::RegistryValue::of_dword(1));
    gps::DriverCommPort driver(&recorder_, gps::PortSettings(u"gpd0:", 57600, false), false);
    // Points arriving prove the lower-case name was resolved through the registry to the peer's
    // device.
    ASSERT_TRUE(run_until([&] { return !recorder_.points.empty(); }));
    EXPECT_TRUE(driver.get_port_settings().is_virtual);
}

TEST_F(DriverCommPortTest, DeletingTheDriverWhileItReadsIsPrompt)
{
    ReplayPeer peer("haicom-305N.log", {"--rate", "2000", "--loop"});
    // 30 rounds delete the driver at once on every third round and otherwise after round % 7 * 5
    // ms, i.e. 0 to 30 ms; each deletion must finish within 2 s.
    for (int round = 0; round < 30; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        {
            gps::DriverCommPort driver(&recorder_, gps::PortSettings(peer.port(), 4800, false),
                                       false);
            // Deleted at every stage: opening, reading, waiting for the UI thread.
            if (round % 3 != 0)
                run_until([&] { return false; }, std::chrono::milliseconds(round % 7 * 5));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << round;
    }
}

TEST_F(DriverCommPortTest, SearchModeFindsAReceiverThatAnswersOnlyAt4800)
{
    platform::FakeClock clock;
    ReplayPeer peer("haicom-305N.log", {"--rate", "500", "--baud", "4800", "--loop"});
    gps::DriverCommPort driver(&recorder_, gps::PortSettings(peer.port(), 57600, false), true);
    // The steps count from the opening of the port, which the reader does in real time.
    ASSERT_TRUE(run_until([&] { return driver.is_stepping_baud(); }));
    std::uint64_t elapsed = 0;
    // Fake time moves in small steps until the probe has stepped down to 4800.
    while (driver.get_baud_rate() != 4800 && elapsed < 30000) {
        clock.advance(250);
        elapsed += 250;
        run_until([] { return false; }, std::chrono::milliseconds(3));
    }
    // Starting at 57600, the probe must reach 4800 after at least 12 s and before 15 s of fake
    // time.
    EXPECT_GE(elapsed, 12000u);
    EXPECT_LT(elapsed, 15000u);
    ASSERT_TRUE(run_until([&] { return driver.get_state() >= GpsState::NO_POSITION; }));
    // After the steps are stopped, 10 s more of fake time must not move the rate from 4800, and
    // the port settings keep it.
    driver.stop_baud_steps();
    clock.advance(10000);
    run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(driver.get_port_settings().baud_rate, 4800);
    EXPECT_EQ(driver.get_baud_rate(), 4800);
}

TEST_F(DriverCommPortTest, ASilentProbeGivesUpAfter24Seconds)
{
    platform::FakeClock clock;
    ReplayPeer peer("haicom-305N.log", {"--baud", "1200"});
    // The peer sends at 1200, a speed that does not appear among the steps, so the probe never
    // hears a receiver.
    gps::DriverCommPort driver(&recorder_, gps::PortSettings(peer.port(), 57600, true), true);
    ASSERT_TRUE(run_until([&] { return driver.is_stepping_baud(); }));
    std::vector<std::int32_t> speeds;
    // Sampling every 500 ms up to 23.5 s records each new speed once, giving the order of the
    // steps down to 2400.
    for (std::uint64_t elapsed = 0; elapsed < 23500; elapsed += 500) {
        clock.advance(500);
        run_until([] { return false; }, std::chrono::milliseconds(3));
        const std::int32_t speed = driver.get_port_settings().baud_rate;
        if (speeds.empty() || speeds.back() != speed)
            speeds.push_back(speed);
    }
    EXPECT_EQ(speeds, (std::vector<std::int32_t>{57600, 38400, 19200, 9600, 4800, 2400}));
    run_until([] { return false; }, std::chrono::milliseconds(100));
    // Before 24 s the probe has not given up, so no NO_GPS has been reported.
    EXPECT_FALSE(recorder_.heard(GpsState::NO_GPS));
    // 24 s after the opening the probe ends.
    clock.advance(1000);
    EXPECT_TRUE(run_until([&] { return recorder_.heard(GpsState::NO_GPS); }));
}

TEST(DefaultPortSettings, AreTheMultiplexersPortWhenThereIsOne)
{
    test_support::SchedulerSandbox sandbox;
    // With no multiplexer registered, the defaults are an empty port and baud 0.
    EXPECT_EQ(gps::default_port_settings().port, u"");
    EXPECT_EQ(gps::default_port_settings().baud_rate, 0);
    // Once the multiplexer's interface name is written, it becomes the default port, at 57600 and
    // virtual.
    platform::RegistryStore::shared().write_value(gps::multiplexer_key, u"DriverInterface",
                                                  platform::RegistryValue::of_string(u"GPD0:"));
    const gps::PortSettings settings = gps::default_port_settings();
    EXPECT_EQ(settings.port, u"GPD0:");
    EXPECT_EQ(settings.baud_rate, 57600);
    EXPECT_TRUE(settings.is_virtual);
}

} // namespace
