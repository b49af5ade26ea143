#include "app/forms/form_gps_scanner.h"

#include "app/document/saved_receiver.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_message.h"
#include "base/os/application.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/time.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/receiver/driver_comm_port.h"

#include <utility>

namespace gps::controls {

namespace {

unsigned long long identity(const void* object)
{
    return reinterpret_cast<unsigned long long>(object);
}

std::u16string decimal(std::int32_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// What a listener that takes a driver reference hears when there is no receiver: the unknown
// state and an empty sky.
class AbsentDriver final : public gps::Driver {
public:
    GpsState get_state() const override { return GpsState::UNKNOWN; }
    bool is_dgps() const override { return false; }
    std::uint64_t reserved() const override { return 0; }
    gps::Point& get_last_point(gps::Point& out) const override { return out; }
    const gps::SatelliteList& get_satellites() const override { return satellites_; }

private:
    gps::SatelliteList satellites_;
};

AbsentDriver& absent_driver()
{
    static AbsentDriver none;
    return none;
}

} // namespace

// A device path would fill the line with its folders: the receiver is named by its last
// component.
std::u16string port_text(const gps::PortSettings& settings)
{
    return os::get_file_name(settings.port) + u" @ " + decimal(settings.baud_rate);
}

FormGPSScanner::FormGPSScanner(gps::Driver::Listener* previous, vestro::Form* owner,
                               vestro::Properties& skin, const std::u16string& form_name)
    : vestro::Form(owner, skin, form_name), previous_(previous),
      sky_view_(this, *this, u"SkyView", vestro::ControlMode::BY_ID),
      gps_state_(this, *this, u"GPSState", vestro::ControlMode::BY_ID),
      progress_(*this, u"pbProgress", vestro::ControlMode::BY_ID),
      menu_main_(*this, u"MenuMain", vestro::ControlMode::BY_ID),
      scan_key_(*this, u"Scan", u"Scan", 0, u"#smartphone_menu#"),
      ok_key_(*this, u"Ok", u"Ok", 1, u"#smartphone_ok#"),
      stop_key_(*this, u"Cancel", u"Stop", 0, u"#smartphone_menu#"),
      frm_port_(*this, u"frmPort", vestro::ControlMode::BY_ID),
      btn_manual_(*this, u"btnManual", vestro::ControlMode::BY_ID)
{
    stop_key_.set_visible(false);
    progress_.set_visible(false);
}

// The controls go first (leaving the group empty), then the driver and the finder.
FormGPSScanner::~FormGPSScanner() = default;

std::unique_ptr<gps::Driver> FormGPSScanner::do_modal(std::unique_ptr<gps::Driver> driver)
{
    driver_ = std::move(driver);
    if (driver_) {
        os::log() << u"FormGPSScanner::do_modal driver get() OK\n";
        listen_to_held_driver();
        load_settings();
        show_status();
        os::log() << u"FormGPSScanner::on_finder_found " << identity(this) << u" "
                  << identity(driver_.get()) << u"\n";
    } else {
        os::log() << u"FormGPSScanner::do_modal driver get() BAD\n";
    }
    announce_driver();
    vestro::Form::do_modal();
    if (driver_) {
        os::log() << u"FormGPSScanner::do_modal driver found\n";
        if (auto* nmea = dynamic_cast<gps::DriverNMEA*>(driver_.get()))
            nmea->set_listener(previous_);
    } else {
        os::log() << u"FormGPSScanner::do_modal no driver result\n";
    }
    os::log() << u"FormGPSScanner::do_modal " << identity(previous_) << u" "
              << identity(driver_.get()) << u"\n";
    if (previous_)
        previous_->on_gps_change(driver_ ? *driver_ : absent_driver(), GpsState::UNKNOWN);
    return std::move(driver_);
}

void FormGPSScanner::listen_to_held_driver()
{
    if (auto* nmea = dynamic_cast<gps::DriverNMEA*>(driver_.get()))
        nmea->set_listener(this);
}

// --- Menu and buttons ---------------------------------------------------------------------

// A search that ended by itself turned its Cancel key into Search under the user's finger: for
// half a second that key still means Cancel, so a Cancel tapped late starts no new search.
void FormGPSScanner::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Scan" && ended_lately()) {
        os::log() << u"FormGPSScanner: Search right after the search ended is taken as Cancel\n";
        return;
    }
    if (id == u"Scan")
        start_search();
    else if (id == u"Cancel")
        stop_search();
    else if (id == u"Ok")
        close();
}

