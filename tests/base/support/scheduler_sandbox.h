#pragma once

// What the tests of the active objects, timers and the application object share: a registry
// and a runtime folder of the test's own, both in one scratch folder (so no test meets the
// windows, mutexes or settings another left behind), and a message pump for the UI thread.

#include <chrono>
#include <filesystem>

#include "platform/window/message.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

class SchedulerSandbox {
public:
    SchedulerSandbox() = default;
    SchedulerSandbox(const SchedulerSandbox&) = delete;
    SchedulerSandbox& operator=(const SchedulerSandbox&) = delete;

    // Holds "registry" and the runtime folder's contents.
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    ScratchFolder folder_;
    ScopedEnvironment registry_{"MARVENTO_REGISTRY", (folder_.path() / "registry").string()};
    ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", folder_.path().string()};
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
