// The GPS settings dialog and the manual set-up on the shipped dialogs skin, in both editions:
// what the dialog shows with and without a receiver, fixes and state changes passed on to the
// listener that opened it, the menu entries of each state, Scan and Stop, a found receiver
// refused, the saved receiver and the status line, the manual choice of port and speed, and the
// screens against golden pictures. The search itself, with receivers on pseudo-terminals, is in
// form_gps_scanner_e2e_test.cpp. The program also runs as a Smartphone (see CMakeLists.txt).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/document/saved_receiver.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_message.h"
#include "base/os/application.h"
#include "base/os/registry.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/receiver/driver_comm_port.h"
#include "platform/device/clock.h"
#include "platform/device/serial_port.h"
#include "platform/files/registry_store.h"
#include "platform/text/utf8.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/base/support/scheduler_sandbox.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/scoped_log.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/support/golden.h"

namespace {

using app_test::current;
using app_test::ModalPilot;
using gps::controls::FormGPSManual;
using gps::controls::FormGPSScanner;

// Runs the GPS settings dialog and its manual set-up through their real modal loops. Each test
// queues steps on a ModalPilot, each run once its condition holds (mostly that a given form is
// current), then calls do_modal and checks the driver it returns and what the registry holds
// afterwards. The receiver in use is a FedDriver, fed bytes of a recorded NMEA log, so that points
// and state changes reach the Opener, which records them. Ports are files in a scratch device
// folder that the serial layer is pointed at, and the saved receiver lives under gps_settings_key.
// Searches that wait run on a FakeClock, which the pilot's callback moves while the predicate
// given to advance_clock_while holds.
std::string this_edition()
{
    // The device string picks the skin's screen for the edition the program runs as: 176 by 220 on
    // the Smartphone, 240 by 320 on the Pocket PC.
    return vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320";
}

// A receiver fed by the test; tells when it is deleted.
class FedDriver : public gps::DriverNMEA {
public:
    // The flag lets a test see whether the dialog or a search deleted this driver, since ownership
    // moves into do_modal and the test keeps only a raw pointer.
    explicit FedDriver(bool* deleted) : gps::DriverNMEA(nullptr), deleted_(deleted) {}
    // The flag must outlive the driver; each test keeps it on its stack for the whole run.
    ~FedDriver() override { *deleted_ = true; }

    // The first `count` bytes of a receiver's log.
    void feed_log(const char* name, std::size_t count)
    {
        // Reads the whole log each time and passes on at most count bytes, so a count past the end
        // feeds the whole file, and a second call starts again from the log's first byte,
        // replaying the sentences already fed.
        const std::string log = nmea_test::read_file(nmea_test::log_path(name));
        process_bytes(log.data(), std::min(count, log.size()));
    }

private:
    // Not owned; it points at a bool local to the test.
    bool* deleted_;
};

// Receivers plugged into the device folder, in name order: they are published as "COM1:" to
// "COM<count>:".
void plug_receivers(const std::filesystem::path& folder, int count)
{
    // Empty files are enough, only their names matter. For count 3 the files are ttyACM0, ttyACM1
    // and ttyACM2, so ttyACM1 is COM2:.
    for (int i = 0; i < count; ++i)
        test_support::ScratchFolder::write_file(folder / ("ttyACM" + std::to_string(i)), "");
}

// The listener that opened the dialog (the Document, in the program).
struct Opener : nmea_test::Recorder {};

// Members are built top down, the sandbox first and the opener last, and torn down the other way,
// so the opener outlives nothing the dialog still uses.
class ScannerTest : public ::testing::Test {
protected:
    // Points the serial layer at the scratch dev folder before any test opens a port; the folder
    // starts empty, so without plug() no port is present.
    ScannerTest() : screen_(this_edition(), "settings/dialogs.skin")
    {
        std::filesystem::create_directories(devices());
        platform::set_serial_device_folder_for_tests(devices().string());
    }
    // Clears the device folder again so later tests do not look into a scratch folder that is
    // being deleted.
    ~ScannerTest() override { platform::set_serial_device_folder_for_tests(""); }

    std::filesystem::path devices() const { return folder_.path() / "dev"; }
    // Plugs count receivers in: "COM1:" to "COM<count>:".
    void plug(int count) const { plug_receivers(devices(), count); }

    // A new dialog on the shared opener, with no parent, on the shared skin and under the form
    // name GPSSettings.
    std::unique_ptr<FormGPSScanner> open()
    {
        return std::make_unique<FormGPSScanner>(&opener_, nullptr, screen_.skin(), u"GPSSettings");
    }
    // Expected texts are read from the skin, so the checks compare with what the skin holds rather
    // than with fixed strings.
    std::u16string translate(const char16_t* key) { return screen_.skin().translate(key); }

    // Opens the manual set-up as the user does: the soft key on the Smartphone, the button on
    // the Pocket PC.
    void open_manual_setup(FormGPSScanner& form)
    {
        // On the Smartphone the right soft key (false) is pressed, and its label must be the
        // translated Manual_setup text.
        if (vestro::FormImpl::is_smartphone())
            app_test::press_soft_key(screen_.display(), false, translate(u"Manual_setup"));
        else
            app_test::tap(screen_.display(), form, form.manual_button());
    }

    // The entries and controls each state shows: idle, searching, search ended.
    static std::string offered(const FormGPSScanner& form)
    {
        // Names are joined in a fixed order with single spaces: an idle dialog gives "Scan Ok
        // Manual", a running search "Stop Progress".
        std::string text;
        const auto add = [&](bool shown, const char* name) {
            // The first name shown gets no leading space.
            if (shown)
                text += text.empty() ? name : std::string(" ") + name;
        };
        add(form.scan_key().is_visible(), "Scan");
        add(form.stop_key().is_visible(), "Stop");
        add(form.ok_key().is_visible(), "Ok");
        add(form.manual_button().is_visible(), "Manual");
        add(form.progress().is_visible(), "Progress");
        return text;
    }

    // Writes the saved receiver straight into the registry, the port as a string and the speed as
    // a dword; tests call it before open().
    static void save(const std::u16string& port, std::uint32_t baud)
    {
        os::registry_write_string(gps_settings_key, u"port", port);
        os::registry_write_dword(gps_settings_key, u"baudrate", baud);
    }