void FormGPSScanner::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    os::log() << u"FormGPSScanner::on_click_broadcast\n";
    if (&sender == &btn_manual_)
        run_manual_setup();
    else if (sender.id() == u"btnOk")
        close();
}

bool FormGPSScanner::ended_lately() const
{
    return ended_by_itself_ &&
           static_cast<std::int32_t>(os::tick_count() - ended_at_) < key_settle_ms;
}

void FormGPSScanner::start_search()
{
    ended_by_itself_ = false;
    os::log() << u"FormGPSScanner::on_menu_item_click_broadcast 1\n";
    drop_silent_driver();
    os::log() << u"FormGPSScanner::on_menu_item_click_broadcast 2\n";
    finder_.reset();
    ok_key_.set_visible(false);
    btn_manual_.set_visible(false);
    os::log() << u"FormGPSScanner::on_menu_item_click_broadcast 3\n";
    searching_beside_receiver_ = driver_ != nullptr;
    finder_ = std::make_unique<gps::DriverCommPortFinder>(this, port_in_use());
    os::log() << u"FormGPSScanner::on_menu_item_click_broadcast 4\n";
    scan_key_.set_visible(false);
    stop_key_.set_visible(true);
    progress_.set_progress(0.0);
    progress_.set_visible(true);
    frm_port_.set_text(properties().translate(u"Searching"));
}

// The search may have kept the receiver in use; it stays.
void FormGPSScanner::stop_search()
{
    searching_beside_receiver_ = false;
    finder_.reset();
    scan_key_.set_visible(true);
    stop_key_.set_visible(false);
    progress_.set_visible(false);
    show_status();
    show_idle_entries();
    announce_driver();
}

// The receiver in use goes on recording through the search while it answers, its port left
// out of the search. One that does not answer sends no fix to lose: its port goes to the search,
// which may find the receiver there at another speed.
void FormGPSScanner::drop_silent_driver()
{
    if (driver_ && gps::DriverCommPortFinder::answers(*driver_))
        return;
    driver_.reset();
    accepted_ = false;
    announce_driver();
}

std::u16string FormGPSScanner::port_in_use() const
{
    const auto* port = dynamic_cast<const gps::DriverCommPort*>(driver_.get());
    return port ? port->get_port_settings().port : std::u16string();
}

void FormGPSScanner::show_idle_entries()
{
    ok_key_.set_visible(true);
    btn_manual_.set_visible(true);
}

void FormGPSScanner::run_manual_setup()
{
    FormGPSManual manual(this, properties(), u"GPSManual");
    manual.offer(manual_port_names(), port_settings_);
    manual.do_modal();
    if (!manual.accepted())
        return;
    const std::u16string port = manual.chosen_port();
    if (!can_open(port)) {
        tell_port_not_opened(port);
        return;
    }
    driver_.reset();
    port_settings_.baud_rate = manual.chosen_speed();
    port_settings_.port = port;
    accept_receiver();
    driver_ = std::make_unique<gps::DriverCommPort>(this, port_settings_, false);
    show_status();
    announce_driver();
}

// The receiver in use holds its own port open, where a second open of it fails.
bool FormGPSScanner::can_open(const std::u16string& port) const
{
    const auto* in_use = dynamic_cast<const gps::DriverCommPort*>(driver_.get());
    if (in_use && in_use->holds_port() && port == in_use->get_port_settings().port)
        return true;
    return !port.empty() && gps::DriverCommPort::port_opens(port);
}

// The choice is refused: the receiver in use stays, and nothing is saved.
void FormGPSScanner::tell_port_not_opened(const std::u16string& port)
{
    vestro::Properties& skin = properties();
    const std::u16string text =
        port.empty() ? skin.translate(u"No_port_present")
                     : skin.translate(u"Port_not_opened") + u"\n" + os::get_file_name(port);
    FormMessage box(this, skin, skin.translate(u"Warning"), text, u"MessageOk");
    box.do_modal();
}

// --- The receiver's events ------------------------------------------------------------------

void FormGPSScanner::on_gps_point(gps::Driver& driver, const gps::Point& point,
                                  const DateTime& time)
{
    if (previous_)
        previous_->on_gps_point(driver, point, time);
}

void FormGPSScanner::on_gps_change(gps::Driver& driver, GpsState previous)
{
    report_change(&driver, previous);
}

void FormGPSScanner::announce_driver()
{
    report_change(driver_.get(), GpsState::UNKNOWN);
}

