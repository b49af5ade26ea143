#pragma once

// Serial ports as the receiver drivers see them: a descriptor opened by port name, raw line
// settings, a purge, a wait for bytes that a bell can end, and non-blocking reads.
//
// A port name that begins with "/" is a device path. Any other name ("COM1:", "BTC2:", the
// multiplexer's "DriverInterface" value) is looked up among the sub-keys of
// HKEY_LOCAL_MACHINE\Drivers\Active: the sub-key whose "Name" equals it (ignoring case) gives
// the device path in its string value "Device" and, in its DWORD "Virtual" (non-zero), that the
// port may be opened by several holders at once. Every other port is opened exclusively: a
// second open of it fails while the first is held.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/serial_wake.h"

namespace platform {

// A port descriptor; `invalid_serial_port` when none is open.
using SerialPort = int;
inline constexpr SerialPort invalid_serial_port = -1;

// The registry key whose sub-keys describe the serial ports present.
inline constexpr char16_t serial_ports_key[] = u"HKEY_LOCAL_MACHINE\\Drivers\\Active";

// Where a port name leads.
struct SerialDevice {
    std::string path;        // UTF-8 device path
    bool is_virtual = false; // may be shared by several holders
};

// The device of a port name (rules above); nothing when the name maps to no device.
std::optional<SerialDevice> serial_device_of(const std::u16string& name);

// The port's device is there: the name maps to a device (rules above) that exists now.
bool serial_port_exists(const std::u16string& name);

// Opens the port for reading, O_NOCTTY | O_NONBLOCK, exclusively (flock) unless it is
// virtual. `invalid_serial_port` when the name maps to no device, the device is missing or the
// port is held by another opener.
SerialPort serial_open(const std::u16string& name);

// Closes the descriptor (and its lock). False when it was not open.
bool serial_close(SerialPort port);

// Puts a terminal into raw mode with VMIN 0 and VTIME 0, so a read returns at once with the
// bytes already received. A port that is no terminal (a FIFO, a file) needs nothing and
// succeeds; false when a terminal refuses the settings.
bool serial_make_raw(SerialPort port);

// Stop bits as a line reports and takes them.
enum class StopBits : std::uint8_t { one = 0, one_and_half = 1, two = 2 };

// The line parameters of a terminal. Parity is always none.
struct SerialLine {
    std::int32_t baud_rate = 0;
    std::int32_t data_bits = 8;
    StopBits stop_bits = StopBits::one;
};

// The current line parameters; false when the port is no terminal.
bool serial_get_line(SerialPort port, SerialLine& line);

// Sets speed, data bits (5 to 8), no parity and the stop bits (1.5 is given to the hardware as
// two, as termios has nothing else). False for a speed termios does not know or a refused
// setting.
bool serial_set_line(SerialPort port, const SerialLine& line);

// Discards the bytes received and not yet read, and those written and not yet sent.
bool serial_purge(SerialPort port);

// The outcome of one read.
struct SerialRead {
    std::size_t count = 0; // bytes placed in the buffer
    bool lost = false;     // the port hung up, failed or (no terminal) reached its end
};

// Reads what is waiting, up to `size` bytes, without blocking. A terminal with nothing to read
// gives 0 bytes; a hang-up, EIO or the end of a port that is no terminal gives `lost`.
SerialRead serial_read(SerialPort port, void* buffer, std::size_t size);

// Why a wait ended.
enum class SerialWait : std::uint8_t {
    ready,    // the port has bytes to read, hung up or failed: a read tells which
    woken,    // the bell rang (its rings are taken)
    timed_out // `timeout_ms` passed
};

// Sleeps until the port is ready, the bell rings or `timeout_ms` pass (negative: no limit).
// Without a port (`invalid_serial_port`) only the bell or the time ends it. The bell wins over
// a ready port, so a reader asked to stop does so before it reads again.
SerialWait serial_wait(SerialPort port, SerialWake& wake, int timeout_ms);

// Replaces the synthesised entries under `serial_ports_key` with the serial devices found in
// `device_folder`: its ttyUSB*, ttyACM* (as "COM1:", "COM2:" ... in name order, named by their
// stable path under serial/by-id when one exists) and rfcomm* ("BTC1:", ...) devices, then the
// demo receiver's pseudo-terminal that the environment variable MARVENTO_DEMO_RECEIVER names
// (`make run` starts it when no receiver is plugged in), while it exists, as the COM port after
// those of the plugged-in receivers. Entries that others wrote there (without the value
// "Synthesised") stay. Returns the number published.
int publish_serial_devices(const std::string& device_folder);
// The same for the device folder of the system, `serial_device_folder`.
int publish_serial_devices();

// Where the serial devices appear: "/dev", unless a test named another folder, in which it
// plugs and unplugs devices as links.
std::string serial_device_folder();
// An empty folder name restores "/dev".
void set_serial_device_folder_for_tests(const std::string& folder);

} // namespace platform
