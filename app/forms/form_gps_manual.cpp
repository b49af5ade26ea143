/*
 * Offers the user a manual choice of GPS port and speed, and lists the ports for it to offer. The
 * caller fills the form with offer(), runs it modally, then reads accepted(), chosen_port() and
 * chosen_speed(). ports_ keeps the full port names in the same order as the port list, whose items
 * show only each name's last component, so a selected index maps back to a full name.
 * manual_port_names() produces the port list that offer() expects.
 */
#include "app/forms/form_gps_manual.h"

#include <algorithm>

#include "base/fundo/text.h"
#include "base/os/path.h"
#include "gps/receiver/driver_comm_port_finder.h"
#include "platform/device/serial_port.h"

namespace gps::controls {

namespace {

// Builds both the speed list's items and the text looked up for the current rate, so the two
// compare equal when the rate is among the speeds.
std::u16string rate_text(std::int32_t rate)
{
    std::u16string text;
    return fundo::append_int(text, rate);
}

// Orders by length first, then by code units within a length: "COM3:" (5 units) comes before
// "COM10:" (6 units).
bool shorter_first(const std::u16string& a, const std::u16string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

FormGPSManual::FormGPSManual(vestro::Form* owner, vestro::Properties& skin,
                             const std::u16string& form_name)
    : vestro::Form(owner, skin, form_name),
      menu_main_(*this, u"MenuMain", vestro::ControlMode::BY_ID),
      ok_key_(*this, u"Ok", u"Ok", 1, u"#smartphone_ok#"),
      cancel_key_(*this, u"Cancel", u"Cancel", 0, u"#smartphone_menu#"),
      list_ports_(*this, u"listPorts", vestro::ControlMode::BY_ID),
      list_speeds_(*this, u"listSpeeds", vestro::ControlMode::BY_ID)
{}

FormGPSManual::~FormGPSManual() = default;

void FormGPSManual::on_menu_item_click_broadcast(const std::u16string& id)
{
    if (id == u"Ok") {
        // Set before close() so that accepted() reads true once the modal loop returns; Cancel or
        // any other close leaves it false.
        accepted_ = true;
        close();
    } else if (id == u"Cancel") {
        close();
    }
}

void FormGPSManual::offer(const std::vector<std::u16string>& ports,
                          const gps::PortSettings& current)
{
    list_speeds_.items.clear();
    for (const std::int32_t speed : speeds)
        list_speeds_.items.push_back(rate_text(speed));
    list_speeds_.update_selection();
    // A current rate not among the speeds, such as 115200, selects the last speed, 57600.
    if (!list_speeds_.select_item(rate_text(current.baud_rate)))
        list_speeds_.set_selected(static_cast<int>(speeds.size()) - 1);

    // A device path is shown by its last component, as the status line names the receiver.
    ports_ = ports;
    list_ports_.items.clear();
    for (const std::u16string& port : ports_)
        list_ports_.items.push_back(os::get_file_name(port));
    list_ports_.update_selection();
    const auto found = std::find(ports_.begin(), ports_.end(), current.port);
    // A current port that is absent, including an empty one, selects the first row.
    list_ports_.set_selected(found == ports_.end() ? 0 : static_cast<int>(found - ports_.begin()));
}

std::u16string FormGPSManual::chosen_port() const
{
    const int index = list_ports_.get_selected();
    // Returns an empty name when nothing valid is selected, for example when no port exists;
    // can_open() treats an empty name as a port that cannot be opened.
    if (index < 0 || index >= static_cast<int>(ports_.size()))
        return std::u16string();
    return ports_[static_cast<std::size_t>(index)];
}

std::int32_t FormGPSManual::chosen_speed() const
{
    // The clamp keeps the index inside the array, so a selection of -1 yields 2400 rather than an
    // out-of-range read.
    const int index =
        std::clamp(list_speeds_.get_selected(), 0, static_cast<int>(speeds.size()) - 1);
    return speeds[static_cast<std::size_t>(index)];
}

std::vector<std::u16string> manual_port_names()
{
    // Called first so that the existence checks below see the serial devices currently present.
    platform::publish_serial_devices();
    std::vector<std::u16string> names;
    for (const gps::PortSettings& candidate : gps::DriverCommPortFinder::build_candidates()) {
        if (platform::serial_port_exists(candidate.port))
            names.push_back(candidate.port);
    }
    std::sort(names.begin(), names.end(), shorter_first);
    return names;
}

} // namespace gps::controls