    // One sandbox per test keeps scheduled work from leaking between tests.
    test_support::SchedulerSandbox sandbox_;
    os::Application application_{0};
    test_support::ScratchFolder folder_;
    // Built for the edition this binary runs as, so the fixture's tests follow that edition.
    DialogScreen screen_;
    // Shared by every dialog a test opens, so its points and changes pile up across the rounds of
    // a loop; checks use back() or a count taken just before.
    Opener opener_;
};

TEST_F(ScannerTest, WithoutADriverTheDialogShowsTheUnknownStateAndOkSavesNothing)
{
    const auto form = open();
    // Read before do_modal, to show the dialog leaves the skin's status text alone when it has no
    // receiver.
    const std::u16string skin_text = form->status().text();
    std::unique_ptr<gps::Driver> result;
    ModalPilot pilot;
    // The step runs from inside the modal loop once the dialog is current; pressing the left soft
    // key there ends the loop after the checks.
    pilot.when([&] { return current<FormGPSScanner>(); },
               [&] {
                   EXPECT_EQ(form->gps_state().state(), 0);
                   EXPECT_TRUE(form->sky_view().satellites().empty());
                   EXPECT_EQ(form->status().text(), skin_text) << "the skin's text stays";
                   EXPECT_EQ(offered(*form), "Scan Ok Manual");
                   app_test::press_soft_key(screen_.display(), true);
               });
    // nullptr: no receiver in use. Nothing gets accepted, so nothing comes back.
    result = form->do_modal(nullptr);
    // finished() stays false if the loop ended before the step ran, which would leave its checks
    // unrun.
    EXPECT_TRUE(pilot.finished());
    EXPECT_FALSE(result);
    // Even without a receiver the opener hears a change, and the last one is UNKNOWN.
    ASSERT_FALSE(opener_.changes.empty());
    EXPECT_EQ(opener_.changes.back().state, GpsState::UNKNOWN) << "told that there is none";
    EXPECT_FALSE(form->accepted());
    std::u16string port;
    // No port value under the settings key means Ok wrote nothing.
    EXPECT_FALSE(os::registry_read_string(gps_settings_key, u"port", port)) << "nothing accepted";
}

TEST_F(ScannerTest, FixesAndChangesReachTheOpenerWhileOpenAndTheDriverReportsToItAfterwards)
{
    // Saved before the dialog opens, so its status line names COM7: at 4800.
    save(u"COM7:", 4800);
    bool deleted = false;
    auto driver = std::make_unique<FedDriver>(&deleted);
    // Kept to feed bytes after ownership has moved into do_modal; deleted tells when this pointer
    // would be stale.
    FedDriver* fed = driver.get();
    const auto form = open();
    ModalPilot pilot;
    pilot.when([&] { return current<FormGPSScanner>(); },
               [&] {
                   EXPECT_EQ(form->status().text(), u"COM7: @ 4800") << "the saved receiver";
                   // 6000 bytes of the log give the driver points and a state while the dialog
                   // listens.
                   fed->feed_log("haicom-305N.log", 6000);
                   EXPECT_FALSE(opener_.points.empty()) << "recording goes on";
                   // The dialog's state control shows the driver's own state as an int.
                   EXPECT_EQ(form->gps_state().state(), static_cast<int>(fed->get_state()));
                   EXPECT_FALSE(form->sky_view().satellites().empty());
                   // close() ends the loop without accepting.
                   form->close();
               });
    std::unique_ptr<gps::Driver> result = form->do_modal(std::move(driver));
    ASSERT_TRUE(pilot.finished());
    // With nothing accepted, do_modal gives back the driver it was handed, undeleted.
    EXPECT_EQ(result.get(), fed) << "the same driver comes back";
    EXPECT_FALSE(deleted);
    // The check passes for NO_POSITION and every state ordered after it.
    EXPECT_GE(opener_.changes.back().state, GpsState::NO_POSITION);

    // Back with the opener: fixes reach it with the dialog gone.
    const std::size_t before = opener_.points.size();
    // This feed starts from the log's first byte again and runs to 12000, past where the first one
    // stopped, and the opener gets more points with the dialog gone.
    fed->feed_log("haicom-305N.log", 12000);
    EXPECT_GT(opener_.points.size(), before);
    // load_gps_settings reads back what save wrote.
    EXPECT_EQ(load_gps_settings().port, u"COM7:") << "a close saves nothing";
}

TEST_F(ScannerTest, TheStatusLineShowsTheSavedReceiverOrNothingWithoutOne)
{
    // saved: whether a receiver is written; multiplexer: the DriverInterface value under
    // multiplexer_key, empty for none; status: the text expected. A saved port with speed 0 shows
    // nothing even beside a multiplexer, while nothing saved with GPD1: present shows "GPD1: @
    // 57600".
    struct Case {
        bool saved;
        const char16_t* port;
        std::uint32_t baud;
        const char16_t* multiplexer;
        const char16_t* status;
    };
    // Nothing saved: the multiplexer's port, when there is one.
    // A device path is named by its last component.
    const Case cases[] = {{true, u"COM3:", 4800, u"GPD1:", u"COM3: @ 4800"},
                          {true, u"/dev/serial/by-id/usb-GPS_Receiver-if00", 9600, u"",
                           u"usb-GPS_Receiver-if00 @ 9600"},
                          {true, u"", 0, u"GPD1:", u""},
                          {true, u"BTC1:", 0, u"", u""},
                          {false, u"", 0, u"", u""},
                          {false, u"", 0, u"GPD1:", u"GPD1: @ 57600"}};
    platform::RegistryStore& store = platform::RegistryStore::shared();
    for (const Case& c : cases) {
        // Both keys go each round, so no case sees the values of the one before.
        store.delete_key(gps_settings_key);
        store.delete_key(gps::multiplexer_key);
        if (c.saved)
            save(c.port, c.baud);
        // Only a non-empty multiplexer name is written.
        if (*c.multiplexer)
            store.write_value(gps::multiplexer_key, u"DriverInterface",
                              platform::RegistryValue::of_string(c.multiplexer));
        bool deleted = false;
        const auto form = open();
        ModalPilot pilot;
        std::u16string status;
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] {
                       status = form->status().text();
                       form->close();
                   });
        // The returned driver is a temporary and is deleted at the end of this statement, and the
        // form at the end of the round.
        form->do_modal(std::make_unique<FedDriver>(&deleted));
        // Port and speed name the failing case.
        EXPECT_EQ(status, c.status) << platform::utf16_to_utf8(c.port) << " " << c.baud;
    }
}

