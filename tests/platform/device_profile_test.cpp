/*
 * Tests parsing and process-wide selection of the device profile. parse_device_profile turns text
 * of the form edition[:WxH[:major.minor]] into a DeviceProfile, or refuses it and writes a reason
 * to the optional error string. device_profile() takes its value from MARVENTO_DEVICE. On a bad
 * value it falls back to the default profile and warns on stderr. The tests call
 * reset_device_profile before each change of the variable so that the next device_profile() reads
 * it again. set_device_profile overrides the value within the process.
 */
#include "platform/device/device_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::DeviceProfile;
using platform::Edition;

TEST(DeviceProfileTest, ParsesProfiles)
{
    // The edition name matches in any case and the size separator may be x or X. Omitted parts
    // take the edition's defaults: 5.1 with 240x320 for pocket_pc, and 5.1 with 176x220 for
    // smartphone.
    struct Case {
        const char* text;
        DeviceProfile profile;
    } cases[] = {
        {"pocketpc", {Edition::pocket_pc, 5, 1, 240, 320}},
        {"PocketPC", {Edition::pocket_pc, 5, 1, 240, 320}},
        {"smartphone", {Edition::smartphone, 5, 1, 176, 220}},
        {"smartphone:176x220", {Edition::smartphone, 5, 1, 176, 220}},
        {"pocketpc:480x640", {Edition::pocket_pc, 5, 1, 480, 640}},
        {"pocketpc:240X320:4.2", {Edition::pocket_pc, 4, 2, 240, 320}},
        {"smartphone:240x320:6.0", {Edition::smartphone, 6, 0, 240, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto profile = platform::parse_device_profile(c.text);
        ASSERT_TRUE(profile);
        EXPECT_EQ(*profile, c.profile);
    }
}

TEST(DeviceProfileTest, RefusesBadProfilesWithAReason)
{
    // Every refusal must come with a non-empty reason. The texts cover: an empty or unknown
    // edition; a missing, one-part, zero, negative, three-part or very large size; a version
    // without a minor or with a non-numeric minor; a fourth field; and a blank inside the size.
    for (const char* text :
         {"", "palm", "pocketpc:", "pocketpc:240", "pocketpc:0x320", "pocketpc:-240x320",
          "pocketpc:240x320x1", "pocketpc:99999x320", "pocketpc:240x320:5", "pocketpc:240x320:5.x",
          "pocketpc:240x320:5.1:extra", "smartphone:176 x220"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(platform::parse_device_profile(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DeviceProfileTest, EnvironmentChoosesAndBadValuesGiveTheDefault)
{
    platform::reset_device_profile();
    setenv("MARVENTO_DEVICE", "smartphone:176x220", 1);
    EXPECT_TRUE(platform::device_profile().is_smartphone());
    EXPECT_EQ(platform::device_profile().screen_width, 176);

    platform::reset_device_profile();
    setenv("MARVENTO_DEVICE", "toaster", 1);
    // Stderr is captured around the first read after the bad value, so the warning can be checked
    // for both the variable's name and the value it refused.
    testing::internal::CaptureStderr();
    const DeviceProfile fallback = platform::device_profile();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fallback, DeviceProfile{});
    EXPECT_NE(message.find("MARVENTO_DEVICE"), std::string::npos);
    EXPECT_NE(message.find("toaster"), std::string::npos);

    platform::reset_device_profile();
    unsetenv("MARVENTO_DEVICE");
    EXPECT_EQ(platform::device_profile(), DeviceProfile{});
}

TEST(DeviceProfileTest, SetInProcess)
{
    platform::set_device_profile({Edition::pocket_pc, 4, 2, 480, 640});
    EXPECT_EQ(platform::device_profile().os_major, 4);
    EXPECT_EQ(platform::device_profile().screen_height, 640);
    platform::set_device_profile({Edition::smartphone, 5, 1, 176, 220});
    EXPECT_TRUE(platform::device_profile().is_smartphone());
    // Resetting leaves no in-process profile behind for later tests.
    platform::reset_device_profile();
}

} // namespace
