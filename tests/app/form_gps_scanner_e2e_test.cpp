// The GPS settings dialog opened from the main form over a live Document, with receivers on
// pseudo-terminals (nmea-replay), driven by taps and soft keys on the headless Pocket PC
// screen: the search finds the one receiver that answers (at 4800 baud only) among a silent
// and a missing port, shows its progress, asks whether to keep it, and the Document records
// from it; a receiver plugged in while the program runs (a device link appearing in the device
// folder) is found by the next search; the demo receiver that the launcher script names is found
// and listed like one plugged in; a manual choice is saved and used when a driver is next made
// from the saved receiver; a receiver lost while the dialog is open shows as NO_GPS and
// nothing waits.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "app/document/saved_receiver.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_message.h"
#include "gps/receiver/driver_comm_port.h"
#include "platform/device/serial_port.h"
#include "platform/files/registry_store.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/scoped_environment.h"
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
    std::u16string translate(const char16_t* key) { return document().translate(key); }

    // The search moves on in fake time while it only waits for time to pass, except while its
    // probe listens on the port and at the speed where a receiver answers: a real receiver
    // needs real time to be heard.
    void search_in_fake_time(const std::u16string& port, std::int32_t baud_rate)
    {
        pilot_.advance_clock_while([this, port, baud_rate] {
            FormGPSScanner* form = scanner();
            if (!form || !form->finder())
                return false;
            progress_.insert(form->progress().get_progress());
            const gps::DriverCommPortFinder& finder = *form->finder();
            const gps::DriverCommPort* probe = finder.probe();
            const bool answering = probe && probe->get_port_settings().port == port &&
                                   probe->get_port_settings().baud_rate == baud_rate;
            return finder.waits_on_clock() && !answering;
        });
    }

    // Answers the found-receiver question with its Yes button, keeping what it asked.
    void answer_yes() { answer(u"btnYes"); }
    void answer(const std::u16string& button)
    {
        pilot_.when([] { return current<FormMessage>(); },
                    [this, button] {
                        FormMessage& box = *current<FormMessage>();
                        question_ = app_test::dialog_text(box);
                        app_test::tap(display(), box, *box.find_control(button));
                    });
    }

    // The scanner opened from the main form's receiver state: its search runs until it finds the
    // receiver on the port at that speed, the question is answered Yes, and its OK keeps the
    // receiver.
    void keep_the_receiver_found_on(const std::u16string& port, std::int32_t baud_rate)
    {
        search_in_fake_time(port, baud_rate);
        answer_yes();
        pilot_.when([] { return scanner() && scanner()->driver() && !scanner()->finder(); },
                    [&] { app_test::press_soft_key(display(), true); });
        open_settings();
    }

    // The scanner opened from the main form's receiver state, its manual set-up chosen: `choose`
    // sets it up, its OK keeps the choice, and the scanner's OK closes the scanner once the
    // receiver is in use.
    void set_up_by_hand(const std::function<void(FormGPSManual&)>& choose)
    {
        pilot_.when([] { return scanner(); },
                    [&] { app_test::tap(display(), *scanner(), scanner()->manual_button()); });
        pilot_.when([] { return current<FormGPSManual>(); },
                    [this, choose] {
                        choose(*current<FormGPSManual>());
                        app_test::press_soft_key(display(), true);
                    });
        pilot_.when([] { return scanner() && scanner()->gps_state().state() >= 3; },
                    [&] { app_test::press_soft_key(display(), true); });
        open_settings();
    }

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
    std::set<double> progress_;
    std::u16string question_;
};