// Scan keeps the receiver in use while it answers, whatever sentences it sends (RMC alone too):
// its fixes and changes reach the opener through the search and after Stop, and the dialog
// gives it back. One that does not answer sends nothing to lose: Scan deletes it, so that the
// search may open its port, and Stop leaves none.
TEST_F(ScannerTest, ScanKeepsTheReceiverInUseWhileItAnswersAndDropsASilentOne)
{
    // before: bytes fed ahead of the dialog; during: bytes fed after Scan, from the start of the
    // log again, so during must exceed before to bring new points. A null log never sends
    // anything.
    const struct {
        const char* log; // null: silent
        std::size_t before;
        std::size_t during;
    } receivers[] = {{"haicom-305N.log", 6000, 12000},
                     {"rmc-only.log", 1500, 4000},
                     {"garmin-no-gga.log", 6000, 14000},
                     {nullptr, 0, 0}};
    for (const auto& receiver : receivers) {
        const bool answering = receiver.log != nullptr;
        SCOPED_TRACE(answering ? receiver.log : "silent");
        bool deleted = false;
        auto driver = std::make_unique<FedDriver>(&deleted);
        FedDriver* fed = driver.get();
        // A silent receiver gets no bytes at all.
        if (answering)
            fed->feed_log(receiver.log, receiver.before);
        const auto form = open();
        ModalPilot pilot;
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] {
                       // Scan starts the search at once, and with it drops a silent driver and
                       // keeps an answering one.
                       form->on_menu_item_click_broadcast(u"Scan");
                       EXPECT_EQ(deleted, !answering);
                       EXPECT_TRUE(form->finder());
                       EXPECT_EQ(offered(*form), "Stop Progress");
                       EXPECT_EQ(form->progress().get_progress(), 0.0);
                       EXPECT_EQ(form->status().text(), translate(u"Searching"));
                       // Testing deleted as well keeps the test from feeding a freed driver if the
                       // check above failed.
                       if (answering && !deleted) {
                           const std::size_t before = opener_.points.size();
                           fed->feed_log(receiver.log, receiver.during);
                           EXPECT_GT(opener_.points.size(), before) << "recording goes on";
                           EXPECT_GE(opener_.changes.back().state, GpsState::NO_POSITION);
                           EXPECT_EQ(form->gps_state().state(), static_cast<int>(fed->get_state()));
                       } else if (!answering) {
                           EXPECT_EQ(opener_.changes.back().state, GpsState::UNKNOWN);
                           EXPECT_EQ(form->gps_state().state(), 0);
                       }

                       // The Stop key sends Cancel: it ends the search, and the idle entries come
                       // back.
                       form->on_menu_item_click_broadcast(u"Cancel");
                       EXPECT_FALSE(form->finder());
                       EXPECT_EQ(offered(*form), "Scan Ok Manual");
                       EXPECT_EQ(deleted, !answering) << "Stop keeps what the search kept";
                       if (!answering) {
                           // No receiver is left, so the status falls back to the No_GPS_chosen
                           // text.
                           EXPECT_EQ(form->status().text(), translate(u"No_GPS_chosen"));
                       }
                       form->close();
                   });
        const std::unique_ptr<gps::Driver> result = form->do_modal(std::move(driver));
        EXPECT_TRUE(pilot.finished());
        // An answering receiver comes back from do_modal; a silent one was deleted at Scan, so
        // null comes back.
        EXPECT_EQ(result.get(), answering ? fed : nullptr);
        EXPECT_FALSE(form->accepted());
    }
}

// A search that ends without a receiver accepted, whether nothing answered or the receiver
// found was refused ("No"), offers Scan again, the manual set-up beside it and a way out: the
// left soft key's Ok closes the dialog. Nothing is saved, and the dialog's receiver is still
// the one saved before.
TEST_F(ScannerTest, ASearchEndedWithoutAReceiverOffersAWayOutAndTheManualSetUp)
{
    // Captures the log so that driver deletions can be counted from their log lines.
    test_support::ScopedLog log;
    // The peer replays the log at 4800 baud in a loop, so a probe at that speed keeps hearing
    // sentences.
    test_support::ReplayPeer receiver("haicom-305N.log",
                                      {"--rate", "50", "--baud", "4800", "--loop"});
    // The registry entry that publishes the peer as COM3:; it is written only in the refused
    // round, so with the device folder empty the other round has no port to find.
    const std::u16string active = std::u16string(platform::serial_ports_key) + u"\\receiver";
    platform::RegistryStore& store = platform::RegistryStore::shared();
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "nothing found");
        // Removed each round so the nothing-found round has no port.
        store.delete_key(active);
        if (refused) {
            store.write_value(active, u"Name", platform::RegistryValue::of_string(u"COM3:"));
            store.write_value(active, u"Device",
                              platform::RegistryValue::of_string(receiver.port()));
        }
        // The saved receiver must come through both rounds unchanged.
        save(u"COM7:", 9600);
        // Counts the destructor lines of COM3:'s comm-port driver; the log keeps earlier rounds,
        // so each round compares with the count taken before it.
        const auto deletions = [&] {
            return test_support::occurrences(log.text(), "COM3: DriverCommPort::~DriverCommPort");
        };
        const std::size_t deleted_before = deletions();
        platform::FakeClock clock;
        bool deleted = false;
        bool asked = false;
        const auto form = open();
        // The callback moves the fake clock by the milliseconds the pilot asks for.
        ModalPilot pilot([&](std::uint64_t ms) { clock.advance(ms); });
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] { form->on_menu_item_click_broadcast(u"Scan"); });
        if (refused) {
            // The box asking whether to use the receiver found.
            pilot.when([&] { return current<FormMessage>(); },
                       [&] {
                           asked = true;
                           // Until the answer, the probe that found the receiver stays alive.
                           EXPECT_EQ(deletions(), deleted_before)
                               << "the offered probe lives while the user decides";
                           FormMessage& box = *current<FormMessage>();
                           // On the Smartphone the right soft key answers No; on the Pocket PC the
                           // btnNo button is tapped.
                           if (vestro::FormImpl::is_smartphone())
                               app_test::press_soft_key(screen_.display(), false);
                           else
                               app_test::tap(screen_.display(), box, *box.find_control(u"btnNo"));
                       });
            // After No the dialog is back with the search still running.
            pilot.when([&] { return current<FormGPSScanner>() && form->finder(); },
                       [&] {
                           EXPECT_EQ(deletions(), deleted_before + 1) << "deleted with the answer";
                           // The FedDriver was never fed, so Scan dropped it as silent and the
                           // dialog holds no driver.
                           EXPECT_FALSE(form->driver());
                           EXPECT_FALSE(form->finder()->is_stopped()) << "the search goes on";
                       });
        }
        // The search has ended by itself.
        pilot.when([&] { return current<FormGPSScanner>() && !form->finder(); },
                   [&] {
                       EXPECT_EQ(offered(*form), "Scan Ok Manual");
                       // An ended search leaves the bar full at 1.0.
                       EXPECT_EQ(form->progress().get_progress(), 1.0);
                       EXPECT_EQ(form->status().text(), translate(u"No_GPS_chosen"));
                       // port_settings still names the saved receiver, though the search found
                       // another.
                       EXPECT_EQ(form->port_settings().port, u"COM7:") << "the saved one";
                       // The left soft key is Ok here; it closes the dialog without accepting.
                       app_test::press_soft_key(screen_.display(), true);
                   });
        // Fake time while the search only waits, real time while the probe listens at the
        // speed where the receiver answers.
        pilot.advance_clock_while([&] {
            const gps::DriverCommPortFinder* finder = form->finder();
            if (!finder || !finder->waits_on_clock())
                return false;
            const gps::DriverCommPort* probe = finder->probe();
            return !probe || probe->get_port_settings().port != u"COM3:" ||
                   probe->get_port_settings().baud_rate != 4800;
        });
        // A fresh FedDriver that is never fed, so Scan drops it.
        std::unique_ptr<gps::Driver> result = form->do_modal(std::make_unique<FedDriver>(&deleted));
        ASSERT_TRUE(pilot.finished()) << pilot.steps_done();
        EXPECT_EQ(asked, refused);
        // Nothing is accepted and the silent FedDriver is gone, so no driver comes back.
        EXPECT_FALSE(result);
        EXPECT_FALSE(form->accepted());
        if (refused) {
            // The probe found is deleted at the No and not again later.
            EXPECT_EQ(deletions(), deleted_before + 1) << "deleted once";
        }
        const gps::PortSettings saved = load_gps_settings();
        EXPECT_EQ(saved.port, u"COM7:") << "nothing saved";
        EXPECT_EQ(saved.baud_rate, 9600);
    }
}

