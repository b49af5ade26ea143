#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace gps {

// A receiver's port and speed.
struct PortSettings {
    // Baud rate of a candidate port that failed during a search.
    static constexpr std::int32_t failed_baud_rate = -1;

    // The device name given to the platform's file open: "COM<n>:" for a numbered port, or a
    // name read from the registry (the multiplexer's port, an active driver's "Name").
    std::u16string port;
    // Bits per second; 0 when none is known, failed_baud_rate for a failed candidate.
    std::int32_t baud_rate = 0;
    // The platform lets several programs open the port at once (such as the multiplexer).
    bool is_virtual = false;

    PortSettings() = default;
    PortSettings(std::u16string port_name, std::int32_t baud, bool virtual_port)
        : port(std::move(port_name)), baud_rate(baud), is_virtual(virtual_port)
    {}

    // Copies name, baud rate and flag.
    void assign(const PortSettings& other) { *this = other; }
};

} // namespace gps
