#include "platform/font/font_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The environment decides only while no call chose a backend; this program makes no call before.
TEST(FontEnvironment, FixedMetricsComeFromTheEnvironmentUntilACallChooses)
{
    setenv("MARVENTO_FONTS", "fixed", 1);
    EXPECT_TRUE(platform::fixed_metric_fonts());
    platform::LogicalFont logical;
    logical.height = -10;
    platform::FontHandle font = platform::create_font(logical);
    EXPECT_EQ(platform::text_advance(font, u"abcd"), 20);
    platform::use_fixed_metric_fonts(false);
    EXPECT_FALSE(platform::fixed_metric_fonts());
    EXPECT_EQ(platform::text_advance(font, u"abcd"), 20); // a created font keeps its backend
    platform::delete_font(font);
}

} // namespace
