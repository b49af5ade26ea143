/*
 * Names each GpsState and tells whether it gives fixes.
 */
#include "gps/receiver/gps_state.h"

const char16_t* gps_state_name(GpsState state)
{
    switch (state) {
    case GpsState::NO_GPS:
        return u"NO_GPS";
    case GpsState::NO_DATA:
        return u"NO_DATA";
    case GpsState::NO_POSITION:
        return u"NO_POSITION";
    case GpsState::POSITION:
        return u"POSITION";
    // UNKNOWN and any value outside the enum share the fallback name below.
    case GpsState::UNKNOWN:
        break;
    }
    return u"UNKNOWN";
}

bool gives_fixes(GpsState state)
{
    return state == GpsState::POSITION;
}