void FormGPSScanner::report_change(gps::Driver* driver, GpsState previous)
{
    os::log() << u"FormGPSScanner::on_gps_change " << identity(previous_) << u" "
              << identity(driver) << u"\n";
    sky_view_.show_driver(driver);
    gps_state_.show_driver(driver);
    if (previous_)
        previous_->on_gps_change(driver ? *driver : absent_driver(), previous);
    os::log() << u"FormGPSScanner::on_gps_change stop\n";
}

// --- The search -------------------------------------------------------------------------------

void FormGPSScanner::on_finder_progress(gps::DriverCommPortFinder& finder, double fraction)
{
    progress_.set_progress(fraction);
}

// Called by the finder, which touches nothing of its own once this returns: deleting it here
// is safe.
void FormGPSScanner::on_finder_not_found(gps::DriverCommPortFinder& finder)
{
    ended_at_ = os::tick_count();
    ended_by_itself_ = true;
    finder_.reset();
    scan_key_.set_visible(true);
    stop_key_.set_visible(false);
    progress_.set_visible(false);
    show_status();
    show_idle_entries();
    if (std::exchange(searching_beside_receiver_, false) && driver_)
        tell_no_other_receiver();
}

// The search kept the receiver in use and went through every other port in vain: without a
// word the dialog would look as if it had never searched.
void FormGPSScanner::tell_no_other_receiver()
{
    vestro::Properties& skin = properties();
    FormMessage box(this, skin, skin.translate(u"Title_gps_search"),
                    skin.translate(u"No_other_GPS"), u"MessageOk");
    box.do_modal();
}

void FormGPSScanner::on_finder_found(gps::DriverCommPortFinder& finder,
                                     const gps::PortSettings& settings, gps::DriverCommPort* driver)
{
    searching_beside_receiver_ = false;
    std::unique_ptr<gps::Driver> offered(driver);
    const gps::PortSettings before = port_settings_;
    port_settings_.assign(settings);
    if (asks_to_keep(settings)) {
        keep_found(std::move(offered));
        return;
    }
    port_settings_ = before;
    search_on(finder);
}

bool FormGPSScanner::asks_to_keep(const gps::PortSettings& settings)
{
    vestro::Properties& skin = properties();
    const std::u16string text = skin.translate(u"GPSFoundText1") + u" " + port_text(settings) +
                                skin.translate(u"GPSFoundText2");
    FormMessage question(this, skin, skin.translate(u"GPSFoundCaption"), text, u"MessageYesNo",
                         u"btnYes");
    return question.do_modal() == u"btnYes";
}

void FormGPSScanner::keep_found(std::unique_ptr<gps::Driver> driver)
{
    driver_ = std::move(driver);
    accept_receiver();
    os::log() << (driver_ ? u"FormGPSScanner::on_finder_found driver OK\n"
                          : u"FormGPSScanner::on_finder_found driver BAD\n");
    listen_to_held_driver();
    os::log() << u"FormGPSScanner::on_finder_found " << identity(this) << u" "
              << identity(driver_.get()) << u"\n";
    announce_driver();
    if (finder_)
        finder_->finish_not_found();
    show_status();
    show_idle_entries();
}

// The refused probe goes when the call returns; the search goes on with the next candidate.
void FormGPSScanner::search_on(gps::DriverCommPortFinder& finder)
{
    finder.resume_search();
}

// --- The saved receiver -------------------------------------------------------------------

void FormGPSScanner::save_settings()
{
    save_gps_settings(port_settings_);
}

void FormGPSScanner::accept_receiver()
{
    accepted_ = true;
    save_settings();
}

void FormGPSScanner::load_settings()
{
    port_settings_ = load_gps_settings();
}

void FormGPSScanner::show_status()
{
    if (!driver_) {
        frm_port_.set_text(properties().translate(u"No_GPS_chosen"));
        return;
    }
    const bool known = !port_settings_.port.empty() && port_settings_.baud_rate != 0;
    frm_port_.set_text(known ? port_text(port_settings_) : std::u16string());
}

// --- Showing the dialog ---------------------------------------------------------------------

GpsChoice show_gps_settings(gps::Driver::Listener* previous, vestro::Form* owner,
                            vestro::Properties& skin, const std::u16string& form_name,
                            std::unique_ptr<gps::Driver> driver)
{
    auto form = std::make_unique<FormGPSScanner>(previous, owner, skin, form_name);
    if (os::Application* application = os::Application::instance())
        application->release_instance_mutex();
    GpsChoice choice;
    choice.driver = form->do_modal(std::move(driver));
    choice.accepted = form->accepted();
    form.reset();
    return choice;
}

} // namespace gps::controls
