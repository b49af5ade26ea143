#pragma once

// A receiver whose state the test sets; its fixes are handed to the Document by the test.

#include "gps/geo/point.h"
#include "gps/receiver/driver.h"

namespace app_test {

class FakeDriver : public gps::Driver {
public:
    GpsState get_state() const override { return state; }
    bool is_dgps() const override { return false; }
    std::uint64_t reserved() const override { return 0; }
    gps::Point& get_last_point(gps::Point& out) const override { return out; }
    const gps::SatelliteList& get_satellites() const override { return satellites_; }

    GpsState state = GpsState::NO_DATA;

private:
    gps::SatelliteList satellites_;
};

} // namespace app_test