TEST_F(ScannerE2e, TheSearchFindsThe4800ReceiverAmongASilentAndAMissingPortAndRecordsFromIt)
{
    ReplayPeer silent("haicom-305N.log", {"--baud", "1200"});
    ReplayPeer receiver("haicom-305N.log", {"--rate", "50", "--baud", "4800", "--loop"});
    add_port(u"silent", u"COM2:", silent.port());
    add_port(u"missing", u"COM1:", u"/nonexistent/tty");
    add_port(u"receiver", u"COM3:", receiver.port());

    std::u16string status;
    pilot_.when([] { return scanner(); },
                [&] {
                    app_test::press_soft_key(display(), false, translate(u"Scan"));
                    EXPECT_TRUE(scanner()->finder());
                    EXPECT_TRUE(scanner()->progress().is_visible());
                });
    search_in_fake_time(u"COM3:", 4800);
    answer_yes();
    pilot_.when([] { return scanner() && scanner()->driver() && !scanner()->finder(); },
                [&] {
                    status = scanner()->status().text();
                    EXPECT_TRUE(scanner()->ok_key().is_visible());
                    app_test::press_soft_key(display(), true);
                });
    open_settings();
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();

    EXPECT_NE(question_.find(u"COM3: @ 4800"), std::u16string::npos);
    EXPECT_EQ(status, u"COM3: @ 4800");
    EXPECT_GE(progress_.size(), 3u) << "the progress bar moves on with the candidates";
    ASSERT_TRUE(port_driver(document()));
    EXPECT_EQ(port_driver(document())->get_port_settings().port, u"COM3:");
    EXPECT_EQ(load_gps_settings().port, u"COM3:");
    EXPECT_EQ(load_gps_settings().baud_rate, 4800);
    EXPECT_TRUE(records_more_than(0)) << "the Document records from the receiver kept";
}

TEST_F(ScannerE2e, AReceiverPluggedInWhileTheProgramRunsIsFoundByTheNextSearch)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "50", "--loop"});
    pilot_.when([] { return scanner(); },
                [&] { app_test::press_soft_key(display(), false, translate(u"Scan")); });
    pilot_.when([] { return scanner() && !scanner()->finder(); },
                [&] {
                    EXPECT_FALSE(scanner()->driver()) << "nothing was found";
                    std::filesystem::create_symlink(receiver.path(), devices() / "ttyUSB0");
                    // Right after the search's end its key still means Cancel.
                    sandbox_.clock().advance(FormGPSScanner::key_settle_ms);
                    app_test::press_soft_key(display(), false, translate(u"Scan"));
                });
    keep_the_receiver_found_on(u"COM1:", 57600);
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    EXPECT_NE(question_.find(u"COM1: @ 57600"), std::u16string::npos);
    EXPECT_EQ(load_gps_settings().port, u"COM1:");
    EXPECT_TRUE(records_more_than(0));
}

// The demo receiver of `make run`, on a pseudo-terminal that the launcher script names, is a
// receiver like any other: the search finds it (here, with nothing plugged in, as "COM1:").
TEST_F(ScannerE2e, TheSearchFindsTheDemoReceiver)
{
    ReplayPeer demo("haicom-305N.log", {"--rate", "50", "--loop"});
    const test_support::ScopedEnvironment named("MARVENTO_DEMO_RECEIVER", demo.path());
    pilot_.when([] { return scanner(); },
                [&] { app_test::press_soft_key(display(), false, translate(u"Scan")); });
    keep_the_receiver_found_on(u"COM1:", 57600);
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    EXPECT_NE(question_.find(u"COM1: @ 57600"), std::u16string::npos);
    EXPECT_EQ(load_gps_settings().port, u"COM1:");
    EXPECT_TRUE(records_more_than(0)) << "the Document records from the demo";
}

// The manual set-up lists the demo receiver after the one plugged in, which keeps "COM1:", and
// can choose it.
TEST_F(ScannerE2e, TheManualSetUpListsTheDemoReceiverAfterAPluggedInOne)
{
    ReplayPeer plugged("haicom-305N.log", {"--baud", "1200"});
    ReplayPeer demo("haicom-305N.log", {"--rate", "50", "--loop"});
    std::filesystem::create_symlink(plugged.path(), devices() / "ttyUSB0");
    const test_support::ScopedEnvironment named("MARVENTO_DEMO_RECEIVER", demo.path());

    set_up_by_hand([&](FormGPSManual& manual) {
        EXPECT_EQ(manual.port_list().item_button().text(), u"COM1:");
        EXPECT_EQ(platform::serial_device_of(u"COM1:")->path, (devices() / "ttyUSB0").string());
        app_test::tap(display(), manual, manual.port_list().right_button());
        EXPECT_EQ(manual.port_list().item_button().text(), u"COM2:");
    });
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    EXPECT_EQ(load_gps_settings().port, u"COM2:");
    ASSERT_TRUE(port_driver(document()));
    EXPECT_EQ(port_driver(document())->get_port_settings().port, u"COM2:");
    EXPECT_TRUE(records_more_than(0)) << "the Document records from the demo";
}