// A search beside the receiver in use with no other port present waits its 18 s and finds
// nothing: the bar fills as the wait goes on, and at the end a box says that no other receiver
// answered. The receiver in use stays, recording, and the status line names it again. A search
// that drops a silent receiver, or that the user stops, tells nothing.
TEST_F(ScannerTest, ASearchBesideTheReceiverInUseShowsItsProgressAndSaysWhenNoOtherAnswered)
{
    struct Case {
        const char* what;
        const char* log; // the receiver in use; null: silent
        bool stopped;    // the user stops the search half-way
        bool told;
    };
    // The search runs out beside an answering receiver, the user stops it after 9 s, or the
    // receiver in use is silent and Scan drops it.
    const Case cases[] = {{"no other receiver", "haicom-305N.log", false, true},
                          {"stopped", "haicom-305N.log", true, false},
                          {"the receiver in use silent", nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save(u"COM7:", 4800);
        platform::FakeClock clock;
        bool deleted = false;
        auto driver = std::make_unique<FedDriver>(&deleted);
        FedDriver* fed = driver.get();
        // 6000 bytes make the receiver in use an answering one before Scan.
        if (c.log)
            fed->feed_log(c.log, 6000);
        // The fake time at Scan, in ms; the bar's samples count their seconds from it.
        std::uint64_t started = 0;
        // The bar's value against the seconds since Scan, while the search runs.
        std::vector<std::pair<double, double>> bar;
        std::vector<std::u16string> told;
        const auto form = open();
        ModalPilot pilot([&](std::uint64_t ms) { clock.advance(ms); });
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] {
                       // Taken before Scan, so the first sample counts from zero.
                       started = clock.now();
                       form->on_menu_item_click_broadcast(u"Scan");
                   });
        if (c.stopped)
            pilot.when([&] { return form->finder() && clock.now() - started >= 9000; },
                       [&] { form->on_menu_item_click_broadcast(u"Cancel"); });
        // The search has ended: the dialog, or a box over it.
        pilot.when(
            [&] {
                // The box, when there is one, stands over the dialog once the finder is gone.
                return !form->finder() && (current<FormGPSScanner>() || current<FormMessage>());
            },
            [&] {
                if (FormMessage* box = current<FormMessage>()) {
                    // Closing the box returns to the dialog, which the checks below look at
                    // through form.
                    told.push_back(app_test::dialog_text(*box));
                    box->close();
                }
                EXPECT_EQ(offered(*form), "Scan Ok Manual");
                // An answering receiver in use is named again; a silent one was dropped, leaving
                // No_GPS_chosen.
                EXPECT_EQ(form->status().text(),
                          c.log ? u"COM7: @ 4800" : translate(u"No_GPS_chosen"));
                form->close();
            });
        // Each call samples the bar with the seconds since Scan before deciding; the clock moves
        // only while the finder waits on it.
        pilot.advance_clock_while([&] {
            const gps::DriverCommPortFinder* finder = form->finder();
            if (finder)
                bar.emplace_back((clock.now() - started) / 1000.0, form->progress().get_progress());
            return finder && finder->waits_on_clock();
        });
        const std::unique_ptr<gps::Driver> result = form->do_modal(std::move(driver));
        EXPECT_TRUE(pilot.finished()) << pilot.steps_done();
        EXPECT_EQ(result.get(), c.log ? fed : nullptr);
        // Only a search that ran its full course beside an answering receiver brings the
        // No_other_GPS box.
        EXPECT_EQ(told, c.told ? std::vector<std::u16string>{translate(u"No_other_GPS")}
                               : std::vector<std::u16string>{});
        ASSERT_FALSE(bar.empty());
        double last = 0;
        // The bar never goes back and follows seconds over 18, capped at 1, within 0.06: at 9 s
        // about 0.5, from 18 s on 1.0.
        for (const auto& [seconds, value] : bar) {
            EXPECT_GE(value, last) << "at " << seconds << " s";
            EXPECT_NEAR(value, std::min(seconds / 18.0, 1.0), 0.06) << "at " << seconds << " s";
            last = value;
        }
        // A search stopped at 9 s should end near 0.5, hence 0.45; one that ran out near 1.0,
        // hence 0.95.
        EXPECT_GE(last, c.stopped ? 0.45 : 0.95);
    }
}

