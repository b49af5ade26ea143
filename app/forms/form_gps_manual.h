#pragma once

// The manual choice of the receiver (skin form "GPSManual" of the dialogs skin): the port from
// the ports the finder would search that exist, shortest names first, and the speed from the six
// standard rates; "Ok" accepts, "Cancel" or any other way out leaves the choice alone.
//
//   FormGPSManual manual(this, skin, u"GPSManual");
//   manual.offer(manual_port_names(), current);
//   manual.do_modal();
//   if (manual.accepted()) ... manual.chosen_port(), manual.chosen_speed()
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/receiver/port_settings.h"
#include "ui/controls/control_cyclobox.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

namespace gps::controls {

class FormGPSManual : public vestro::Form {
public:
    // The speeds offered, in this order; the last one is taken for a speed not among them.
    static constexpr std::array<std::int32_t, 6> speeds = {2400, 4800, 9600, 19200, 38400, 57600};

    FormGPSManual(vestro::Form* owner, vestro::Properties& skin, const std::u16string& form_name);
    ~FormGPSManual() override;

    void on_menu_item_click_broadcast(const std::u16string& id) override;

    // Fills both lists and selects the current port (else the first) and speed (else 57600).
    void offer(const std::vector<std::u16string>& ports, const gps::PortSettings& current);

    bool accepted() const { return accepted_; }
    std::u16string chosen_port() const;
    std::int32_t chosen_speed() const;

    vestro::ControlCyclobox& port_list() { return list_ports_; }
    vestro::ControlCyclobox& speed_list() { return list_speeds_; }

private:
    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton ok_key_;
    vestro::MenuMainButton cancel_key_;
    vestro::ControlCyclobox list_ports_;
    vestro::ControlCyclobox list_speeds_;
    std::vector<std::u16string> ports_; // the names behind the port list's items
    bool accepted_ = false;
};

// The ports the finder would search whose device is there (the serial devices present
// published first), shorter names first and names of one length in code order: "COM3:" before
// "COM10:". Empty when no port exists.
std::vector<std::u16string> manual_port_names();

} // namespace gps::controls
