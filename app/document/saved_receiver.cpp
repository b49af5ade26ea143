/*
 * Keeps the receiver's port name and speed in two registry values under gps_settings_key and
 * builds a serial driver from them. load_gps_settings falls back to gps::default_port_settings
 * when either value cannot be read, save_gps_settings writes both values without checking the
 * result, and create_saved_driver loads them and makes a gps::DriverCommPort only for a non-empty
 * port name with a non-zero speed.
 */
#include "app/document/saved_receiver.h"

#include <cstdint>
#include <string>

#include "base/os/registry.h"

namespace {

constexpr char16_t port_value[] = u"port";
constexpr char16_t baud_rate_value[] = u"baudrate";

} // namespace

gps::PortSettings load_gps_settings()
{
    std::u16string port;
    if (!os::registry_read_string(gps_settings_key, port_value, port))
        return gps::default_port_settings();
    std::uint32_t baud_rate = 0;
    if (!os::registry_read_dword(gps_settings_key, baud_rate_value, baud_rate))
        return gps::default_port_settings();
    return gps::PortSettings(port, static_cast<std::int32_t>(baud_rate), false);
}

void save_gps_settings(const gps::PortSettings& settings)
{
    os::registry_write_string(gps_settings_key, port_value, settings.port);
    // The signed speed is stored as an unsigned DWORD, and load_gps_settings casts it back.
    os::registry_write_dword(gps_settings_key, baud_rate_value,
                             static_cast<std::uint32_t>(settings.baud_rate));
}

std::unique_ptr<gps::Driver> create_saved_driver(gps::Driver::Listener* listener,
                                                 gps::DriverCommPort::Logging logging)
{
    const gps::PortSettings settings = load_gps_settings();
    if (settings.port.empty() || settings.baud_rate == 0)
        return nullptr;
    return std::make_unique<gps::DriverCommPort>(listener, settings, false, logging);
}
