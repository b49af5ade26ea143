#pragma once

// A process keeps the edition it first answered with: the form window's edition test holds its
// first answer for the life of the process, whatever device profile is set later. So a test
// program runs the cases of one edition and skips the others, and CTest runs each program that
// holds cases of both editions once more as a Smartphone (tests/app/CMakeLists.txt).
//
//   if (!app_test::runs_as(c.device))
//       GTEST_SKIP() << "another edition";

#include <string>
#include <vector>

#include "ui/form/form_impl.h"

namespace app_test {

// True when the device text ("smartphone:176x220", "pocketpc:240x320") names the edition this
// process runs as.
inline bool runs_as(const std::string& device)
{
    const bool smartphone = device.rfind("smartphone", 0) == 0;
    return smartphone == vestro::FormImpl::is_smartphone();
}

// The screens on which the tests open every form, those of the edition this process runs as.
inline std::vector<std::string> screens_of_every_form()
{
    std::vector<std::string> screens;
    for (const char* device : {"pocketpc:240x320", "pocketpc:480x640", "pocketpc:320x240",
                               "smartphone:176x220", "smartphone:240x320", "smartphone:320x240"})
        if (runs_as(device))
            screens.push_back(device);
    return screens;
}

} // namespace app_test
