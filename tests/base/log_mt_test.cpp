#include "base/os/log.h"

#include "base/os/registry.h"
#include "platform/files/special_folders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::u16string ostrel = u"HKEY_CURRENT_USER\\Software\\Ostrel";

class LogMtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "log-mt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("MARVENTO_REGISTRY", (folder_ + "/registry").c_str(), 1);
        platform::set_app_path_for_tests(std::u16string(folder_.begin(), folder_.end()));
        const std::u16string full = platform::app_full_name();
        log_path_ = std::string(full.begin(), full.end()) + ".txt";
    }
    void TearDown() override
    {
        os::registry_write_dword(ostrel, u"Log", 0);
        os::log();
        platform::set_app_path_for_tests(u"");
        unsetenv("MARVENTO_REGISTRY");
        std::filesystem::remove_all(folder_);
    }

    std::string folder_;
    std::string log_path_;
};

// Writers keep logging pieces while the switch flips under them. Nothing may crash or race, and
// the file of the last switch-on holds only whole pieces.
TEST_F(LogMtTest, WritersSurviveSwitchesAndEveryPieceIsWhole)
{
    ASSERT_TRUE(os::registry_write_dword(ostrel, u"Log", 1));
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&stop, w] {
            const std::u16string piece = u"<" + std::u16string(6, char16_t(u'a' + w)) + u">";
            while (!stop.load()) {
                fundo::TextOStream& log = os::log();
                log << piece << piece;
                log.flush();
            }
        });
    }
    for (std::uint32_t i = 0; i < 12; ++i)
        ASSERT_TRUE(os::registry_write_dword(ostrel, u"Log", i % 2 == 0 ? 0u : 1u));
    // Let the writers reach the last file before they stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (std::thread& t : writers)
        t.join();

    std::ifstream in(log_path_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    ASSERT_EQ(text.size() % 16, 2u); // eight UTF-16 units a piece
    for (std::size_t at = 2; at < text.size(); at += 16) {
        const std::string piece = text.substr(at, 16);
        ASSERT_EQ(piece[0], '<');
        ASSERT_EQ(piece[14], '>');
        for (int k = 1; k < 7; ++k)
            ASSERT_EQ(piece[2 * k], piece[2]) << at;
    }
}

} // namespace
