// `make run` (tools/run-marvento.sh) over a build folder of stand-ins: a recorder that tells
// which registry and receiver it was started with, and can accept a receiver as the GPS
// receiver dialog does, and a demo replay that only makes its link. The receiver the user
// accepted is the one the next start records from while its port exists (a character device, or
// a link to one); the demo comes only when no saved receiver's port exists, and the user's own
// registry is never written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/peer_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes what the recorder was started with to started.txt; with ACCEPT_PORT set, saves that
// port as the receiver in its registry, as Yes to a found receiver does, and with
// PUBLISH_DEVICE, also the serial port the recorder published under that name.
constexpr const char* recorder_stand_in = R"(#!/bin/sh
echo "registry=${MARVENTO_REGISTRY:-} demo=${MARVENTO_DEMO_RECEIVER:-}" >> "$STAND_IN_FOLDER/started.txt"
if [ -n "${ACCEPT_PORT:-}" ]; then
    grep -iv '^"port"=' "$MARVENTO_REGISTRY" > "$MARVENTO_REGISTRY.new"
    printf '"port"="%s"\n' "$ACCEPT_PORT" >> "$MARVENTO_REGISTRY.new"
    if [ -n "${PUBLISH_DEVICE:-}" ]; then
        printf '[HKEY_LOCAL_MACHINE\\Drivers\\Active\\Serial_ttyUSB0]\n"Name"="%s"\n"Device"="%s"\n"Synthesised"=dword:00000001\n' \
            "$ACCEPT_PORT" "$PUBLISH_DEVICE" >> "$MARVENTO_REGISTRY.new"
    fi
    mv "$MARVENTO_REGISTRY.new" "$MARVENTO_REGISTRY"
fi
)";

// Stands for the pseudo-terminal with a link to /dev/null until it is told to end.
constexpr const char* replay_stand_in = R"(#!/bin/sh
while [ $# -gt 0 ]; do
    if [ "$1" = --link ]; then link=$2; fi
    shift
done
ln -s /dev/null "$link"
exec > /dev/null 2>&1
sleep 60 &
trap 'rm -f "$link"; kill $!; exit 0' TERM
wait
)";

// What the script looks for: a character device named as a serial receiver in /dev.
bool receiver_plugged_in()
{
    std::error_code error;
    if (fs::exists("/dev/serial/by-id", error))
        return true;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        const bool serial = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 ||
                            name.rfind("rfcomm", 0) == 0;
        if (serial && entry.is_character_file(error))
            return true;
    }
    return false;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RunScript : public testing::Test {
protected:
    void SetUp() override
    {
        if (receiver_plugged_in())
            GTEST_SKIP() << "a serial receiver is plugged in, which `make run` would take";
        fs::create_directories(build() / "stage");
        fs::create_directories(build() / "tools");
        fs::create_directories(home());
        write_program(build() / "stage" / "Marvento", recorder_stand_in);
        write_program(build() / "tools" / "nmea-replay", replay_stand_in);
    }

    static void write_program(const fs::path& path, const char* text)
    {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }

    // One `make run`: its terminal output, and the recorder's start line.
    std::string start(const std::string& settings = "")
    {
        const std::string output = peer::run(
            "cd '" + folder_.path().string() + "' && env -u MARVENTO_REGISTRY -u XDG_CONFIG_HOME" +
            " HOME='" + home().string() + "' STAND_IN_FOLDER='" + folder_.path().string() +
            "' NMEA_LOG=/dev/null " + settings +
            " sh '" MARVENTO_SOURCE_DIR "/tools/run-marvento.sh' build 2>&1");
        std::istringstream lines(read_text(folder_.file("started.txt")));
        std::string line;
        for (int i = 0; i <= starts_; ++i)
            std::getline(lines, line);
        ++starts_;
        started = line;
        return output;
    }

    fs::path build() const { return folder_.file("build"); }
    fs::path home() const { return folder_.file("home"); }
    std::string stage_registry() const { return (build() / "stage" / "registry").string(); }
    std::string demo() const { return (build() / "stage" / "demo-receiver").string(); }

    test_support::ScratchFolder folder_;
    int starts_ = 0;
    std::string started;
};

