/*
 * Tests the plain value types of the receiver code: a point's defaults, copying and assigning,
 * which fields make a point non-empty, and when `is_valid_fix` accepts it. They also cover the
 * defaults of satellite entries and port settings, and the numbers and names of the GPS states.
 * Only the latitude, longitude and altitude that the tests set decide whether a point is empty.
 */
#include <gtest/gtest.h>

#include "gps/geo/geodesy.h"
#include "gps/geo/point.h"
#include "gps/receiver/gps_state.h"
#include "gps/receiver/port_settings.h"
#include "gps/receiver/satellite_info.h"

namespace {

// A default point's time has zero ticks, and that reads as the year 1601.
TEST(Point, DefaultIsTheEmptyPointWithoutTime)
{
    const gps::Point p;
    EXPECT_EQ(p.latitude, 0.0);
    EXPECT_EQ(p.longitude, 0.0);
    EXPECT_EQ(p.altitude, 0.0);
    EXPECT_EQ(p.speed, 0.0);
    EXPECT_EQ(p.course, 0.0);
    EXPECT_EQ(p.hdop, 0.0);
    EXPECT_EQ(p.satellites, 0);
    EXPECT_EQ(p.time.year(), 1601);
    EXPECT_EQ(p.time.ticks(), 0u);
    EXPECT_TRUE(p.is_empty());
    EXPECT_FALSE(gps::is_valid_fix(p));
}

// Date, speed, course, satellites and hdop all leave the point empty and equal to a default one,
// yet an altitude of 0.5 alone makes it non-empty.
TEST(Point, TimeSpeedAndCourseDoNotMakeAPointNonEmpty)
{
    gps::Point p;
    p.time.set_date(2007, 2, 12);
    p.speed = 3.0;
    p.course = 1.0;
    p.satellites = 7;
    p.hdop = 1.0;
    EXPECT_TRUE(p.is_empty());
    EXPECT_TRUE(gps::points_equal(p, gps::Point()));
    EXPECT_FALSE(gps::is_valid_fix(p));
    p.altitude = 0.5;
    EXPECT_FALSE(p.is_empty());
}

TEST(Point, CopyAndAssignTakeEveryField)
{
    gps::Point p;
    p.latitude = 48.1;
    p.longitude = -11.5;
    p.altitude = 545.4;
    p.time.set_date(2007, 2, 12);
    p.time.set_time(9, 30, 5.25);
    p.speed = 11.5;
    p.satellites = 8;
    p.course = 1.5;
    p.hdop = 0.9;
    const gps::Point copied(p);
    gps::Point assigned;
    assigned.assign(p);
    // The cast gives both pointers one type, so the braced list can form a single initializer
    // list.
    for (const gps::Point* q : {&copied, static_cast<const gps::Point*>(&assigned)}) {
        EXPECT_EQ(q->latitude, 48.1);
        EXPECT_EQ(q->longitude, -11.5);
        EXPECT_EQ(q->altitude, 545.4);
        EXPECT_TRUE(q->time.equals(p.time));
        // The 5.25 seconds set above keep their fraction, which reads back as 250 milliseconds.
        EXPECT_EQ(q->time.milliseconds(), 250);
        EXPECT_EQ(q->speed, 11.5);
        EXPECT_EQ(q->satellites, 8);
        EXPECT_EQ(q->course, 1.5);
        EXPECT_EQ(q->hdop, 0.9);
    }
}

// A position with speed but no satellites is refused. Three satellites pass even with altitude and
// hdop still zero.
TEST(Point, FilledByRmcAloneIsRefusedForLackOfSatellites)
{
    gps::Point p;
    p.latitude = 48.1173;
    p.longitude = 11.5167;
    p.speed = 11.5;
    EXPECT_EQ(p.altitude, 0.0);
    EXPECT_EQ(p.satellites, 0);
    EXPECT_EQ(p.hdop, 0.0);
    EXPECT_FALSE(gps::is_valid_fix(p));
    p.satellites = 3;
    EXPECT_TRUE(gps::is_valid_fix(p));
}

TEST(SatelliteInfo, UndescribedEntryDefaults)
{
    const gps::SatelliteInfo info;
    EXPECT_EQ(info.elevation, 0);
    EXPECT_EQ(info.azimuth, 0);
    // The snr defaults to -1, not 0, while elevation and azimuth default to 0.
    EXPECT_EQ(info.snr, -1);
    EXPECT_FALSE(info.used);
}

TEST(PortSettings, DefaultAndAssign)
{
    const gps::PortSettings none;
    EXPECT_TRUE(none.port.empty());
    EXPECT_EQ(none.baud_rate, 0);
    EXPECT_FALSE(none.is_virtual);

    const gps::PortSettings mux(u"GPD0:", 57600, true);
    gps::PortSettings copy;
    copy.assign(mux);
    EXPECT_EQ(copy.port, u"GPD0:");
    EXPECT_EQ(copy.baud_rate, 57600);
    EXPECT_TRUE(copy.is_virtual);
}

TEST(GpsState, ValuesAndNames)
{
    const struct {
        GpsState state;
        int value;
        const char16_t* name;
    } cases[] = {
        {GpsState::UNKNOWN, 0, u"UNKNOWN"},   {GpsState::NO_GPS, 1, u"NO_GPS"},
        {GpsState::NO_DATA, 2, u"NO_DATA"},   {GpsState::NO_POSITION, 3, u"NO_POSITION"},
        {GpsState::POSITION, 4, u"POSITION"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.state), c.value);
        EXPECT_EQ(std::u16string(gps_state_name(c.state)), c.name);
    }
    // A value outside the named states, 9 here, is named UNKNOWN.
    EXPECT_EQ(std::u16string(gps_state_name(static_cast<GpsState>(9))), u"UNKNOWN");
}

} // namespace
