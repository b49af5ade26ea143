#pragma once

// Gives a test program its own runtime folder, so that the window directory and the named
// mutexes of other programs on this machine never meet the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateRuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A process started by a test shares its parent's folder (and leaves it to the parent).
        if (const char* inherited = std::getenv(inherit_variable)) {
            folder_ = inherited;
            inherited_ = true;
            return;
        }
        char pattern[] = "/tmp/marvento-platform-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv(inherit_variable, folder_.c_str(), 1);
    }
    void TearDown() override
    {
        if (inherited_)
            return;
        // A repeated run makes a fresh folder of its own again.
        unsetenv(inherit_variable);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& folder() const { return folder_; }

private:
    static constexpr const char* inherit_variable = "MARVENTO_TEST_RUNTIME_FOLDER";
    std::string folder_;
    bool inherited_ = false;
};
