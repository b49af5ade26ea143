#pragma once

// What the Document keeps of the driver it holds for the renewal of a receiver that returns:
// whose driver it is, how much its port opening logs, whether the GPS set-up holds it now, and
// how many new drivers the renewal under way made. The Document makes the drivers and runs the
// 5 s timer; this tells it when a driver is due to be replaced and how the next one logs.
//
//   renewal.on_saved_driver(renewal.next_logging());   // a driver made on the saved receiver
//   if (renewal.is_due(*driver)) ... start the timer ...
//   renewal.count();                                   // each new driver of the renewal
//
// The contract:
//   - A driver made on the saved receiver is renewed once its port is lost, and also when its
//     port never opened (a receiver switched on after the start): is_due while it reports
//     NO_GPS. One the user chose is renewed only once it lost the port it had opened.
//   - The first driver of a renewal logs in full; the later ones log only once one opens its
//     port (next_logging), and while such a quiet driver reports NO_GPS without having lost a
//     port, its state is not logged either (is_quiet_about), so a receiver that stays away does
//     not fill the log.
//   - A driver lent to the GPS set-up, one put in its place, or none after the pause switched
//     the receiver off ends the renewal; the Document tells it which of these happened.
//
// UI thread only, as the Document.

#include <cstdint>

#include "gps/receiver/driver.h"
#include "gps/receiver/driver_comm_port.h"

class DriverRenewal {
public:
    // The logging of the next driver made on the saved receiver: full for the first one of a
    // renewal, once_open after it.
    gps::DriverCommPort::Logging next_logging() const;

    // A driver was made on the saved receiver with that logging.
    void on_saved_driver(gps::DriverCommPort::Logging logging);
    // The receiver the user chose (or none) is installed; no renewal is under way.
    void on_chosen_driver();
    // The pause switched the receiver off: no driver of the saved receiver is held.
    void on_switched_off();
    // The GPS set-up took the driver (holding one, or none).
    void on_lent(bool held);
    // The set-up ended: whether it had been lent a driver, which it may have dropped.
    bool on_given_back();

    // The driver is due to be replaced by a new one on the saved receiver (see above).
    bool is_due(const gps::Driver& driver) const;
    // Changes of the driver's state are not logged (see above).
    bool is_quiet_about(const gps::Driver& driver) const;

    // A renewal begins (or the current one ends): no new driver made yet.
    void restart() { renewals_ = 0; }
    // The renewal made one more driver.
    void count() { ++renewals_; }
    // New drivers made since the renewal began.
    std::int32_t renewals() const { return renewals_; }

private:
    std::int32_t renewals_ = 0;
    // The driver was made on the saved receiver.
    bool own_driver_ = false;
    // The driver was made with Logging::once_open.
    bool driver_quiet_ = false;
    // The GPS set-up holds the driver that was lent to it.
    bool lent_driver_ = false;
};
