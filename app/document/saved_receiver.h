#pragma once

// The receiver the program uses at start-up: its port and speed live in two registry values,
// written when the user confirms a choice in the GPS settings dialog and read whenever a
// driver is made from them.

#include <memory>

#include "gps/receiver/driver.h"
#include "gps/receiver/driver_comm_port.h"
#include "gps/receiver/port_settings.h"

// The key of the saved receiver; its values are "port" (string) and "baudrate" (DWORD).
inline constexpr char16_t gps_settings_key[] = u"HKEY_CURRENT_USER\\Software\\Ostrel\\GPS";

// The saved port and speed, never virtual. Without a "port" value: the default port
// (gps::default_port_settings). A "port" without a "baudrate" gives speed 0.
gps::PortSettings load_gps_settings();

// Writes "port" and "baudrate" from the settings; failures go unnoticed, as the next start
// then simply finds the previous receiver or none.
void save_gps_settings(const gps::PortSettings& settings);

// A serial driver on the saved receiver, reporting to the listener; none when the saved port
// name is empty or its speed is 0.
std::unique_ptr<gps::Driver>
create_saved_driver(gps::Driver::Listener* listener,
                    gps::DriverCommPort::Logging logging = gps::DriverCommPort::Logging::full);