TEST_F(RunScript, TheReceiverAcceptedIsKeptAcrossStartsWhileItsPortExists)
{
    const fs::path receiver = folder_.file("receiver");
    const struct {
        const char* name;
        std::string accept;
    } cases[] = {
        {"a port by its path", "ACCEPT_PORT='" + receiver.string() + "'"},
        {"a published port name", "ACCEPT_PORT=COM1: PUBLISH_DEVICE='" + receiver.string() + "'"},
    };
    for (const auto& c : cases) {
        fs::remove(stage_registry());
        fs::create_symlink("/dev/null", receiver);
        std::string output = start(c.accept);
        EXPECT_NE(output.find("no saved receiver's port exists"), std::string::npos)
            << c.name << ": " << output;
        EXPECT_EQ(started, "registry=" + stage_registry() + " demo=" + demo()) << c.name;
        EXPECT_FALSE(fs::exists(demo())) << c.name << ": the replay ends with the recorder";

        for (int again = 0; again < 2; ++again) {
            output = start();
            EXPECT_NE(output.find("recording from the receiver saved in " + stage_registry() +
                                  " (" + receiver.string() + ")"),
                      std::string::npos)
                << c.name << ": " << output;
            EXPECT_EQ(started, "registry=" + stage_registry() + " demo=") << c.name;
        }

        fs::remove(receiver);
        output = start();
        EXPECT_NE(output.find("no saved receiver's port exists and no receiver is plugged in"),
                  std::string::npos)
            << c.name << ": " << output;
        EXPECT_EQ(started, "registry=" + stage_registry() + " demo=" + demo()) << c.name;
        EXPECT_NE(read_text(stage_registry()).find("\"port\"=\"" + demo() + "\""),
                  std::string::npos)
            << read_text(stage_registry());
    }
    EXPECT_FALSE(fs::exists(home() / ".config")) << "the user's own registry stays untouched";
}

// A receiver saved in the user's own registry comes first while its port exists; the user's
// registry is read, never written.
TEST_F(RunScript, TheUsersOwnReceiverComesFirstWhileItsPortExists)
{
    const fs::path receiver = folder_.file("own-receiver");
    const fs::path registry = home() / ".config" / "marvento" / "registry";
    fs::create_directories(registry.parent_path());
    const std::string saved = "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" +
                              receiver.string() + "\"\n\"baudrate\"=dword:00002580\n";
    std::ofstream(registry) << saved;
    fs::create_symlink("/dev/null", receiver);
    std::string output = start();
    EXPECT_NE(output.find("recording from the receiver saved in " + registry.string()),
              std::string::npos)
        << output;
    EXPECT_EQ(started, "registry= demo=");

    fs::remove(receiver);
    output = start();
    EXPECT_NE(output.find("no saved receiver's port exists"), std::string::npos) << output;
    EXPECT_EQ(started, "registry=" + stage_registry() + " demo=" + demo());
    EXPECT_EQ(read_text(registry), saved);
}

// A saved port counts only when it is a character device (a receiver's port, or a link to
// one): a regular file or a folder of that name is said to be none, and the demo records.
TEST_F(RunScript, ASavedPortThatIsNoDeviceIsSaidAndLeftOut)
{
    const fs::path registry = home() / ".config" / "marvento" / "registry";
    fs::create_directories(registry.parent_path());
    const fs::path file = folder_.file("a-file");
    const fs::path folder = folder_.file("a-folder");
    std::ofstream(file) << "";
    fs::create_directories(folder);
    for (const fs::path& port : {file, folder}) {
        fs::remove(stage_registry());
        std::ofstream(registry) << "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"" +
                                       port.string() + "\"\n";
        const std::string output = start();
        EXPECT_NE(output.find("the port " + port.string() + " saved in " + registry.string() +
                              " is not a serial device"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("recording from the receiver saved in"), std::string::npos) << output;
        EXPECT_NE(output.find("no saved receiver's port exists and no receiver is plugged in"),
                  std::string::npos)
            << output;
        EXPECT_EQ(started, "registry=" + stage_registry() + " demo=" + demo()) << port;
    }
}

} // namespace
