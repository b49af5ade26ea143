/*
 * Tests ControlGroup as a fan-out for driver events: each Control built with a group joins it, the
 * group passes points and state changes to its members in join order but passes no NMEA sentences,
 * and a member leaves the group when destroyed. Named writes each call it receives into a shared
 * journal so the order can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gps/nmea/driver_nmea.h"
#include "gps/receiver/control.h"
#include "gps/receiver/control_group.h"

namespace {

class Named : public gps::Control {
public:
    Named(gps::ControlGroup* group, std::string name, std::vector<std::string>& journal)
        : gps::Control(group), name_(std::move(name)), journal_(journal)
    {}
    void on_gps_point(gps::Driver&, const gps::Point&, const DateTime&) override
    {
        journal_.push_back(name_ + ":point");
    }
    void on_gps_change(gps::Driver&, GpsState previous) override
    {
        // previous is recorded as its integer value, so the change2 and change0 entries checked
        // below depend on the enum's numbering.
        journal_.push_back(name_ + ":change" + std::to_string(static_cast<int>(previous)));
    }
    void on_nmea_sentence(gps::Driver&, const std::u16string&) override
    {
        journal_.push_back(name_ + ":sentence");
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

TEST(ControlGroup, ForwardsPointsAndChangesInJoinOrderButNoSentences)
{
    std::vector<std::string> journal;
    gps::ControlGroup group;
    gps::DriverNMEA driver(&group);
    Named first(&group, "first", journal);
    Named second(&group, "second", journal);
    group.on_gps_point(driver, gps::Point(), DateTime());
    group.on_gps_change(driver, GpsState::NO_DATA);
    group.on_nmea_sentence(driver, u"$GPGGA");
    EXPECT_EQ(journal, (std::vector<std::string>{"first:point", "second:point", "first:change2",
                                                 "second:change2"}));
}

TEST(ControlGroup, AMemberDestroyedFirstHearsNothingMore)
{
    std::vector<std::string> journal;
    gps::ControlGroup group;
    gps::DriverNMEA driver(nullptr);
    Named stays(&group, "stays", journal);
    {
        Named leaves(&group, "leaves", journal);
        EXPECT_EQ(group.members().size(), 2u);
    }
    // The change reaches only the member still alive, so the destroyed one must have left the
    // group.
    group.on_gps_change(driver, GpsState::UNKNOWN);
    EXPECT_EQ(journal, std::vector<std::string>{"stays:change0"});
    EXPECT_EQ(group.members().size(), 1u);
}

TEST(ControlGroup, AControlWithoutGroupLeavesNothingBehind)
{
    std::vector<std::string> journal;
    gps::ControlGroup group;
    {
        // A control built without a group joins nothing and reports a null group.
        Named alone(nullptr, "alone", journal);
        EXPECT_EQ(alone.group(), nullptr);
    }
    EXPECT_TRUE(group.members().empty());
}

TEST(ControlGroupDeathTest, DestroyedWithMembersIsFatal)
{
    // Destroying a group that still has a member must end the process; the empty pattern accepts
    // any message.
    EXPECT_DEATH(
        {
            auto group = std::make_unique<gps::ControlGroup>();
            new gps::Control(group.get());
            group.reset();
        },
        "");
}

} // namespace
