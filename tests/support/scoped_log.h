#pragma once

// The program's log switched on for a scope, written into a scratch folder that stands in for
// the program folder, and read back.

#include <string>

#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/files/special_folders.h"
#include "tests/support/log_reader.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

class ScopedLog {
public:
    ScopedLog()
    {
        platform::set_app_path_for_tests(folder_.wide());
        os::registry_write_dword(key, u"Log", 1);
        os::log();
    }
    ~ScopedLog()
    {
        os::registry_write_dword(key, u"Log", 0);
        os::log();
        platform::set_app_path_for_tests(u"");
    }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    // What was logged so far.
    std::string text() const
    {
        os::log().flush();
        return log_text_utf8();
    }

private:
    static constexpr const char16_t* key = u"HKEY_CURRENT_USER\\Software\\Ostrel";
    ScratchFolder folder_;
};

} // namespace test_support
