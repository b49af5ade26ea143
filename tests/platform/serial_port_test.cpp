/*
 * Tests the serial-port layer. Device files in a dev folder are published as COM and BTC names in
 * the registry, names are resolved back to paths, and ports are opened, read and waited on, backed
 * by a plain file or a pseudo-terminal. Every test gets a fresh isolated registry and scratch
 * folder from the fixture, so published entries do not carry over between tests. SerialWake is the
 * bell that another thread can ring to end serial_wait early; each ring stays pending until a wait
 * takes it.
 */
#include "platform/device/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/registry_store.h"
#include "platform/text/utf8.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {

class SerialPortTest : public testing::Test {
protected:
    test_support::IsolatedRegistry registry_;
    test_support::ScratchFolder folder_;
};

TEST_F(SerialPortTest, PublishesUsbAndBluetoothDevicesAndKeepsOtherEntries)
{
    // Five plain files stand in for devices: ttyUSB0, ttyACM0 and rfcomm0 are the three expected
    // to be published, while ttyS0 and null are not.
    const auto dev = folder_.path() / "dev";
    std::filesystem::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyACM0", "rfcomm0", "ttyS0", "null"})
        std::ofstream(dev / name).put('x');
    // With a by-id link for ttyACM0, its port is published under the link's path rather than the
    // bare device name.
    std::filesystem::create_symlink(dev / "ttyACM0", dev / "serial" / "by-id" / "usb-Receiver");
    platform::RegistryStore& store = platform::RegistryStore::shared();
    const std::u16string own = std::u16string(platform::serial_ports_key) + u"\\Own";
    // An entry written beforehand under its own name COM9: must survive publishing untouched.
    store.write_value(own, u"Name", platform::RegistryValue::of_string(u"COM9:"));
    store.write_value(own, u"Device", platform::RegistryValue::of_string(u"/dev/own"));

    // Publishing again finds the same three devices; with the Own entry the key then holds 3 + 1 =
    // 4 subkeys, not more.
    EXPECT_EQ(platform::publish_serial_devices(dev.string()), 3);
    EXPECT_EQ(platform::publish_serial_devices(dev.string()), 3);
    // The ACM device gets COM1: and the USB one COM2:, looked up here in lower case; the rfcomm
    // device gets BTC1:.
    EXPECT_EQ(platform::serial_device_of(u"COM1:")->path,
              (dev / "serial" / "by-id" / "usb-Receiver").string());
    EXPECT_EQ(platform::serial_device_of(u"com2:")->path, (dev / "ttyUSB0").string());
    EXPECT_EQ(platform::serial_device_of(u"BTC1:")->path, (dev / "rfcomm0").string());
    EXPECT_EQ(platform::serial_device_of(u"COM9:")->path, "/dev/own");
    // No third COM port was published, so the lookup is empty.
    EXPECT_FALSE(platform::serial_device_of(u"COM3:"));
    // A name that is already a device path resolves to itself.
    EXPECT_EQ(platform::serial_device_of(u"/dev/ttyX")->path, "/dev/ttyX");
    EXPECT_EQ(store.subkeys(platform::serial_ports_key).size(), 4u);
}