// When the search ends by itself its Cancel key becomes Search in the same place: for half a
// second a press there is the Cancel it was meant as, and starts no new search.
TEST_F(ScannerTest, ASearchKeyPressedRightAfterTheSearchEndedIsTakenAsCancel)
{
    // No pilot and no modal loop: the dialog's handlers are called directly, and the fake clock
    // sets the settle time.
    platform::FakeClock clock;
    const auto form = open();
    form->on_menu_item_click_broadcast(u"Scan");
    ASSERT_NE(form->finder(), nullptr);
    // Ending the search through the finder's not-found callback is ending by itself, which starts
    // the settle time.
    form->on_finder_not_found(*form->finder());
    ASSERT_EQ(form->finder(), nullptr);
    EXPECT_EQ(offered(*form), "Scan Ok Manual");
    // 100 ms before key_settle_ms runs out, Scan is still taken as a Cancel.
    clock.advance(FormGPSScanner::key_settle_ms - 100);
    form->on_menu_item_click_broadcast(u"Scan");
    EXPECT_EQ(form->finder(), nullptr) << "a late Cancel";
    // 200 ms more puts the press 100 ms past the settle time, so Scan starts a search.
    clock.advance(200);
    form->on_menu_item_click_broadcast(u"Scan");
    EXPECT_NE(form->finder(), nullptr) << "Search, once the key has settled";
    // The user's own Cancel starts no settle time, so the Scan right after it searches again.
    form->on_menu_item_click_broadcast(u"Cancel");
    form->on_menu_item_click_broadcast(u"Scan");
    EXPECT_NE(form->finder(), nullptr) << "a search the user cancelled changes no key under them";
    // Leaves no search running when the form goes out of scope.
    form->on_menu_item_click_broadcast(u"Cancel");
}

// The receiver in use records through a search, the question about the receiver found, and,
// after a No, the rest of the search and the manual set-up. A Yes puts the receiver found in
// its place: the one in use goes, and the fixes go on from the new one while the dialog is open.
TEST_F(ScannerTest, TheReceiverInUseRecordsThroughTheSearchTheQuestionAndTheManualSetUp)
{
    test_support::ReplayPeer receiver("haicom-305N.log",
                                      {"--rate", "50", "--baud", "4800", "--loop"});
    const std::u16string active = std::u16string(platform::serial_ports_key) + u"\\receiver";
    platform::RegistryStore& store = platform::RegistryStore::shared();
    // Written once for both rounds, so each search finds the peer as COM3:.
    store.write_value(active, u"Name", platform::RegistryValue::of_string(u"COM3:"));
    store.write_value(active, u"Device", platform::RegistryValue::of_string(receiver.port()));
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        // Saved each round, since the accepted round saves COM3:.
        save(u"COM7:", 9600);
        platform::FakeClock clock;
        bool deleted = false;
        auto driver = std::make_unique<FedDriver>(&deleted);
        FedDriver* fed = driver.get();
        // Fed before Scan so the search keeps this receiver in use.
        fed->feed_log("haicom-305N.log", 6000);
        // The opener hears the fixes of the receiver in use, fed now.
        const auto records = [&] {
            if (deleted)
                return false;
            const std::size_t before = opener_.points.size();
            fed->feed_log("haicom-305N.log", 6000);
            return opener_.points.size() > before;
        };
        std::size_t answered_at = 0;
        const auto form = open();
        ModalPilot pilot([&](std::uint64_t ms) { clock.advance(ms); });
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] {
                       form->on_menu_item_click_broadcast(u"Scan");
                       EXPECT_TRUE(records()) << "during the search";
                   });
        pilot.when([&] { return current<FormMessage>(); },
                   [&] {
                       EXPECT_TRUE(records()) << "while the user is asked";
                       // The point count at the answer; after a Yes, points past it can only come
                       // from the receiver found, since nothing feeds fed any more.
                       answered_at = opener_.points.size();
                       FormMessage& box = *current<FormMessage>();
                       // The soft key's flag is the answer: true, the left key, for Yes.
                       if (vestro::FormImpl::is_smartphone())
                           app_test::press_soft_key(screen_.display(), accept);
                       else
                           app_test::tap(screen_.display(), box,
                                         *box.find_control(accept ? u"btnYes" : u"btnNo"));
                   });
        if (accept) {
            pilot.when(
                [&] {
                    // The search has ended and points have arrived since the answer, from the
                    // receiver found.
                    return current<FormGPSScanner>() && !form->finder() &&
                           opener_.points.size() > answered_at;
                },
                [&] {
                    // The one in use was deleted when the receiver found took its place.
                    EXPECT_TRUE(deleted) << "the receiver found took the place of the one in use";
                    form->close();
                });
        } else {
            pilot.when([&] { return current<FormGPSScanner>() && !form->finder(); },
                       [&] {
                           EXPECT_TRUE(records()) << "after the search";
                           // Opens the manual set-up while the receiver in use keeps recording.
                           open_manual_setup(*form);
                       });
            pilot.when([&] { return current<FormGPSManual>(); },
                       [&] {
                           EXPECT_TRUE(records()) << "during the manual set-up";
                           // Cancel leaves the manual set-up with nothing changed.
                           current<FormGPSManual>()->on_menu_item_click_broadcast(u"Cancel");
                       });
            pilot.when([&] { return current<FormGPSScanner>(); },
                       [&] {
                           EXPECT_TRUE(records()) << "after the manual set-up";
                           form->close();
                       });
        }
        pilot.advance_clock_while([&] {
            const gps::DriverCommPortFinder* finder = form->finder();
            if (!finder || !finder->waits_on_clock())
                return false;
            const gps::DriverCommPort* probe = finder->probe();
            return !probe || probe->get_port_settings().port != u"COM3:" ||
                   probe->get_port_settings().baud_rate != 4800;
        });
        const std::unique_ptr<gps::Driver> result = form->do_modal(std::move(driver));
        ASSERT_TRUE(pilot.finished()) << pilot.steps_done();
        // Only Yes accepts.
        EXPECT_EQ(form->accepted(), accept);
        if (accept) {
            // The driver returned is a comm-port driver on COM3:, the port the peer is published
            // under, and that choice is saved.
            const auto* port = dynamic_cast<const gps::DriverCommPort*>(result.get());
            ASSERT_TRUE(port);
            EXPECT_EQ(port->get_port_settings().port, u"COM3:");
            EXPECT_EQ(load_gps_settings().port, u"COM3:");
        } else {
            EXPECT_EQ(result.get(), fed) << "the receiver in use comes back";
            EXPECT_EQ(load_gps_settings().port, u"COM7:") << "nothing saved";
        }
    }
}

