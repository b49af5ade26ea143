#pragma once

// A receiver whose state, correction and satellites the test sets; the test hands its fixes
// over itself.

#include "gps/geo/point.h"
#include "gps/receiver/driver.h"

namespace app_test {

class FakeDriver : public gps::Driver {
public:
    GpsState get_state() const override { return state; }
    bool is_dgps() const override { return dgps; }
    std::uint64_t reserved() const override { return 0; }
    gps::Point& get_last_point(gps::Point& out) const override { return out; }
    const gps::SatelliteList& get_satellites() const override { return satellites; }
    bool lost_its_port() const override { return port_lost && state == GpsState::NO_GPS; }

    GpsState state = GpsState::NO_DATA;
    bool dgps = false;
    // With state NO_GPS: the port was open and went away.
    bool port_lost = false;
    gps::SatelliteList satellites;
};

} // namespace app_test
