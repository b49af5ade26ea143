#pragma once

// What the tests of the active objects, timers and the application object share: a private
// temporary folder for the registry file and the runtime folder (so nothing outside it is
// touched and parallel test programs do not meet), and a message pump for the UI thread.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/window/message.h"

namespace test_support {

// A death test's child process runs the test again, fixture and all, and ends without running
// destructors; it takes over its parent's sandbox, which the parent removes.
class SchedulerSandbox {
public:
    SchedulerSandbox()
    {
        if (const char* inherited = std::getenv(sandbox_variable); inherited && *inherited) {
            folder_ = inherited;
            return;
        }
        owner_ = true;
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            folder_ = base / ("marvento-h6-" + std::to_string(seed()));
            if (std::filesystem::create_directory(folder_))
                break;
        }
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        setenv(sandbox_variable, folder_.c_str(), 1);
        setenv("MARVENTO_REGISTRY", (folder_ / "registry").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~SchedulerSandbox()
    {
        if (!owner_)
            return;
        unsetenv(sandbox_variable);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SchedulerSandbox(const SchedulerSandbox&) = delete;
    SchedulerSandbox& operator=(const SchedulerSandbox&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

private:
    static constexpr const char* sandbox_variable = "MARVENTO_TEST_SANDBOX";

    std::filesystem::path folder_;
    bool owner_ = false;
};

// Dispatches every message waiting for the calling thread (timers that are due included).
inline void pump_messages()
{
    platform::Message message;
    while (platform::peek_message(message))
        platform::dispatch_message(message);
}

// Pumps messages until the condition holds, at most for a generous real time.
template <class Condition>
bool pump_until(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        platform::wait_message(5);
        pump_messages();
    }
    return true;
}

} // namespace test_support
