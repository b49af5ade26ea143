#pragma once

// The GPS settings dialog (skin form "GPSSettings" of the dialogs skin): the state of the
// receiver in use and its satellites on a sky plot, a search of the device's ports for a
// receiver (the finder), the question whether to keep what the search found, and the manual
// choice of port and speed (FormGPSManual). The caller hands its driver over and gets back the
// driver to use from then on, possibly none, possibly another one, and whether the user
// accepted a new receiver:
//
//   gps::controls::GpsChoice choice = gps::controls::show_gps_settings(
//       &document, this, document.dialogs_skin, u"GPSSettings", document.lend_driver());
//
// While the dialog is open it is its driver's listener: every fix and every state change goes
// on to the listener the caller named, so recording goes on, through a search, the question
// about a receiver found and the manual set-up. A search keeps the receiver in use while it
// answers and searches the other ports (the probes report to the finder); one that does not
// answer is dropped, and its port searched too; a search that ends with no other receiver
// answering says so in a box, the receiver in use staying. A receiver accepted takes the place
// of the one in use, and its fixes go on from its first one. Only an accepted receiver is
// saved, when it is accepted: "Yes" to a found one, or the manual set-up's "Ok" on a port that
// opens (one that does not is told in a box, and the receiver in use stays). Whatever else
// happens in the dialog keeps the registry as it was. Every state but a running search offers
// a way out ("Ok") and the manual set-up beside Scan.
//
// UI thread only.

#include <memory>
#include <string>

#include "app/gps_controls/control_gps_state.h"
#include "app/gps_controls/control_sky_view.h"
#include "gps/receiver/control_group.h"
#include "gps/receiver/driver_comm_port_finder.h"
#include "gps/receiver/port_settings.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_progress.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

namespace gps::controls {

class FormGPSScanner : public vestro::Form,
                       public gps::ControlGroup,
                       public gps::DriverCommPortFinder::FinderListener {
public:
    // `previous` (may be null) hears every fix and state change while the dialog is open.
    FormGPSScanner(gps::Driver::Listener* previous, vestro::Form* owner, vestro::Properties& skin,
                   const std::u16string& form_name);
    ~FormGPSScanner() override;

    // Runs the dialog with `driver` (may be none) and returns the driver it holds at the end,
    // reporting to the previous listener again.
    std::unique_ptr<gps::Driver> do_modal(std::unique_ptr<gps::Driver> driver);

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;

    void on_gps_point(gps::Driver& driver, const gps::Point& point, const DateTime& time) override;
    void on_gps_change(gps::Driver& driver, GpsState previous) override;
    void on_nmea_sentence(gps::Driver& driver, const std::u16string& text) override {}

    // How long a key that a search's own end changed keeps its old meaning, in milliseconds.
    static constexpr std::int32_t key_settle_ms = 500;

    void on_finder_not_found(gps::DriverCommPortFinder& finder) override;
    void on_finder_progress(gps::DriverCommPortFinder& finder, double fraction) override;
    void on_finder_found(gps::DriverCommPortFinder& finder, const gps::PortSettings& settings,
                         gps::DriverCommPort* driver) override;

    // The search ended by itself less than key_settle_ms ago.
    bool ended_lately() const;
    // The dialog's receiver, to and from the registry values "port" and "baudrate".
    void save_settings();
    void load_settings();
    // The status line: the held driver's port and speed, or "No_GPS_chosen" without one.
    void show_status();

    const gps::PortSettings& port_settings() const { return port_settings_; }
    // The driver held is a receiver the user accepted in the dialog: a found one, or one set up
    // by hand (unless a later search dropped it, as it did not answer).
    bool accepted() const { return accepted_; }
    const gps::Driver* driver() const { return driver_.get(); }
    gps::DriverCommPortFinder* finder() const { return finder_.get(); }
    const ControlSkyView& sky_view() const { return sky_view_; }
    const ControlGPSState& gps_state() const { return gps_state_; }
    const vestro::ControlProgress& progress() const { return progress_; }
    const vestro::ControlFrame& status() const { return frm_port_; }
    const vestro::ControlButton& manual_button() const { return btn_manual_; }
    const vestro::MenuMainButton& scan_key() const { return scan_key_; }
    const vestro::MenuMainButton& ok_key() const { return ok_key_; }
    const vestro::MenuMainButton& stop_key() const { return stop_key_; }

private:
    // The controls and the previous listener learn of the held driver, or that there is none.
    void announce_driver();
    void report_change(gps::Driver* driver, GpsState previous);
    void listen_to_held_driver();
    void start_search();
    void stop_search();
    void drop_silent_driver();
    // The port the held driver reads, left out of a search; "" when it reads none.
    std::u16string port_in_use() const;
    void keep_found(std::unique_ptr<gps::Driver> driver);
    void search_on(gps::DriverCommPortFinder& finder);
    bool asks_to_keep(const gps::PortSettings& settings);
    void run_manual_setup();
    // The manual set-up's port can be read: it opens, or the receiver in use reads it.
    bool can_open(const std::u16string& port) const;
    void tell_port_not_opened(const std::u16string& port);
    void tell_no_other_receiver();
    void accept_receiver();
    void show_idle_entries();

    std::unique_ptr<gps::DriverCommPortFinder> finder_;
    std::unique_ptr<gps::Driver> driver_;
    gps::Driver::Listener* previous_;
    gps::PortSettings port_settings_;
    bool accepted_ = false;
    // When the search last ended by itself (its Cancel key became Search then).
    std::uint32_t ended_at_ = 0;
    bool ended_by_itself_ = false;
    // The search runs beside the receiver in use, and no other receiver has answered yet.
    bool searching_beside_receiver_ = false;
    ControlSkyView sky_view_;
    ControlGPSState gps_state_;
    vestro::ControlProgress progress_;
    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton scan_key_;
    vestro::MenuMainButton ok_key_;
    vestro::MenuMainButton stop_key_;
    vestro::ControlFrame frm_port_;
    vestro::ControlButton btn_manual_;
};

// What the dialog gives back: the driver to use (owned by the caller; may be none), and whether
// it is a receiver the user newly accepted.
struct GpsChoice {
    std::unique_ptr<gps::Driver> driver;
    bool accepted = false;
};

// Shows the dialog over `owner` and returns its choice. Releases the single-instance mutex
// first, as a dialog may run for long.
GpsChoice show_gps_settings(gps::Driver::Listener* previous, vestro::Form* owner,
                            vestro::Properties& skin, const std::u16string& form_name,
                            std::unique_ptr<gps::Driver> driver);

// The port text of the status line and of the found-receiver question: "COM3: @ 4800".
std::u16string port_text(const gps::PortSettings& settings);

} // namespace gps::controls
