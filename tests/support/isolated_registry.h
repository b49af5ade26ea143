#pragma once

// A registry of one test's own: empty when the test starts, the process's store pointed at a
// file in a scratch folder for as long as it lives, and the program's registry back when it
// goes. Values a test writes never reach the next test.

#include <filesystem>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

class IsolatedRegistry {
public:
    IsolatedRegistry() : variable_("MARVENTO_REGISTRY", path().string()) {}
    IsolatedRegistry(const IsolatedRegistry&) = delete;
    IsolatedRegistry& operator=(const IsolatedRegistry&) = delete;

    // The store's file (missing until something is written).
    std::filesystem::path path() const { return folder_.file("registry"); }
    // The folder the file is in, free for the test's other files.
    const ScratchFolder& folder() const { return folder_; }

private:
    ScratchFolder folder_;
    ScopedEnvironment variable_;
};

} // namespace test_support
