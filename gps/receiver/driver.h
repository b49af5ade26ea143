#pragma once

#include <cstdint>
#include <string>

#include "base/time/date_time.h"
#include "gps/geo/point.h"
#include "gps/receiver/gps_state.h"
#include "gps/receiver/satellite_info.h"

namespace gps {

// A GPS receiver as the rest of the program sees it: a state, a DGPS flag, the last fix and
// the satellites in view, with one listener that hears of every change. Drivers run on the UI
// thread and call their listener there.
class Driver {
public:
    // What a driver reports. A listener is never owned by its driver.
    class Listener {
    public:
        virtual ~Listener() = default;

        // One completed fix. `point` is the driver's last point, valid during the call; `time` is
        // the local clock time of the hand-over.
        virtual void on_gps_point(Driver& driver, const Point& point, const DateTime& time) = 0;

        // The state changed from `previous`, or the satellite table was refreshed: ask the driver
        // for its state, DGPS flag and satellites.
        virtual void on_gps_change(Driver& driver, GpsState previous) = 0;

        // Every sentence that passed its checksum, from the "$" up to, not including, the "*".
        virtual void on_nmea_sentence(Driver& driver, const std::u16string& text) {}
    };

    Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    virtual ~Driver() = default;

    virtual GpsState get_state() const = 0;

    // The last fix with a position came from a differential receiver; meaningful in POSITION.
    virtual bool is_dgps() const = 0;

    // Kept for drivers that need one more query; nothing calls it and every driver returns 0.
    virtual std::uint64_t reserved() const = 0;

    // Copies the last handed-over point into `out` and returns `out`.
    virtual Point& get_last_point(Point& out) const = 0;

    // The satellites in view, indexed by PRN.
    virtual const SatelliteList& get_satellites() const = 0;

    // The driver switched off because its port went away after it was open (a cable pulled, a
    // hang-up), so the receiver may come back on it; false for every other driver and state.
    virtual bool lost_its_port() const { return false; }
};

} // namespace gps
