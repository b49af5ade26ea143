/*
 * Records the Document's reports on its driver as flags, then combines them with the renewal count
 * and the driver's current state to choose a new driver's logging and to judge renewal and quiet
 * logging.
 */
#include "app/document/driver_renewal.h"

gps::DriverCommPort::Logging DriverRenewal::next_logging() const
{
    // Only while no driver of the renewal has been counted is logging full; after one count() the
    // next driver logs once_open.
    return renewals_ == 0 ? gps::DriverCommPort::Logging::full
                          : gps::DriverCommPort::Logging::once_open;
}

void DriverRenewal::on_saved_driver(gps::DriverCommPort::Logging logging)
{
    own_driver_ = true;
    driver_quiet_ = logging == gps::DriverCommPort::Logging::once_open;
}

void DriverRenewal::on_chosen_driver()
{
    own_driver_ = false;
    driver_quiet_ = false;
    renewals_ = 0;
}

void DriverRenewal::on_switched_off()
{
    own_driver_ = false;
}

void DriverRenewal::on_lent(bool held)
{
    lent_driver_ = held;
}

bool DriverRenewal::on_given_back()
{
    const bool lent = lent_driver_;
    // Reading clears the flag, so a second call without a fresh on_lent returns false.
    lent_driver_ = false;
    return lent;
}

bool DriverRenewal::is_due(const gps::Driver& driver) const
{
    return driver.lost_its_port() || (own_driver_ && driver.get_state() == GpsState::NO_GPS);
}

bool DriverRenewal::is_quiet_about(const gps::Driver& driver) const
{
    return driver_quiet_ && driver.get_state() == GpsState::NO_GPS && !driver.lost_its_port();
}
