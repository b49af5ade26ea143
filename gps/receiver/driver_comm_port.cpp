/*
 * Runs a serial receiver on a reader thread of its own and feeds its bytes to the NMEA layer on
 * the UI thread. The reader opens and prepares the port, tests whether it is shared, and sets the
 * line; in search mode it instead starts a timer that steps the speed down. It then loops: wait
 * for bytes, read, hand the buffer over and block until on_completion has parsed it. The handle
 * and flags are atomics, while the settings and any use of the port off the reader thread go under
 * port_lock_. Other threads ask the reader to close the port through drop_port_, termination and
 * the wake.
 */
#include "gps/receiver/driver_comm_port.h"

#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/device/clock.h"

namespace gps {

namespace {

// The pause between the first byte of a burst and the read, so the rest of the burst (a
// receiver's epoch) gathers and is read and parsed in one go.
constexpr int gather_pause_ms = 50;
// The step after which a search probe gives up: the steps at 18 s and 21 s set nothing.
constexpr std::int32_t last_rate_index = 6;

const char16_t* bool_name(bool value)
{
    return value ? u"true" : u"false";
}

// A count of 1 or 2 selects that many stop bits; any other count, 0 and 3 included, selects one
// and a half.
platform::StopBits stop_bits_of(std::int32_t stop_bits)
{
    if (stop_bits == 1)
        return platform::StopBits::one;
    if (stop_bits == 2)
        return platform::StopBits::two;
    return platform::StopBits::one_and_half;
}

// The log shows the enumerator's underlying value, which need not equal the count of stop bits.
int stop_bits_number(platform::StopBits stop_bits)
{
    return static_cast<int>(stop_bits);
}

} // namespace

// quiet_ holds only for Logging::once_open. A quiet driver writes its construction line later,
// from create_port, once its port opens.
DriverCommPort::DriverCommPort(Driver::Listener* listener, const PortSettings& settings,
                               bool search_mode, Logging logging)
    : DriverNMEA(listener), quiet_(logging == Logging::once_open), settings_(settings),
      baud_timer_(this), search_mode_(search_mode)
{
    if (logs())
        os::log() << settings_.port << u" DriverCommPort::DriverCommPort()\n";
    SetActive();
    // From here the reader thread runs reader_main, and the constructor returns without waiting
    // for the port.
    start();
}

// Order matters here: stop the baud steps, then cancel the pending completion. Next, ask the
// reader to end and ring its wake so that a blocked wait or read returns. Only then release and
// join the reader; the wake is what keeps deletion prompt.
DriverCommPort::~DriverCommPort()
{
    baud_timer_.cancel();
    if (logs())
        os::log() << settings_.port << u" DriverCommPort::~DriverCommPort\n";
    Cancel();
    stop_reader();
    release_worker();
    join();
    // The reader may have started the timer after the first cancel.
    baud_timer_.cancel();
}

PortSettings DriverCommPort::get_port_settings() const
{
    fundo::MutexGuard guard(port_lock_);
    return settings_;
}

// With no open port, or when the line query fails, the speed in the settings is returned. After
// the first search step this reports 38400, not the 57600 the settings started with.
std::int32_t DriverCommPort::get_baud_rate()
{
    fundo::MutexGuard guard(port_lock_);
    platform::SerialLine line;
    if (platform::serial_get_line(port_.load(), line))
        return line.baud_rate;
    return settings_.baud_rate;
}

void DriverCommPort::stop_baud_steps()
{
    baud_timer_.cancel();
}

// The handle from a successful open is closed at once, so a driver made afterwards can open the
// port itself.
bool DriverCommPort::port_opens(const std::u16string& port)
{
    const platform::SerialPort opened = platform::serial_open(port);
    if (opened == platform::invalid_serial_port)
        return false;
    platform::serial_close(opened);
    return true;
}

bool DriverCommPort::create_port()
{
    const std::u16string head = u"DriverCommPort::create_port " + settings_.port;
    if (logs())
        os::log() << head << u" " << u" start\n";
    const platform::SerialPort port = platform::serial_open(settings_.port);
    // A failed open returns before opened_ is set, so a quiet driver's failure leaves the log
    // untouched.
    if (port == platform::invalid_serial_port) {
        if (logs()) {
            os::log() << head << u" cannot create file\n";
            os::log() << head << u" finish\n";
        }
        return false;
    }
    // A quiet driver's port opening is news: what it held back until now is told.
    if (!logs())
        os::log() << settings_.port << u" DriverCommPort::DriverCommPort()\n"
                  << head << u" " << u" start\n";
    // This is set only after the quiet check above. Setting it first would make logs() true, and
    // the held-back lines would never be written.
    opened_.store(true);
    os::log() << head << u" created file\n";
    // A port that cannot be made raw is closed before it is stored in port_, so no other thread
    // ever sees it.
    if (!platform::serial_make_raw(port)) {
        os::log() << head << u" SetCommTimeouts failed\n";
        os::log() << head << u" finish\n";
        platform::serial_close(port);
        return false;
    }
    {
        // The handle is stored under the lock, so set_port and get_baud_rate on the UI thread only
        // see a prepared port.
        fundo::MutexGuard guard(port_lock_);
        port_.store(port);
    }
    // The lock is released above because set_port takes it itself. Every port starts at
    // rate_table[0], 57600 baud, with 8 data bits and 1 stop bit; set mode changes the speed again
    // in start_line.
    set_port(rate_table[0], 8, 1);
    os::log() << head << u" finish (true) " << platform::tick_count() << u"\n";
    return true;
}

// Called from the reader (create_port, start_line) and from the baud timer, always under
// port_lock_.
bool DriverCommPort::set_port(std::int32_t baud, std::int32_t data_bits, std::int32_t stop_bits)
{
    fundo::MutexGuard guard(port_lock_);
    os::log() << u"DriverCommPort::set_port " << settings_.port << u" " << baud << u" start\n";
    const platform::SerialPort port = port_.load();
    // A port already marked for dropping is left alone until the reader closes it.
    if (port == platform::invalid_serial_port || drop_port_.load()) {
        os::log() << u"Problem with m_hCommPort\n";
        return false;
    }
    // The purge comes before the line changes, so bytes received at the old speed are discarded.
    platform::serial_purge(port);
    platform::SerialLine line;
    comm_state_ = platform::serial_get_line(port, line);
    os::log() << u"DriverCommPort::set_port " << settings_.port << u" " << baud
              << u" GetCommStateSuccess=" << bool_name(comm_state_) << u" baud=" << line.baud_rate
              << u" bits=" << line.data_bits << u" stop=" << stop_bits_number(line.stop_bits)
              << u"\n";
    if (!comm_state_)
        return true;
    line.baud_rate = baud;
    line.data_bits = data_bits;
    line.stop_bits = stop_bits_of(stop_bits);
    if (platform::serial_set_line(port, line))
        return true;
    os::log() << u"DriverCommPort::set_port " << settings_.port << u" SetCommState failed\n";
    // Closed by the reader at its next step: only the reader closes the port.
    drop_port_.store(true);
    // The wake sends a reader asleep in wait_for_bytes on to read_once, where it drops the port
    // now instead of at the next byte.
    wake_.ring();
    return false;
}

// Each tick moves one step down rate_table and restarts the timer, so speeds change at 3, 6, 9, 12
// and 15 s (38400 down to 2400). At 18 s the next entry is the ending 0, and at 21 s the index
// runs past the table, so neither tick sets a speed. At 24 s rate_index_ equals last_rate_index
// and the reader is stopped.
void DriverCommPort::on_timer_event(fundo::Timer* timer)
{
    baud_timer_.cancel();
    os::log() << u"DriverCommPort::on_timer_event rate_index= " << rate_index_ << u"\n";
    if (rate_index_ == last_rate_index) {
        os::log() << u"DriverCommPort::on_timer_event request termination\n";
        stop_reader();
        return;
    }
    // The stop check above runs for any timer; only baud_timer_ advances the steps.
    if (timer != &baud_timer_)
        return;
    ++rate_index_;
    const auto next = static_cast<std::size_t>(rate_index_ + 1);
    if (next < rate_table.size() && rate_table[next] != 0)
        set_port(rate_table[next], 8, 1);
    // settings_ keeps the speed the port now reports, so get_port_settings shows the speed in use.
    const std::int32_t speed = get_baud_rate();
    {
        fundo::MutexGuard guard(port_lock_);
        settings_.baud_rate = speed;
    }
    baud_timer_.start(baud_step_seconds);
}

void DriverCommPort::reader_main()
{
    if (!create_port())
        return;
    // The test runs after the driver's own open, as only then does a second open tell a shared
    // port from an exclusive one.
    test_virtual();
    start_line();
    // A read that filled the whole 512-byte buffer may have left bytes waiting, so the next read
    // skips the wait. A shorter read waits again.
    bool filled = false;
    for (;;) {
        if (!filled)
            wait_for_bytes();
        if (!read_once())
            return;
        filled = count_ == read_size;
        // A read of no bytes is not handed over, and the loop goes back to waiting.
        if (count_ == 0)
            continue;
        // The UI thread parses the buffer in on_completion while the reader blocks here, so
        // buffer_ and count_ are never written during parsing.
        notify_and_wait();
        // A stop request made while the UI thread was parsing is seen here, before the next wait.
        if (need_termination()) {
            os::log() << platform::tick_count() << u" " << settings_.port
                      << u" DriverCommPort::run need_termination()\n";
            close_port();
            return;
        }
    }
}

// Sleeps until bytes come, the port is lost or the reader is woken; after the first byte of a
// burst it waits a little more for the rest.
void DriverCommPort::wait_for_bytes()
{
    // Any result other than ready (the wake rang or the port failed) skips the pause, so read_once
    // acts on it at once.
    if (platform::serial_wait(port_.load(), wake_, -1) != platform::SerialWait::ready)
        return;
    // With no port to watch, this is a pause of gather_pause_ms that the wake can still cut short.
    platform::serial_wait(platform::invalid_serial_port, wake_, gather_pause_ms);
}

void DriverCommPort::stop_reader()
{
    request_termination();
    // Without the ring, a reader asleep in serial_wait would not check need_termination until
    // bytes came.
    wake_.ring();
}

// A port that a second exclusive open does not refuse is shared by the platform (virtual).
void DriverCommPort::test_virtual()
{
    const platform::SerialPort second = platform::serial_open(settings_.port);
    const bool is_virtual = second != platform::invalid_serial_port;
    if (is_virtual) {
        platform::serial_close(second);
        os::log() << settings_.port << u" Is Virtual\n";
    }
    // Stored under the lock, as the UI thread reads settings_ through get_port_settings.
    fundo::MutexGuard guard(port_lock_);
    settings_.is_virtual = is_virtual;
}

void DriverCommPort::start_line()
{
    // Search mode keeps the 57600 set by create_port and records the speed the port reports. The
    // first step comes baud_step_seconds later.
    if (search_mode_) {
        const std::int32_t speed = get_baud_rate();
        {
            fundo::MutexGuard guard(port_lock_);
            settings_.baud_rate = speed;
        }
        os::log() << u"Long operation search mode " << settings_.port << u" " << speed << u"\n";
        baud_timer_.start(baud_step_seconds);
        return;
    }
    std::int32_t speed = 0;
    {
        fundo::MutexGuard guard(port_lock_);
        speed = settings_.baud_rate;
    }
    os::log() << u"Long operation set mode " << settings_.port << u" " << speed << u"\n";
    // Set mode replaces create_port's 57600 with the speed of the settings.
    set_port(speed, 8, 1);
}

bool DriverCommPort::read_once()
{
    // exchange clears the request as it takes it, so a failed line change closes the port once.
    if (drop_port_.exchange(false))
        close_port();
    os::log() << platform::tick_count() << u" " << settings_.port << u" starting Read\n";
    const platform::SerialRead result =
        platform::serial_read(port_.load(), buffer_.data(), buffer_.size());
    count_ = static_cast<std::int32_t>(result.count);
    os::log() << platform::tick_count() << u" " << settings_.port << u" finished Read\n";
    // The check comes after the read because the stop wake ends the read. The port is closed here
    // since only the reader closes it.
    if (need_termination()) {
        os::log() << platform::tick_count() << u" " << settings_.port << u" canceled\n";
        close_port();
        return false;
    }
    if (result.lost) {
        os::log() << platform::tick_count() << u" " << settings_.port << u" port lost\n";
        // Set before closing, so that once the driver is off, lost_its_port reports true.
        port_lost_.store(true);
        close_port();
        return false;
    }
    return true;
}

void DriverCommPort::close_port()
{
    fundo::MutexGuard guard(port_lock_);
    // Under the lock, port_ becomes invalid before the handle is closed. A user holding the lock
    // never gets a closed handle, and a second call does nothing.
    const platform::SerialPort port = port_.exchange(platform::invalid_serial_port);
    if (port != platform::invalid_serial_port) {
        platform::serial_close(port);
        os::log() << settings_.port << u" port closed\n";
    }
}

bool DriverCommPort::on_completion()
{
    // An invalid port means the reader closed it (a dropped line change, a loss or termination),
    // so the driver is switched off. Otherwise the count_ bytes just read are parsed.
    if (port_.load() == platform::invalid_serial_port) {
        if (logs())
            os::log() << settings_.port << u" DriverCommPort::RunL() switch_off\n";
        switch_off();
        return false;
    }
    process_bytes(buffer_.data(), static_cast<std::size_t>(count_));
    return true;
}

void DriverCommPort::DoCancel()
{
    // The settings speed is read under the lock only for the log lines.
    std::int32_t speed = 0;
    {
        fundo::MutexGuard guard(port_lock_);
        speed = settings_.baud_rate;
    }
    const std::u16string head = u"DriverCommPort::DoCancel() " + settings_.port + u" ";
    if (logs())
        os::log() << head << speed << u"start\n";
    // The reader, woken from its wait on the port, sees the request and closes the port itself.
    ActiveAdapter::DoCancel();
    wake_.ring();
    if (logs())
        os::log() << head << speed << u"finish\n";
}

PortSettings default_port_settings()
{
    std::u16string port;
    // Without a DriverInterface value, a default PortSettings comes back. Otherwise the
    // multiplexer's port is marked virtual without being tested.
    if (!os::registry_read_string(multiplexer_key, u"DriverInterface", port))
        return PortSettings();
    return PortSettings(port, DriverCommPort::rate_table[0], true);
}

} // namespace gps
