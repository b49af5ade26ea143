#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "base/active/active_adapter.h"
#include "base/fundo/mutex.h"
#include "base/fundo/timer.h"
#include "gps/nmea/driver_nmea.h"
#include "gps/receiver/port_settings.h"
#include "platform/device/serial_port.h"

namespace gps {

// The receiver on a serial port. A reader thread of its own opens the port, sleeps until bytes
// come (a stop request wakes it), reads what is waiting in reads of up to 512 bytes and hands each
// filled buffer to the UI thread, where the sentence layer parses it and the listener hears of it;
// the reader waits meanwhile, so the buffer has one user at a time. The UI thread never waits for
// the port.
//
// Set mode opens the port at the speed of its settings. Search mode (the receiver finder's
// probes) opens it at 57600 baud and steps every 3 s through 38400, 19200, 9600, 4800 and 2400;
// 24 s after the opening, unless `stop_baud_steps` was called, the reader is stopped.
//
// When the port cannot be opened, or is lost (hang-up, EIO), the reader ends and the listener
// hears NO_GPS once; the driver then stays silent until deleted (a lost port says so through
// `lost_its_port`, so that its owner may make a new driver for a receiver that comes back).
// Deleting the driver is prompt whatever the reader is doing. Only the reader thread closes the
// port. Every port operation is logged, except by a driver made with Logging::once_open, which
// says nothing until its port opens: an owner that makes a new driver every few seconds for a
// receiver that stays away logs the first failure, not each one.
class DriverCommPort final : public DriverNMEA,
                             public fundo::Timer::Listener,
                             public ActiveAdapter {
public:
    // Seconds between two speeds in search mode.
    static constexpr double baud_step_seconds = 3.0;
    // The bytes of one read.
    static constexpr std::int32_t read_size = 512;
    // The search speeds, fastest first, ended by 0.
    static constexpr std::array<std::int32_t, 7> rate_table = {57600, 38400, 19200, 9600,
                                                               4800,  2400,  0};

    enum class Logging { full, once_open };

    // Starts the reader on `settings.port`. UI thread.
    DriverCommPort(Driver::Listener* listener, const PortSettings& settings, bool search_mode,
                   Logging logging = Logging::full);
    // Stops and joins the reader. UI thread.
    ~DriverCommPort() override;

    // Name, speed (the speed in use in search mode) and whether the port is virtual.
    PortSettings get_port_settings() const;
    // The speed the port reports, else the speed of the settings. Any thread.
    std::int32_t get_baud_rate();
    // Keeps the speed in use: no more baud steps, and the reader is not stopped by them.
    void stop_baud_steps();
    // The port was open and is lost: the driver is off, and the receiver may come back.
    bool lost_its_port() const override
    {
        return port_lost_.load() && get_state() == GpsState::NO_GPS;
    }
    // The reader holds the port open now.
    bool holds_port() const { return port_.load() != platform::invalid_serial_port; }
    // The port opens now as a driver opens it (then it is closed again): false when it maps to
    // no device, the device is missing or refuses, or another holder has it.
    static bool port_opens(const std::u16string& port);
    // True while search mode steps through the speeds: from the moment the reader has opened
    // the port until the speed is kept or the probe ends.
    bool is_stepping_baud() const { return baud_timer_.is_active(); }

    // Reader thread: opens and prepares the port; true on success.
    bool create_port();
    // Sets the line (stop bits 1, 2, or 1.5 for any other value); true on success. When the
    // port refuses the speed it is closed by the reader.
    bool set_port(std::int32_t baud, std::int32_t data_bits, std::int32_t stop_bits);

    void on_timer_event(fundo::Timer* timer) override;

protected:
    void reader_main() override;
    bool on_completion() override;
    void DoCancel() override;

private:
    void test_virtual();
    void start_line();
    void wait_for_bytes();
    // Asks the reader to end and wakes it. Any thread.
    void stop_reader();
    // Reads into the buffer; false when the reader must end (termination or loss).
    bool read_once();
    void close_port();
    // The log hears of this driver: it logs fully, or its port has opened.
    bool logs() const { return !quiet_ || opened_.load(); }

    // Written by the reader; the UI thread reads it in completions and uses the port under
    // `port_lock_`.
    std::atomic<platform::SerialPort> port_{platform::invalid_serial_port};
    // Set when a line change on the UI thread failed: the reader closes the port.
    std::atomic<bool> drop_port_{false};
    // Set by the reader when the open port was lost (hang-up, EIO).
    std::atomic<bool> port_lost_{false};
    // Set by the reader once the port is open.
    std::atomic<bool> opened_{false};
    const bool quiet_;
    // Ends the reader's wait on the port: a stop request or a port to drop.
    platform::SerialWake wake_;
    // Guards the settings and every use of the port off the reader thread.
    mutable fundo::Mutex port_lock_;
    PortSettings settings_;
    fundo::Timer baud_timer_;
    std::int32_t rate_index_ = -1;
    std::array<char, read_size> buffer_{};
    std::int32_t count_ = 0;
    const bool search_mode_;
    bool comm_state_ = true;
};

// The default receiver: the port of the GPS multiplexer ("DriverInterface" under
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\GPS Intermediate Driver\Multiplexer) at 57600
// baud, virtual; an empty name with speed 0 when there is none.
PortSettings default_port_settings();

// The registry key of the GPS multiplexer.
inline constexpr char16_t multiplexer_key[] =
    u"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\Multiplexer";

} // namespace gps
