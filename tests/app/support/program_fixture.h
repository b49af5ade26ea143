#pragma once

// The staged Marvento run as a real process, in a program folder of the test's own: its
// registry (the log switched on, a saved receiver), its documents folder, and today's marks
// file, whose "date=" tells that the recorder took a fix.
//
//   class Program : public app_test::ProgramFixture {};
//   write_registry(receiver.path());
//   ProgramRun run(folder_.program(), {});
//   ASSERT_TRUE(wait_for_first_fix());

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/window/window.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace app_test {

class ProgramFixture : public testing::Test {
protected:
    // The log switched on and, when port is not empty, a saved receiver on it.
    void write_registry(const std::string& port) const
    {
        std::string text = "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n";
        if (!port.empty())
            text += "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" + port +
                    "\"\n\"baudrate\"=dword:000012c0\n";
        test_support::ScratchFolder::write_file(registry_.path(), text);
    }

    bool main_window_exists() const { return platform::find_window(u"VestroClass_Marvento") != 0; }

    static std::filesystem::path documents()
    {
        return test_support::home_folder() / "Documents" / "Marvento";
    }

    std::filesystem::path marks() const
    {
        return folder_.path() / "tracks" / "today" / "track.xml";
    }

    // Waits until today's marks file holds the date of a recorded fix.
    bool wait_for_first_fix() const
    {
        return test_support::wait_for([&] {
            return test_support::ScratchFolder::read_file(marks()).find("date=") !=
                   std::string::npos;
        });
    }

    test_support::IsolatedRegistry registry_;
    test_support::ScopedEnvironment display_{"MARVENTO_DISPLAY", "headless"};
    test_support::ProgramFolder folder_;
};

} // namespace app_test
