#pragma once

// The set-up of the tests that put windows of the shell on the headless screen: the device of
// `profile_` (the default Pocket PC unless the test's constructor sets another), the
// fixed-metric fonts that make every place exact, and the headless display. Tests that
// make windows of their own call this SetUp first and this TearDown last, after destroying
// them; it dispatches what their going left waiting and gives the screen, fonts and device
// back.

#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"

#include <gtest/gtest.h>

#include <memory>

class HeadlessScreenFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches every message waiting for this thread, translating keys.
    static void drain();

    platform::DeviceProfile profile_;
    std::unique_ptr<platform::HeadlessDisplay> display_;
};