TEST_F(ScannerE2e, AManualChoiceIsSavedAndUsedWhenTheDriverIsNextMade)
{
    ReplayPeer receiver("haicom-305N.log", {"--rate", "50", "--baud", "4800", "--loop"});
    add_port(u"receiver", u"COM3:", receiver.port());

    set_up_by_hand([&](FormGPSManual& manual) {
        EXPECT_EQ(manual.port_list().items, std::vector<std::u16string>{u"COM3:"})
            << "the only port there";
        EXPECT_EQ(manual.speed_list().item_button().text(), u"57600");
        // Two steps right: COM3: stays, and past 57600 round to 2400, then 4800.
        for (int i = 0; i < 2; ++i) {
            app_test::tap(display(), manual, manual.port_list().right_button());
            app_test::tap(display(), manual, manual.speed_list().right_button());
        }
    });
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

// The dialog opened while the Document records, a search started and given up (its Stop, or
// the receiver it found refused with No and the search run to its end), the manual set-up
// opened and cancelled, then Ok: the Document records the receiver in use all along, and the
// registry still holds that receiver.
class ScannerGivenUp : public ScannerE2e, public testing::WithParamInterface<bool> {
protected:
    std::int32_t recorded() { return document().track ? document().track->point_count() : 0; }

    // The step runs once the Document has recorded more fixes since the last such step.
    void when_recording(const std::function<bool()>& ready, const std::function<void()>& action)
    {
        pilot_.when([this, ready] { return ready() && recorded() > mark_ + 2; },
                    [this, action] {
                        mark_ = recorded();
                        action();
                    });
    }

    std::int32_t mark_ = 0;
};

TEST_P(ScannerGivenUp, TheDocumentRecordsTheReceiverInUseAllAlongAndNothingIsSaved)
{
    const bool refused = GetParam();
    ReplayPeer in_use("haicom-305N.log", {"--rate", "50", "--loop"});
    ReplayPeer other("haicom-305N.log", {"--rate", "50", "--loop"});
    add_port(u"other", u"COM3:", other.port());
    save_gps_settings(gps::PortSettings(in_use.port(), 57600, false));
    document().create_driver();
    ASSERT_TRUE(records_more_than(0));
    const gps::Driver* receiver = document().driver.get();

    pilot_.when([] { return scanner(); },
                [&] {
                    mark_ = recorded();
                    app_test::press_soft_key(display(), false, translate(u"Scan"));
                });
    if (refused) {
        search_in_fake_time(u"COM3:", 57600);
        when_recording([] { return current<FormMessage>() != nullptr; },
                       [&] {
                           FormMessage& box = *current<FormMessage>();
                           question_ = app_test::dialog_text(box);
                           app_test::tap(display(), box, *box.find_control(u"btnNo"));
                       });
    } else {
        when_recording([] { return scanner() && scanner()->finder(); },
                       [&] { app_test::press_soft_key(display(), false, translate(u"Cancel")); });
    }
    when_recording([] { return scanner() && !scanner()->finder(); },
                   [&] {
                       EXPECT_EQ(scanner()->driver(), receiver) << "the receiver in use stays";
                       app_test::tap(display(), *scanner(), scanner()->manual_button());
                   });
    when_recording([] { return current<FormGPSManual>() != nullptr; },
                   [&] { app_test::press_soft_key(display(), false, translate(u"Cancel")); });
    when_recording([] { return scanner() != nullptr; },
                   [&] { app_test::press_soft_key(display(), true); });
    open_settings();
    ASSERT_TRUE(pilot_.finished()) << pilot_.steps_done();
    EXPECT_EQ(question_.empty(), !refused);
    if (refused) {
        EXPECT_NE(question_.find(u"COM3: @ 57600"), std::u16string::npos) << "not the one in use";
    }

    EXPECT_EQ(document().driver.get(), receiver);
    EXPECT_TRUE(records_more_than(document().track->point_count())) << "recording goes on";
    EXPECT_GE(sandbox_.form().receiver_state().state(), static_cast<int>(GpsState::NO_DATA));
    EXPECT_EQ(load_gps_settings().port, in_use.port()) << "nothing saved";
    EXPECT_EQ(load_gps_settings().baud_rate, 57600);
}

INSTANTIATE_TEST_SUITE_P(Searches, ScannerGivenUp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Refused" : "Stopped";
                         });

} // namespace