// --- Manual set-up --------------------------------------------------------------------------

TEST(ManualPorts, OnlyPortsThatExistShorterNamesFirstThenInCodeOrder)
{
    // Runs without the fixture, so it sets and clears the device folder itself.
    test_support::SchedulerSandbox sandbox;
    test_support::ScratchFolder folder;
    platform::set_serial_device_folder_for_tests(folder.path().string());
    // Ten receivers: COM1: to COM10:.
    plug_receivers(folder.path(), 10);
    // A device file for the first Bluetooth entry only.
    test_support::ScratchFolder::write_file(folder.path() / "bt-device", "");
    const std::u16string active = platform::serial_ports_key;
    platform::RegistryStore& store = platform::RegistryStore::shared();
    // Writes a subkey with a Name and, when a device path is given, a Device.
    const auto add = [&](const std::u16string& key, const std::u16string& name,
                         const std::string& device) {
        store.write_value(active + u"\\" + key, u"Name", platform::RegistryValue::of_string(name));
        if (!device.empty())
            store.write_value(active + u"\\" + key, u"Device",
                              platform::RegistryValue::of_string(platform::utf8_to_utf16(device)));
    };
    add(u"bt", u"BTC1:", (folder.path() / "bt-device").string());
    // BTC2: points at a file that does not exist and BTC3: has no Device, so neither is listed.
    add(u"gone", u"BTC2:", (folder.path() / "unplugged").string());
    add(u"nameless", u"BTC3:", "");
    const std::vector<std::u16string> names = gps::controls::manual_port_names();
    // Cleared right after the call and before the asserts, so a failing ASSERT does not leave it
    // set.
    platform::set_serial_device_folder_for_tests("");
    ASSERT_EQ(names.size(), 11u) << "BTC1: and the ten receivers plugged in";
    // BTC1: and COM1: to COM9: all have five characters and COM10: six; among equal lengths code
    // order puts BTC1: first and COM10: last.
    const std::vector<std::u16string> head = {u"BTC1:", u"COM1:", u"COM2:", u"COM3:"};
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 4), head);
    EXPECT_EQ(names[9], u"COM9:");
    EXPECT_EQ(names[10], u"COM10:");
}

