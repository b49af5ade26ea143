// The GPS settings dialog opened from the main form over a live Document, with receivers on
// pseudo-terminals (nmea-replay), driven by taps and soft keys on the headless Pocket PC
// screen: a manual choice is saved and used when a driver is next made from the saved
// receiver; a receiver lost while the dialog is open shows as NO_GPS and nothing waits.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/document/saved_receiver.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "gps/receiver/driver_comm_port.h"
#include "platform/device/serial_port.h"
#include "platform/files/registry_store.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/scratch_folder.h"

namespace {

using app_test::current;
using app_test::ModalPilot;
using gps::controls::FormGPSManual;
using gps::controls::FormGPSScanner;
using test_support::ReplayPeer;

class ScannerE2e : public testing::Test {
protected:
    ScannerE2e()
    {
        std::filesystem::create_directories(devices());
        platform::set_serial_device_folder_for_tests(devices().string());
        sandbox_.open_form();
    }
    ~ScannerE2e() override { platform::set_serial_device_folder_for_tests(""); }

    std::filesystem::path devices() const { return folder_.path() / "dev"; }
    platform::HeadlessDisplay& display() { return sandbox_.display(); }
    Document& document() { return sandbox_.document(); }

    static FormGPSScanner* scanner() { return current<FormGPSScanner>(); }

    static void add_port(const std::u16string& sub, const std::u16string& name,
                         const std::u16string& device)
    {
        const std::u16string key = std::u16string(platform::serial_ports_key) + u"\\" + sub;
        platform::RegistryStore& store = platform::RegistryStore::shared();
        store.write_value(key, u"Name", platform::RegistryValue::of_string(name));
        store.write_value(key, u"Device", platform::RegistryValue::of_string(device));
    }

    void open_settings()
    {
        app_test::tap(display(), sandbox_.form(), sandbox_.form().receiver_state());
    }

    // Fixes of the receiver in use recorded into today's track.
    bool records_more_than(std::int32_t count)
    {
        return test_support::pump_until(
            [&] { return document().track && document().track->point_count() > count; });
    }

    static const gps::DriverCommPort* port_driver(const Document& document)
    {
        return dynamic_cast<const gps::DriverCommPort*>(document.driver.get());
    }

    test_support::ScratchFolder folder_;
    app_test::MainFormSandbox sandbox_{"pocketpc:240x320"};
    ModalPilot pilot_{[this](std::uint64_t ms) { sandbox_.clock().advance(ms); }};
};

TEST_F(ScannerE2e, AManualChoiceIsSavedAndUsedWhenTheDriverIsNextMade)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "50", "--baud", "4800", "--loop"});
    add_port(u"receiver", u"COM3:", receiver.port());

    pilot_.when([] { return scanner(); },
                [&] { app_test::tap(display(), *scanner(), scanner()->manual_button()); });
    pilot_.when([] { return current<FormGPSManual>(); },
                [&] {
                    FormGPSManual& manual = *current<FormGPSManual>();
                    EXPECT_EQ(manual.port_list().item_button().text(), u"COM1:");
                    EXPECT_EQ(manual.speed_list().item_button().text(), u"57600");
                    // Two steps right: COM3:, and past 57600 round to 2400, then 4800.
                    for (int i = 0; i < 2; ++i) {
                        app_test::tap(display(), manual, manual.port_list().right_button());
                        app_test::tap(display(), manual, manual.speed_list().right_button());
                    }
                    app_test::press_soft_key(display(), true);
                });
    pilot_.when([] { return scanner() && scanner()->gps_state().state() >= 3; },
                [&] { app_test::press_soft_key(display(), true); });
    open_settings();
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    EXPECT_EQ(load_gps_settings().port, u"COM3:");
    EXPECT_EQ(load_gps_settings().baud_rate, 4800);

    // As at the next start: the driver made from the saved receiver records.
    document().driver.reset();
    const std::int32_t before = document().track ? document().track->point_count() : 0;
    document().create_driver();
    ASSERT_TRUE(port_driver(document()));
    EXPECT_EQ(port_driver(document())->get_port_settings().baud_rate, 4800);
    EXPECT_TRUE(records_more_than(before));
}

TEST_F(ScannerE2e, AReceiverLostWhileTheDialogIsOpenShowsNoGpsAndNothingWaits)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "50", "--loop"});
    add_port(u"receiver", u"COM3:", receiver.port());
    save_gps_settings(gps::PortSettings(u"COM3:", 57600, false));
    document().create_driver();
    ASSERT_TRUE(records_more_than(0));

    pilot_.when([] { return scanner() && scanner()->gps_state().state() >= 3; },
                [&] { receiver.stop(); });
    pilot_.when([] { return scanner() && scanner()->gps_state().state() == 1; },
                [&] { app_test::press_soft_key(display(), true); });
    open_settings();
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    ASSERT_TRUE(document().driver);
    EXPECT_EQ(document().driver->get_state(), GpsState::NO_GPS);
    EXPECT_EQ(sandbox_.form().receiver_state().state(), static_cast<int>(GpsState::NO_GPS));
}

} // namespace
