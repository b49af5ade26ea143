#pragma once

#include <cstdint>

// The receiver state a driver reports. The order matters: a state below NO_DATA means that no
// sentence has arrived since the driver started or lost its port. The DGPS flag is kept beside
// the state by the driver and is meaningful only in POSITION.
enum class GpsState : std::int32_t {
    UNKNOWN = 0,     // nothing has happened yet
    NO_GPS = 1,      // the port failed to open or was lost
    NO_DATA = 2,     // sentences arrive, none has reported a fix
    NO_POSITION = 3, // the receiver reports that it has no fix
    POSITION = 4,    // the receiver reports a fix
};

// The receiver gives fixes: it reports a position, by GGA or, from a receiver that sends RMC
// alone, by RMC. The Document shows its fixes' figures, its picture shows a position, and a
// search keeps it. At NO_POSITION it answers but gives none for now; below that nothing it
// sends is a fix.
bool gives_fixes(GpsState state);

// "UNKNOWN", "NO_GPS", "NO_DATA", "NO_POSITION" or "POSITION" (also the names of the state
// pictures); "UNKNOWN" for a value outside the list.
const char16_t* gps_state_name(GpsState state);
