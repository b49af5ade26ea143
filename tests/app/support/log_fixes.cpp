/*
 * Replays a receiver log through the NMEA sentence layer and returns the fixes a recorder would
 * keep: the whole file is fed in one call to a driver whose listener keeps each valid fix
 * plausible after the last kept one.
 */
#include "log_fixes.h"

#include <fstream>
#include <sstream>

#include "gps/geo/geodesy.h"
#include "gps/nmea/driver_nmea.h"

namespace app_test {

namespace {

class Keeper : public gps::Driver::Listener {
public:
    void on_gps_point(gps::Driver&, const gps::Point& point, const DateTime&) override
    {
        if (!gps::is_valid_fix(point))
            return;
        // The first valid fix is kept without a plausibility check, as nothing precedes it.
        if (!kept.empty() && !gps::is_plausible_fix(point, kept.back()))
            return;
        kept.push_back(point);
    }
    void on_gps_change(gps::Driver&, GpsState) override {}

    std::vector<gps::Point> kept;
};

} // namespace

std::vector<gps::Point> recorded_fixes(const std::string& log_path)
{
    // A log that cannot be opened gives empty text.
    std::ifstream in(log_path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    Keeper keeper;
    gps::DriverNMEA driver(&keeper);
    driver.process_bytes(text.data(), text.size());
    // The replay closes its terminal after the log: the port is lost.
    driver.switch_off();
    return keeper.kept;
}

} // namespace app_test
