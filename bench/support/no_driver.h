#pragma once

// A receiver that always has a position and says nothing more: the benchmarks hand their fixes
// to the Document themselves.

#include <cstdint>

#include "gps/receiver/driver.h"

class NoDriver : public gps::Driver {
public:
    GpsState get_state() const override { return GpsState::POSITION; }
    bool is_dgps() const override { return false; }
    std::uint64_t reserved() const override { return 0; }
    gps::Point& get_last_point(gps::Point& out) const override { return out; }
    const gps::SatelliteList& get_satellites() const override { return satellites_; }

private:
    gps::SatelliteList satellites_;
};
