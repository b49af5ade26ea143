#include "base/os/log.h"

#include "base/os/registry.h"
#include "platform/files/special_folders.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/log_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
        platform::set_app_path_for_tests(registry_.folder().wide());
        log_path_ = test_support::log_path();
    }
    void TearDown() override
    {
        os::registry_write_dword(ostrel, u"Log", 0);
        os::log();
        platform::set_app_path_for_tests(u"");
    }

    // Waits (for a generous real time at most) until the log file holds a whole piece.
    bool wait_for_a_piece() const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (test_support::ScratchFolder::read_file(log_path_).size() < 2 + 16) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    test_support::IsolatedRegistry registry_;
    std::filesystem::path log_path_;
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
    // The writers stop once the last file has something of theirs.
    const bool written = wait_for_a_piece();
    stop = true;
    for (std::thread& t : writers)
        t.join();
    ASSERT_TRUE(written);

    const std::string text = test_support::ScratchFolder::read_file(log_path_);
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

// Lines built from several writes by two threads at once reach the file whole, each one of a
// single thread.
TEST_F(LogMtTest, LinesOfTwoThreadsReachTheFileWhole)
{
    ASSERT_TRUE(os::registry_write_dword(ostrel, u"Log", 1));
    constexpr int lines = 2000;
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([w] {
            const char16_t letter = char16_t(u'a' + w);
            for (int i = 0; i < lines; ++i)
                os::log() << u"[" << std::u16string(3, letter) << u" " << i << u" "
                          << std::u16string(3, letter) << u"]\n";
        });
    }
    for (std::thread& t : writers)
        t.join();
    os::log().flush();

    std::u16string text = test_support::read_utf16(log_path_);
    int whole[2] = {0, 0};
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(u'\n', at);
        ASSERT_NE(end, std::u16string::npos);
        const std::u16string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] != u'[')
            continue; // a line of the program's own
        const char16_t letter = line[1];
        ASSERT_TRUE(letter == u'a' || letter == u'b') << std::string(line.begin(), line.end());
        const std::u16string run(3, letter);
        const std::u16string number = std::u16string(u" ") + u"0123456789";
        ASSERT_EQ(line.substr(0, 4), u"[" + run) << std::string(line.begin(), line.end());
        ASSERT_EQ(line.substr(line.size() - 4), run + u"]")
            << std::string(line.begin(), line.end());
        ASSERT_EQ(line.find_first_not_of(number, 4), line.size() - 4)
            << std::string(line.begin(), line.end());
        ++whole[letter - u'a'];
    }
    EXPECT_EQ(whole[0], lines);
    EXPECT_EQ(whole[1], lines);
}

} // namespace