// The demo receiver that the launcher script names is published as the COM port after those of
// the receivers plugged in, while its terminal is there.
TEST_F(SerialPortTest, PublishesTheDemoReceiverAfterThePluggedInOnes)
{
    const auto dev = folder_.path() / "dev";
    std::filesystem::create_directories(dev);
    const auto demo = folder_.path() / "demo-receiver";
    std::ofstream(demo).put('x');
    // The variable holds the demo file's path for as long as this object lives.
    const test_support::ScopedEnvironment named("MARVENTO_DEMO_RECEIVER", demo.string());
    struct Case {
        std::vector<const char*> plugged;
        bool demo_there;
        int published;
        const char16_t* demo_port; // none when the demo is not published
    } cases[] = {
        {{}, true, 1, u"COM1:"},
        {{"ttyACM0", "rfcomm0"}, true, 3, u"COM2:"},
        {{"ttyUSB0"}, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The dev folder is emptied each round, so only that case's plugged devices are present.
        std::filesystem::remove_all(dev);
        std::filesystem::create_directories(dev);
        for (const char* name : c.plugged)
            std::ofstream(dev / name).put('x');
        if (!c.demo_there)
            std::filesystem::remove(demo);
        EXPECT_EQ(platform::publish_serial_devices(dev.string()), c.published);
        if (c.demo_port) {
            ASSERT_TRUE(platform::serial_device_of(c.demo_port));
            EXPECT_EQ(platform::serial_device_of(c.demo_port)->path, demo.string());
        }
    }
    // The last case published only ttyUSB0 as COM1:, and the demo entry that an earlier case had
    // published as COM2: is gone.
    EXPECT_EQ(platform::serial_device_of(u"COM1:")->path, (dev / "ttyUSB0").string());
    EXPECT_FALSE(platform::serial_device_of(u"COM2:")) << "a demo that ended is not published";
}

TEST_F(SerialPortTest, AFileIsAPortThatEndsAndIsHeldExclusively)
{
    const auto file = folder_.path() / "log.nmea";
    std::ofstream(file) << "$GPGGA";
    // The port is named by the file's own path, in UTF-16.
    const std::u16string name = file.u16string();
    const platform::SerialPort port = platform::serial_open(name);
    ASSERT_NE(port, platform::invalid_serial_port);
    // While the first handle is open, a second open of the same file fails.
    EXPECT_EQ(platform::serial_open(name), platform::invalid_serial_port);
    EXPECT_TRUE(platform::serial_make_raw(port));
    platform::SerialLine line;
    // A plain file has no line settings to read.
    EXPECT_FALSE(platform::serial_get_line(port, line));
    char buffer[16];
    // "$GPGGA" is 6 bytes, all of which fit the 16-byte buffer; the next read, at the end of the
    // file, reports the line as lost.
    platform::SerialRead read = platform::serial_read(port, buffer, sizeof buffer);
    EXPECT_EQ(read.count, 6u);
    EXPECT_FALSE(read.lost);
    read = platform::serial_read(port, buffer, sizeof buffer);
    EXPECT_TRUE(read.lost);
    EXPECT_TRUE(platform::serial_close(port));
    EXPECT_EQ(platform::serial_open(u"/nonexistent/tty"), platform::invalid_serial_port);
}

// A pseudo-terminal whose far end the test writes to and hangs up.
struct PseudoTerminal {
    // path is set only when opening, granting and unlocking all succeed, so an empty path means no
    // pseudo-terminal, which the test asserts against.
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            path = ptsname(master);
    }
    ~PseudoTerminal() { hang_up(); }
    // Setting master to -1 makes a second call, including the destructor's, do nothing.
    void hang_up()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }
    int master = -1;
    std::string path;
};

TEST_F(SerialPortTest, AWaitEndsForBytesForAHangUpForTheBellOrItsTime)
{
    PseudoTerminal far;
    ASSERT_FALSE(far.path.empty());
    const platform::SerialPort port = platform::serial_open(platform::utf8_to_utf16(far.path));
    ASSERT_NE(port, platform::invalid_serial_port);
    ASSERT_TRUE(platform::serial_make_raw(port));
    platform::SerialWake wake;
    ASSERT_GE(wake.descriptor(), 0);

    // A timeout of 0 returns at once when nothing is waiting; -1 waits with no limit.
    EXPECT_EQ(platform::serial_wait(port, wake, 0), platform::SerialWait::timed_out);
    // Rings before the wait are kept, all taken by the one wait they end.
    wake.ring();
    wake.ring();
    EXPECT_EQ(platform::serial_wait(port, wake, -1), platform::SerialWait::woken);
    EXPECT_EQ(platform::serial_wait(port, wake, 0), platform::SerialWait::timed_out);
    // An invalid port also ends in timed_out.
    EXPECT_EQ(platform::serial_wait(platform::invalid_serial_port, wake, 0),
              platform::SerialWait::timed_out);

    // Bytes written at the master end appear on the port opened at the terminal's path.
    ASSERT_EQ(write(far.master, "$GP", 3), 3);
    EXPECT_EQ(platform::serial_wait(port, wake, -1), platform::SerialWait::ready);
    // The bell wins over waiting bytes: a reader asked to stop reads no more.
    wake.ring();
    EXPECT_EQ(platform::serial_wait(port, wake, -1), platform::SerialWait::woken);
    char buffer[16];
    // The woken wait left the three bytes in place, so they can still be read.
    EXPECT_EQ(platform::serial_read(port, buffer, sizeof buffer).count, 3u);

    // Closing the master hangs up the line: the wait reports ready, and the read then reports the
    // line as lost.
    far.hang_up();
    EXPECT_EQ(platform::serial_wait(port, wake, -1), platform::SerialWait::ready);
    EXPECT_TRUE(platform::serial_read(port, buffer, sizeof buffer).lost);
    EXPECT_TRUE(platform::serial_close(port));
}

} // namespace
