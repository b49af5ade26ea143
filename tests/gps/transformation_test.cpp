/*
 * Tests for longitude wrapping and for SimpleTransformation, which maps longitude and latitude to
 * screen coordinates around a centre, with a scale and a rotation. to_geo inverts to_screen. Each
 * test sets the scale, centre and rotation in turn, then checks outputs against worked numbers.
 * Latitudes beyond ±90 and bad setter values are refused, and the state is left as it was.
 */
#include "gps/geo/simple_transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using gps::normalize_longitude;
using gps::SimpleTransformation;

TEST(NormalizeLongitude, WrapsWholeTurnsOfTheIntegerPart)
{
    struct Case {
        double in;
        double out;
    };
    // Only the whole turns of the integer part go: 190.5 loses 360 and becomes -169.5, 540 becomes
    // 180, but 180.5 and -180.5 stay as they are.
    const Case cases[] = {
        {190.5, -169.5},  {-190.5, 169.5}, {540.0, 180.0},   {180.5, 180.5},
        {-180.5, -180.5}, {180.0, 180.0},  {-180.0, -180.0}, {0.0, 0.0},
        {359.0, -1.0},    {721.25, 1.25},  {-359.0, 1.0},    {45.0, 45.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(normalize_longitude(c.in), c.out) << c.in;
    }
}

TEST(SimpleTransformation, NewTransformationMapsDegreesOneToOne)
{
    SimpleTransformation t;
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(2.5, -3.0, x, y));
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_DOUBLE_EQ(y, -3.0);
}

TEST(SimpleTransformation, ScaleTenAtTheEquator)
{
    SimpleTransformation t;
    t.set_scale(10);
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(0, 1, x, y));
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 11111.11, 0.01);
    ASSERT_TRUE(t.to_screen(1, 0, x, y));
    EXPECT_NEAR(x, 11111.11, 0.01);
    EXPECT_NEAR(y, 0, 1e-9);
}

TEST(SimpleTransformation, LongitudeShrinksWithTheCentreLatitude)
{
    SimpleTransformation t;
    t.set_scale(10);
    ASSERT_TRUE(t.set_centre(0, 60));
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(1, 60, x, y));
    EXPECT_NEAR(x, 5555.56, 0.01);
    EXPECT_NEAR(y, 0, 1e-9);
}

// A quarter turn takes a point one degree north to +x; a second quarter turn, added by rotate,
// takes it to -y.
TEST(SimpleTransformation, QuarterTurnPutsNorthOnThePositiveXAxis)
{
    SimpleTransformation t;
    t.set_scale(10);
    t.set_rotation(std::numbers::pi / 2);
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(0, 1, x, y));
    EXPECT_NEAR(x, 11111.11, 0.01);
    EXPECT_NEAR(y, 0, 1e-6);
    t.rotate(std::numbers::pi / 2);
    ASSERT_TRUE(t.to_screen(0, 1, x, y));
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -11111.11, 0.01);
}

// From 179.5 east, -179.5 is one degree further east rather than 359 degrees west, so x is
// +11111.11 and not a large negative value.
TEST(SimpleTransformation, DifferenceTakesTheShortWayAcrossTheDateLine)
{
    SimpleTransformation t;
    t.set_scale(10);
    ASSERT_TRUE(t.set_centre(179.5, 0));
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(-179.5, 0, x, y));
    EXPECT_NEAR(x, 11111.11, 0.01);
}

TEST(SimpleTransformation, ToGeoInvertsToScreen)
{
    SimpleTransformation t;
    t.set_scale(3.7);
    ASSERT_TRUE(t.set_centre(12.25, 47.5));
    t.set_rotation(0.4);
    const double points[][2] = {{12.3, 47.4}, {12.25, 47.5}, {11.0, 48.9}, {13.9, 46.01}};
    for (const auto& p : points) {
        double x = 0;
        double y = 0;
        double lon = 0;
        double lat = 0;
        ASSERT_TRUE(t.to_screen(p[0], p[1], x, y));
        ASSERT_TRUE(t.to_geo(x, y, lon, lat));
        EXPECT_NEAR(lon, p[0], 1e-9);
        EXPECT_NEAR(lat, p[1], 1e-9);
    }
}

TEST(SimpleTransformation, LatitudeOutsideTheGlobeIsRefused)
{
    SimpleTransformation t;
    double x = 7;
    double y = 7;
    // A refused call leaves the outputs untouched, so x keeps its 7.
    EXPECT_FALSE(t.to_screen(0, 90.5, x, y));
    EXPECT_FALSE(t.to_screen(0, -90.5, x, y));
    EXPECT_EQ(x, 7);
    double lon = 0;
    double lat = 0;
    // With the default one-to-one mapping, y equals latitude, so 91 is refused and 90 is accepted.
    EXPECT_FALSE(t.to_geo(0, 91, lon, lat));
    EXPECT_TRUE(t.to_geo(0, 90, lon, lat));
}

TEST(SimpleTransformation, RefusedSettersChangeNothing)
{
    SimpleTransformation t;
    t.set_scale(10);
    ASSERT_TRUE(t.set_centre(5, 10));
    double x0 = 0;
    double y0 = 0;
    ASSERT_TRUE(t.to_screen(6, 11, x0, y0));

    EXPECT_FALSE(t.set_centre(5, 90.5));
    EXPECT_FALSE(t.set_centre(std::nan(""), 10));
    // Zero, negative and NaN scales are ignored and the scale stays at 10.
    t.set_scale(0);
    t.set_scale(-1);
    t.set_scale(std::nan(""));
    EXPECT_DOUBLE_EQ(t.scale(), 10);
    EXPECT_DOUBLE_EQ(t.centre_latitude(), 10);
    EXPECT_DOUBLE_EQ(t.centre_longitude(), 5);
    double x = 0;
    double y = 0;
    ASSERT_TRUE(t.to_screen(6, 11, x, y));
    EXPECT_DOUBLE_EQ(x, x0);
    EXPECT_DOUBLE_EQ(y, y0);
}

TEST(SimpleTransformation, CentreLongitudeIsNormalised)
{
    SimpleTransformation t;
    ASSERT_TRUE(t.set_centre(190.5, 0));
    EXPECT_DOUBLE_EQ(t.centre_longitude(), -169.5);
}

TEST(SimpleTransformation, PanMovesTheCentreToTheScreenPoint)
{
    SimpleTransformation t;
    t.set_scale(10);
    ASSERT_TRUE(t.set_centre(0, 0));
    ASSERT_TRUE(t.pan(11111.111111111111, 0));
    EXPECT_NEAR(t.centre_longitude(), 1, 1e-9);
    EXPECT_NEAR(t.centre_latitude(), 0, 1e-9);

    ASSERT_TRUE(t.set_centre(0, 89.9));
    // One degree north of 89.9 would pass the pole, so pan is refused and the centre stays at
    // 89.9.
    EXPECT_FALSE(t.pan(0, 11111.111111111111));
    EXPECT_DOUBLE_EQ(t.centre_latitude(), 89.9);
}

} // namespace