// The list holds what the finder would search and can open, whatever is plugged in: none, one,
// a Bluetooth port alone, the receivers of a hub.
TEST(ManualPorts, TheListIsThePortsPresentForAnyDevicesPluggedIn)
{
    struct Case {
        std::vector<std::string> devices;
        std::vector<std::u16string> listed;
    };
    // ttyS0 and tty0 are not listed while ttyUSB3 is; rfcomm0 gives BTC1:, and three devices give
    // BTC1:, COM1: and COM2: in the order of the test above.
    const Case cases[] = {
        {{}, {}},
        {{"ttyUSB0"}, {u"COM1:"}},
        {{"rfcomm0"}, {u"BTC1:"}},
        {{"ttyACM0", "ttyUSB0", "rfcomm0"}, {u"BTC1:", u"COM1:", u"COM2:"}},
        {{"ttyS0", "tty0", "ttyUSB3"}, {u"COM1:"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own sandbox and scratch folder, so one case's files do not show in
        // the next.
        test_support::SchedulerSandbox sandbox;
        test_support::ScratchFolder folder;
        platform::set_serial_device_folder_for_tests(folder.path().string());
        for (const std::string& device : c.devices)
            test_support::ScratchFolder::write_file(folder.path() / device, "");
        const std::vector<std::u16string> names = gps::controls::manual_port_names();
        platform::set_serial_device_folder_for_tests("");
        EXPECT_EQ(names, c.listed) << c.devices.size() << " devices";
    }
}

TEST_F(ScannerTest, TheManualListsSelectTheCurrentChoiceOrTheirDefaults)
{
    // A listed port shows as given with its speed; a port not listed, as /dev/gone, or an empty
    // one falls back to COM1: at 57600.
    struct Case {
        const char16_t* port;
        std::int32_t baud;
        const char16_t* port_shown;
        const char16_t* speed_shown;
    };
    const Case cases[] = {{u"COM3:", 4800, u"COM3:", u"4800"},
                          {u"COM10:", 2400, u"COM10:", u"2400"},
                          {u"/dev/gone", 1200, u"COM1:", u"57600"},
                          {u"", 0, u"COM1:", u"57600"}};
    // Ten ports, so COM10: is in the list.
    plug(10);
    for (const Case& c : cases) {
        // No parent: the manual set-up is built alone, without the dialog.
        FormGPSManual manual(nullptr, screen_.skin(), u"GPSManual");
        manual.offer(gps::controls::manual_port_names(), gps::PortSettings(c.port, c.baud, false));
        EXPECT_EQ(manual.port_list().item_button().text(), c.port_shown)
            << platform::utf16_to_utf8(c.port);
        EXPECT_EQ(manual.speed_list().item_button().text(), c.speed_shown) << c.baud;
        // Six speeds in each case.
        EXPECT_EQ(manual.speed_list().items.size(), 6u);
        // Only offered, not accepted.
        EXPECT_FALSE(manual.accepted());
    }
    // A device path is shown by its last component and chosen by its whole name.
    FormGPSManual manual(nullptr, screen_.skin(), u"GPSManual");
    const std::u16string path = u"/dev/serial/by-id/usb-GPS_Receiver-if00";
    // Two ports with the path second; its button shows usb-GPS_Receiver-if00 while chosen_port
    // returns the whole path.
    manual.offer({u"COM1:", path}, gps::PortSettings(path, 9600, false));
    EXPECT_EQ(manual.port_list().item_button().text(), u"usb-GPS_Receiver-if00");
    EXPECT_EQ(manual.chosen_port(), path);
    // chosen_port follows the list's selection: index 0 is COM1:.
    manual.port_list().set_selected(0);
    EXPECT_EQ(manual.chosen_port(), u"COM1:");
}

// The manual set-up is read top down: the port first, then its speed below it.
TEST_F(ScannerTest, TheManualSetUpFocusesThePortFirstAndDownGoesToTheSpeed)
{
    // Three ports: COM1: to COM3:.
    plug(3);
    FormGPSManual manual(nullptr, screen_.skin(), u"GPSManual");
    manual.offer(gps::controls::manual_port_names(), gps::PortSettings(u"COM3:", 4800, false));
    // Activating the form gives the focus, and the port list takes it first.
    manual.set_active(true);
    EXPECT_EQ(manual.focused(), &manual.port_list());
    // on_key_down returns true when the form handles the key.
    EXPECT_TRUE(manual.on_key_down(vestro::KeyCode::down));
    EXPECT_EQ(manual.focused(), &manual.speed_list());
}

// The manual choice runs from the dialog: accepted, it is saved and a driver opens on it;
// cancelled, nothing changes.
TEST_F(ScannerTest, AnAcceptedManualChoiceIsSavedAndDrivenAndACancelledOneChangesNothing)
{
    plug(3);
    for (const bool accept : {false, true}) {
        // Saved each round, so the accepted round also starts from COM2: at 9600.
        save(u"COM2:", 9600);
        bool deleted = false;
        const auto form = open();
        ModalPilot pilot;
        pilot.when([&] { return current<FormGPSScanner>(); }, [&] { open_manual_setup(*form); });
        pilot.when([&] { return current<FormGPSManual>(); },
                   [&] {
                       FormGPSManual& manual = *current<FormGPSManual>();
                       EXPECT_EQ(manual.port_list().item_button().text(), u"COM2:");
                       EXPECT_EQ(manual.speed_list().item_button().text(), u"9600");
                       // One below COM2: is COM3:, and speed index 1 reads 4800, as the status
                       // after Ok shows.
                       manual.port_list().set_selected(manual.port_list().get_selected() + 1);
                       manual.speed_list().set_selected(1);
                       manual.on_menu_item_click_broadcast(accept ? u"Ok" : u"Cancel");
                   });
        pilot.when([&] { return current<FormGPSScanner>(); },
                   [&] {
                       EXPECT_EQ(form->status().text(), accept ? u"COM3: @ 4800" : u"COM2: @ 9600");
                       // Accepting replaces the FedDriver with a driver on COM3:, deleting it.
                       EXPECT_EQ(deleted, accept) << "the driver in use goes only when accepted";
                       form->close();
                   });
        std::unique_ptr<gps::Driver> result = form->do_modal(std::make_unique<FedDriver>(&deleted));
        EXPECT_TRUE(pilot.finished()) << pilot.steps_done();
        const gps::PortSettings saved = load_gps_settings();
        EXPECT_EQ(saved.port, accept ? u"COM3:" : u"COM2:");
        EXPECT_EQ(saved.baud_rate, accept ? 4800 : 9600);
        // Only an accepted choice returns a comm-port driver.
        auto* port = dynamic_cast<gps::DriverCommPort*>(result.get());
        EXPECT_EQ(port != nullptr, accept);
        if (port) {
            EXPECT_EQ(port->get_port_settings().port, u"COM3:");
            EXPECT_EQ(port->get_port_settings().baud_rate, 4800);
        }
    }
}

// A port listed when the set-up opened may be gone at its "Ok" (unplugged), or held by another
// program: the box says so, and the receiver in use goes on, unsaved choice and all.
TEST_F(ScannerTest, AManualChoiceOfAPortThatDoesNotOpenIsToldAndChangesNothing)
{
    // spoil runs on COM2:'s device file just before Ok; opens tells whether the port should still
    // open then.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& device)> spoil;
        bool opens;
    };
    // Keeps COM2: open in the held round and is closed at the end of that round.
    std::optional<platform::SerialPort> holder;
    const Case cases[] = {
        {"unplugged", [](const std::filesystem::path& device) { std::filesystem::remove(device); },
         false},
        {"held by another program",
         [&](const std::filesystem::path&) { holder = platform::serial_open(u"COM2:"); }, false},
        {"there", [](const std::filesystem::path&) {}, true},
    };
    // Three ports; ttyACM1 is COM2:.
    plug(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save(u"COM1:", 9600);
        bool deleted = false;
        std::vector<std::u16string> told;
        const auto form = open();
        ModalPilot pilot;
        pilot.when([&] { return current<FormGPSScanner>(); }, [&] { open_manual_setup(*form); });
        pilot.when([&] { return current<FormGPSManual>(); },
                   [&] {
                       FormGPSManual& manual = *current<FormGPSManual>();
                       // select_item returns false when COM2: is not listed, and the ASSERT then
                       // ends the step.
                       ASSERT_TRUE(manual.port_list().select_item(u"COM2:"));
                       // Index 1 reads 4800, as in the test above.
                       manual.speed_list().set_selected(1);
                       c.spoil(devices() / "ttyACM1");
                       manual.on_menu_item_click_broadcast(u"Ok");
                   });
        if (!c.opens) {
            pilot.when([&] { return current<FormMessage>(); },
                       [&] {
                           told.push_back(app_test::dialog_text(*current<FormMessage>()));
                           current<FormMessage>()->close();
                       });
        }
        // For a port that fails, waits until the box has been closed, so the status is read on the
        // dialog again.
        pilot.when([&] { return current<FormGPSScanner>() && (c.opens || !told.empty()); },
                   [&] {
                       EXPECT_EQ(form->status().text(),
                                 c.opens ? u"COM2: @ 4800" : u"COM1: @ 9600");
                       EXPECT_EQ(deleted, c.opens) << "the receiver in use stays";
                       form->close();
                   });
        std::unique_ptr<gps::Driver> result = form->do_modal(std::make_unique<FedDriver>(&deleted));
        EXPECT_TRUE(pilot.finished()) << pilot.steps_done();
        // The box text is the Port_not_opened text, a newline and the port name.
        EXPECT_EQ(told, c.opens ? std::vector<std::u16string>{}
                                : std::vector<std::u16string>{translate(u"Port_not_opened") +
                                                              u"\nCOM2:"});
        EXPECT_EQ(form->accepted(), c.opens);
        EXPECT_EQ(load_gps_settings().port, c.opens ? u"COM2:" : u"COM1:");
        EXPECT_EQ(load_gps_settings().baud_rate, c.opens ? 4800 : 9600);
        EXPECT_EQ(dynamic_cast<gps::DriverCommPort*>(result.get()) != nullptr, c.opens);
        // Releases COM2: so the next round can open it.
        if (holder) {
            platform::serial_close(*holder);
            holder.reset();
        }
        // Brings back the device file removed in the unplugged round.
        plug(3);
    }
}

// With no port at all, "Ok" on the empty list is told too.
TEST_F(ScannerTest, AManualSetUpWithNoPortPresentSaysSo)
{
    // No plug(): the device folder is empty.
    save(u"COM1:", 9600);
    bool deleted = false;
    std::vector<std::u16string> told;
    const auto form = open();
    ModalPilot pilot;
    pilot.when([&] { return current<FormGPSScanner>(); }, [&] { open_manual_setup(*form); });
    pilot.when([&] { return current<FormGPSManual>(); },
               [&] {
                   EXPECT_TRUE(current<FormGPSManual>()->port_list().items.empty());
                   current<FormGPSManual>()->on_menu_item_click_broadcast(u"Ok");
               });
    pilot.when([&] { return current<FormMessage>(); },
               [&] {
                   told.push_back(app_test::dialog_text(*current<FormMessage>()));
                   current<FormMessage>()->close();
               });
    pilot.when([&] { return current<FormGPSScanner>() && !told.empty(); }, [&] { form->close(); });
    std::unique_ptr<gps::Driver> result = form->do_modal(std::make_unique<FedDriver>(&deleted));
    EXPECT_TRUE(pilot.finished()) << pilot.steps_done();
    EXPECT_EQ(told, std::vector<std::u16string>{translate(u"No_port_present")});
    // The receiver in use stays, and the saved port with it.
    EXPECT_FALSE(deleted);
    EXPECT_EQ(load_gps_settings().port, u"COM1:");
}

// --- Looks ----------------------------------------------------------------------------------

struct LookCase {
    // The screen string and the golden picture names for its three shots.
    const char* device;
    const char* receiver;
    const char* searching;
    const char* manual;
};

class ScannerLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(ScannerLook, TheDialogWithAReceiverWhileSearchingAndTheManualChoice)
{
    const LookCase& c = GetParam();
    // Each build runs only its own edition's screens and skips the others.
    if (!app_test::runs_as(c.device))
        GTEST_SKIP() << "another edition";
    test_support::SchedulerSandbox sandbox;
    os::Application application(0);
    test_support::ScratchFolder folder;
    // Runs without the fixture, so it sets the device folder itself and clears it at the end.
    platform::set_serial_device_folder_for_tests(folder.path().string());
    plug_receivers(folder.path(), 3);
    platform::FakeClock clock;
    // Built for this case's screen, which need not be this_edition()'s, such as the 480x640 Pocket
    // PC.
    DialogScreen screen(c.device, "settings/dialogs.skin");
    os::registry_write_string(gps_settings_key, u"port", u"COM3:");
    os::registry_write_dword(gps_settings_key, u"baudrate", 4800);
    Opener opener;
    bool deleted = false;
    auto driver = std::make_unique<FedDriver>(&deleted);
    driver->feed_log("haicom-305N.log", 6000);
    // On the stack, unlike the fixture's open().
    FormGPSScanner form(&opener, nullptr, screen.skin(), u"GPSSettings");
    ModalPilot pilot;
    pilot.when([&] { return current<FormGPSScanner>(); },
               [&] {
                   // Pumps messages before each shot, so it is taken after the pending ones are
                   // handled.
                   vestro::FormImpl::pump_messages();
                   expect_matches_golden(screen.shot(form), c.receiver);
                   form.on_menu_item_click_broadcast(u"Scan");
                   // Sets the bar to 0.4 by hand, so the searching shot does not depend on time.
                   form.on_finder_progress(*form.finder(), 0.4);
                   vestro::FormImpl::pump_messages();
                   expect_matches_golden(screen.shot(form), c.searching);
                   // The search is cancelled, then the manual set-up is built over the dialog and
                   // shown by the screen, without a modal loop of its own.
                   form.on_menu_item_click_broadcast(u"Cancel");
                   FormGPSManual manual(&form, screen.skin(), u"GPSManual");
                   manual.offer(gps::controls::manual_port_names(), form.port_settings());
                   screen.show(manual);
                   expect_matches_golden(screen.shot(manual), c.manual);
                   form.close();
               });
    form.do_modal(std::move(driver));
    EXPECT_TRUE(pilot.finished());
    platform::set_serial_device_folder_for_tests("");
}

// A receiver whose name is too long for the header on the small Smartphone: the name takes a
// line of its own and the ellipsis, and its "@ speed" stays in sight below it.
TEST(ScannerHeader, ALongReceiverNameKeepsItsSpeedInSight)
{
    // Runs only on the 176x220 Smartphone.
    const char* device = "smartphone:176x220";
    if (!app_test::runs_as(device))
        GTEST_SKIP() << "another edition";
    test_support::SchedulerSandbox sandbox;
    os::Application application(0);
    DialogScreen screen(device, "settings/dialogs.skin");
    // The saved port is a device path; the header shows its last component with the speed.
    os::registry_write_string(gps_settings_key, u"port",
                              u"/dev/serial/by-id/usb-demo-receiver-if00-port0");
    os::registry_write_dword(gps_settings_key, u"baudrate", 38400);
    Opener opener;
    FormGPSScanner form(&opener, nullptr, screen.skin(), u"GPSSettings");
    ModalPilot pilot;
    pilot.when([&] { return current<FormGPSScanner>(); },
               [&] {
                   vestro::FormImpl::pump_messages();
                   const vestro::ControlFrame& header = form.status();
                   EXPECT_EQ(header.text(), u"usb-demo-receiver-if00-port0 @ 38400");
                   // Only the header's rectangle is compared, so the rest of the dialog does not
                   // count.
                   expect_matches_golden(part_of(screen.shot(form), header.position().x,
                                                 header.position().y, header.size().x,
                                                 header.size().y),
                                         "gps_header_long_name_176x220.png");
                   form.close();
               });
    bool deleted = false;
    // The driver is passed only for do_modal; its flag is not checked.
    form.do_modal(std::make_unique<FedDriver>(&deleted));
    EXPECT_TRUE(pilot.finished());
}

// One case per screen; each build skips the cases of the other edition.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScannerLook,
    ::testing::Values(LookCase{"pocketpc:240x320", "gps_settings_240x320.png",
                               "gps_searching_240x320.png", "gps_manual_240x320.png"},
                      LookCase{"pocketpc:480x640", "gps_settings_480x640.png",
                               "gps_searching_480x640.png", "gps_manual_480x640.png"},
                      LookCase{"smartphone:176x220", "gps_settings_176x220.png",
                               "gps_searching_176x220.png", "gps_manual_176x220.png"}));

} // namespace
