// The dates an RMC sentence may give a fix: read from the sentence, then judged against the
// program's build date and the device's clock, with a week rollover put right.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gps/geo/fix_dating.h"
#include "gps/nmea/cs_rmc.h"
#include "tests/support/utc_time.h"

namespace {

using test_support::utc;

std::string text_of(const std::optional<DateTime>& time)
{
    if (!time)
        return "refused";
    const std::u16string text = time->to_compact_text();
    return std::string(text.begin(), text.end());
}

// The device was built on 2026-12-01; its clock, when set, shows 2026-12-17 08:00 UTC.
const DateTime build = utc(2026, 12, 1);
const DateTime clock_set = utc(2026, 12, 17, 8);

struct DatingCase {
    const char* name;
    // The RMC's time of day and date fields.
    const char* time;
    const char* date;
    bool clock_is_set;
    const char* expected; // the fix's time as DateTime's compact text, or "refused"
};

class FixDatingTest : public testing::TestWithParam<DatingCase> {};

TEST_P(FixDatingTest, AnRmcDateIsKeptPutRightOrRefused)
{
    const DatingCase& c = GetParam();
    const gps::FixDating::Replacement references(
        build, [&c] { return c.clock_is_set ? clock_set : utc(2003, 1, 1); });
    const std::string sentence = std::string("$GPRMC,") + c.time +
                                 ",A,4807.038,N,01131.000,E,022.4,084.4," + c.date + ",003.1,W";
    gps::CSRMC rmc;
    ASSERT_TRUE(rmc.parse(sentence.data(), sentence.size())) << sentence;
    EXPECT_EQ(text_of(gps::FixDating().true_time(rmc.time)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixDatingTest,
    testing::Values(
        DatingCase{"Today", "081530", "171226", true, "20261217T081530"},
        DatingCase{"ADayAheadAtMost", "075959", "181226", true, "20261218T075959"},
        DatingCase{"MoreThanADayAhead", "080001", "181226", true, "refused"},
        DatingCase{"MoreThanADayBehind", "075959", "161226", true, "refused"},
        // 1024 weeks before 2026-12-17 is 2007-05-03, 2048 weeks 1987-09-17.
        DatingCase{"OneRollover", "081530", "030507", true, "20261217T081530"},
        DatingCase{"TwoRollovers", "081530", "170987", true, "20261217T081530"},
        DatingCase{"OneRolloverAndTwoDays", "081530", "010507", true, "refused"},
        DatingCase{"ColdStartDefault", "000012", "060180", true, "refused"},
        DatingCase{"ColdStartYear99", "081530", "171299", true, "refused"},
        // A clock before the build is not set: only the build bounds the date.
        DatingCase{"UnsetClockAfterTheBuild", "081530", "150127", false, "20270115T081530"},
        DatingCase{"UnsetClockOnTheBuildDay", "000000", "011226", false, "20261201T000000"},
        DatingCase{"UnsetClockBeforeTheBuild", "235959", "301126", false, "refused"},
        DatingCase{"UnsetClockRolloverIsNotGuessed", "081530", "030507", false, "refused"},
        DatingCase{"UnsetClockColdStartDefault", "000012", "060180", false, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixDating, TheBuildDateIsCompiledInAndTheLatestReplacementCounts)
{
    EXPECT_FALSE(gps::FixDating::build_date().is_later_than(gps::FixDating::device_clock()));
    EXPECT_TRUE(gps::FixDating::build_date().is_later_than(utc(2026, 1, 1)));
    const gps::FixDating::Replacement outer(build, [] { return clock_set; });
    {
        const gps::FixDating::Replacement inner(utc(2000, 1, 1), [] { return DateTime(); });
        EXPECT_TRUE(gps::FixDating().true_time(utc(2009, 1, 5)));
    }
    EXPECT_FALSE(gps::FixDating().true_time(utc(2009, 1, 5)));
}

} // namespace
