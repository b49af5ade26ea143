#include "base/os/log.h"

#include "base/fundo/text_o_stream_empty.h"
#include "base/os/registry.h"
#include "base/os/text_o_stream_file.h"
#include "platform/files/special_folders.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/log_reader.h"
#include "tests/support/utf16le.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::u16string ostrel = u"HKEY_CURRENT_USER\\Software\\Ostrel";

using test_support::utf16le;

const std::string bom = "\xFF\xFE";

// A fresh registry and program folder for each test; the log file is
// "<folder>/<program file name>.txt".
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::set_app_path_for_tests(registry_.folder().wide());
        log_path_ = test_support::log_path();
        // Leave the stream of an earlier test behind: start with logging off.
        set_log(0);
        os::log();
    }
    void TearDown() override
    {
        set_log(0);
        os::log();
        platform::set_app_path_for_tests(u"");
    }

    static void set_log(std::uint32_t value)
    {
        ASSERT_TRUE(os::registry_write_dword(ostrel, u"Log", value));
    }

    std::string log_bytes() const { return test_support::ScratchFolder::read_file(log_path_); }

    test_support::IsolatedRegistry registry_;
    const std::string folder_ = registry_.folder().path().string();
    std::filesystem::path log_path_;
};

TEST_F(LogTest, WithoutTheSwitchNothingIsWrittenAndTheKeyIsCreated)
{
    std::filesystem::remove(folder_ + "/registry");
    // The removal reaches the process's view of the registry a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!os::registry_enum_subkeys(u"HKEY_CURRENT_USER\\Software").empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    os::log() << u"nothing " << 5 << u"\n";
    os::log().flush();
    EXPECT_FALSE(std::filesystem::exists(log_path_));
    std::uint32_t value = 77;
    EXPECT_TRUE(os::registry_read_dword(ostrel, u"Log", value));
    EXPECT_EQ(value, 77u); // the key exists, the value does not
    EXPECT_EQ(os::registry_enum_subkeys(u"HKEY_CURRENT_USER\\Software"),
              std::vector<std::u16string>{u"Ostrel"});
}

TEST_F(LogTest, SwitchingOnStartsAFileWithAByteOrderMark)
{
    set_log(1);
    os::log() << u"load start: " << 42 << u" \u20ac\n";
    os::log().flush();
    EXPECT_EQ(log_bytes(), bom + utf16le(u"load start: 42 \u20ac\n"));
}

TEST_F(LogTest, SwitchingOffKeepsTheFileAndOnAgainStartsItAfresh)
{
    set_log(1);
    os::log() << u"first\n";
    set_log(0);
    os::log() << u"while off\n";
    EXPECT_EQ(log_bytes(), bom + utf16le(u"first\n"));
    set_log(7); // any non-zero value is on
    os::log() << u"second\n";
    os::log().flush();
    EXPECT_EQ(log_bytes(), bom + utf16le(u"second\n"));
    set_log(8); // still on: the same file goes on
    os::log() << u"third\n";
    EXPECT_EQ(log_bytes(), bom + utf16le(u"second\nthird\n"));
}

TEST_F(LogTest, AStreamReplacedByASwitchStaysUsable)
{
    set_log(1);
    fundo::TextOStream& held = os::log();
    held << u"held\n";
    set_log(0);
    EXPECT_NE(&os::log(), &held);
    held << u"late\n"; // retired: writes nothing, and does not crash
    held.flush();
    EXPECT_EQ(log_bytes(), bom + utf16le(u"held\n"));
}

TEST_F(LogTest, TheSwitchIsReadFromTheFileOnEveryAccess)
{
    os::log() << u"off\n";
    std::filesystem::remove(folder_ + "/registry");
    std::ofstream(folder_ + "/registry")
        << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n";
    // An edit from outside is reported to the process a moment after it is made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (os::log().discards() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    os::log() << u"edited on\n";
    EXPECT_EQ(log_bytes(), bom + utf16le(u"edited on\n"));
}

TEST_F(LogTest, AFileStreamThatCannotOpenWritesNothing)
{
    const std::string missing = folder_ + "/no/such/folder/x.txt";
    os::TextOStreamFile stream(std::u16string(missing.begin(), missing.end()));
    stream << u"lost\n";
    stream.flush();
    EXPECT_FALSE(std::filesystem::exists(missing));

    fundo::TextOStreamEmpty empty;
    empty << u"discarded" << 1.5;
    empty.flush();
}

TEST_F(LogTest, AFileStreamWritesUtf16LittleEndian)
{
    const std::string path = folder_ + "/stream.txt";
    {
        os::TextOStreamFile stream(std::u16string(path.begin(), path.end()));
        stream << u"A\u00e9\U0001F600" << 12;
        stream.flush();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), bom + utf16le(u"A\u00e9\U0001F600"
                                         u"12"));
    // A second stream on the same path empties the file.
    {
        os::TextOStreamFile again(std::u16string(path.begin(), path.end()));
    }
    EXPECT_EQ(std::filesystem::file_size(path), 2u);
}

// A log file past its bound starts afresh and keeps the part before beside it; only the last
// such part is kept, and a line never straddles the two files.
TEST_F(LogTest, AFilePastItsBoundStartsAfreshKeepingOnePreviousPart)
{
    const std::string path = folder_ + "/bounded.txt";
    const std::string previous = folder_ + "/bounded.previous.txt";
    EXPECT_EQ(os::Log::previous_part_path(u"/p/Marvento.txt"), u"/p/Marvento.previous.txt");
    // Each line is 5 units, 10 bytes; the bound of 32 bytes takes the mark and three lines.
    const struct {
        int lines;
        std::u16string current;
        std::u16string kept;
    } cases[] = {
        {3, u"l0..\nl1..\nl2..\n", u""},
        {4, u"l3..\n", u"l0..\nl1..\nl2..\n"},
        {7, u"l6..\n", u"l3..\nl4..\nl5..\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(previous);
        {
            os::Log log(std::u16string(path.begin(), path.end()), 32);
            for (int i = 0; i < c.lines; ++i)
                log << u"l" << i << u".." << u"\n";
        }
        EXPECT_EQ(test_support::ScratchFolder::read_file(path), bom + utf16le(c.current))
            << c.lines;
        const std::string kept = c.kept.empty() ? "" : bom + utf16le(c.kept);
        EXPECT_EQ(test_support::ScratchFolder::read_file(previous), kept) << c.lines;
    }
}

TEST_F(LogTest, TheProgramLogIsBounded)
{
    set_log(1);
    const std::u16string line = std::u16string(1000, u'x') + u"\n";
    const std::int64_t lines = os::Log::default_bound / 2002 + 10;
    for (std::int64_t i = 0; i < lines; ++i)
        os::log() << line;
    os::log().flush();
    const std::filesystem::path previous =
        log_path_.parent_path() / (log_path_.stem().string() + ".previous.txt");
    ASSERT_TRUE(std::filesystem::exists(previous));
    EXPECT_LE(std::filesystem::file_size(previous), std::uintmax_t(os::Log::default_bound));
    EXPECT_EQ(std::filesystem::file_size(previous) + std::filesystem::file_size(log_path_),
              std::uintmax_t(2 + 2 + lines * 2002));
    EXPECT_EQ(log_bytes().substr(0, 2 + 2002), bom + utf16le(line));
}

} // namespace
