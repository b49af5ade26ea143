/*
 * Tests how saved GPS receiver settings are read back from the registry and turned into a driver.
 * The helpers write raw registry values under the multiplexer key and the GPS settings key. Each
 * test then calls load_gps_settings and create_saved_driver and checks what they give. The
 * multiplexer's port is used only when no port value is saved at all; it comes at 57600 baud and
 * marked virtual. A saved port whose baud rate is zero, missing or stored as text gives no driver.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/document/saved_receiver.h"
#include "base/os/application.h"
#include "base/os/registry.h"
#include "gps/receiver/driver_comm_port.h"
#include "tests/base/support/scheduler_sandbox.h"

namespace {

// Each test on a registry of its own.
class SavedReceiverTest : public testing::Test {
protected:
    // Writes the DriverInterface value under the multiplexer key, which load_gps_settings consults
    // only when the settings key holds no port value.
    static void save_multiplexer(const std::u16string& port)
    {
        ASSERT_TRUE(os::registry_write_string(gps::multiplexer_key, u"DriverInterface", port));
    }
    static void save_port(const std::u16string& port)
    {
        ASSERT_TRUE(os::registry_write_string(gps_settings_key, u"port", port));
    }
    // Stored as a DWORD, the type load_gps_settings reads; a string value of the same name reads
    // as zero.
    static void save_baud_rate(std::uint32_t baud_rate)
    {
        ASSERT_TRUE(os::registry_write_dword(gps_settings_key, u"baudrate", baud_rate));
    }
    // The settings of the driver the factory made, or none.
    std::optional<gps::PortSettings> saved_driver_settings()
    {
        // A null result means no driver could be made from the saved settings. The driver is
        // destroyed when this function returns, so the listener it was given outlives it.
        const std::unique_ptr<gps::Driver> driver = create_saved_driver(&listener_);
        if (!driver)
            return std::nullopt;
        // A driver of another type records a failure but still yields default settings, so
        // has_value stays true and the test's later checks report the mismatch.
        const auto* serial = dynamic_cast<const gps::DriverCommPort*>(driver.get());
        EXPECT_NE(serial, nullptr);
        return serial ? serial->get_port_settings() : gps::PortSettings();
    }

    struct Listener : gps::Driver::Listener {
        void on_gps_point(gps::Driver&, const gps::Point&, const DateTime&) override {}
        void on_gps_change(gps::Driver&, GpsState) override {}
    };

    test_support::SchedulerSandbox sandbox_;
    os::Application application_{0};
    Listener listener_;
};

TEST_F(SavedReceiverTest, NothingSavedAndNoMultiplexerGivesNoDriver)
{
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"");
    EXPECT_EQ(settings.baud_rate, 0);
    EXPECT_FALSE(saved_driver_settings().has_value());
}

TEST_F(SavedReceiverTest, NoSavedPortFallsBackToTheMultiplexerAt57600)
{
    save_multiplexer(u"GPD1:");
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"GPD1:");
    EXPECT_EQ(settings.baud_rate, 57600);
    EXPECT_TRUE(settings.is_virtual);
    const auto driver = saved_driver_settings();
    ASSERT_TRUE(driver.has_value());
    EXPECT_EQ(driver->port, u"GPD1:");
    EXPECT_EQ(driver->baud_rate, 57600);
}

// An empty port value, once saved, counts as a choice: it blocks the multiplexer fallback, so the
// result is no port, speed zero and no driver.
TEST_F(SavedReceiverTest, SavedEmptyPortGivesNoDriverAndNoFallback)
{
    save_multiplexer(u"GPD1:");
    save_port(u"");
    save_baud_rate(0);
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"");
    EXPECT_EQ(settings.baud_rate, 0);
    EXPECT_FALSE(saved_driver_settings().has_value());
}

// A port without a baudrate value is not completed with the multiplexer's 57600; speed zero makes
// the factory refuse.
TEST_F(SavedReceiverTest, PortWithoutSpeedGivesSpeedZeroAndNoDriver)
{
    save_multiplexer(u"GPD1:");
    save_port(u"COM3:");
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"COM3:");
    EXPECT_EQ(settings.baud_rate, 0);
    EXPECT_FALSE(saved_driver_settings().has_value());
}

TEST_F(SavedReceiverTest, SpeedWrittenAsTextReadsAsZero)
{
    save_port(u"COM3:");
    ASSERT_TRUE(os::registry_write_string(gps_settings_key, u"baudrate", u"4800"));
    EXPECT_EQ(load_gps_settings().baud_rate, 0);
    EXPECT_FALSE(saved_driver_settings().has_value());
}

// The virtual flag passed in reads back false, so it is not kept in the registry; only the
// multiplexer fallback sets it.
TEST_F(SavedReceiverTest, SavedReceiverReadsBackNotVirtualAndMakesASetModeDriver)
{
    save_gps_settings(gps::PortSettings(u"COM7:", 4800, true));
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"COM7:");
    EXPECT_EQ(settings.baud_rate, 4800);
    EXPECT_FALSE(settings.is_virtual);
    const auto driver = saved_driver_settings();
    ASSERT_TRUE(driver.has_value());
    EXPECT_EQ(driver->port, u"COM7:");
    EXPECT_EQ(driver->baud_rate, 4800);
    EXPECT_FALSE(driver->is_virtual);
}

// The second save overwrites both values, so nothing of the first receiver remains.
TEST_F(SavedReceiverTest, SavingReplacesTheEarlierReceiver)
{
    save_gps_settings(gps::PortSettings(u"COM7:", 4800, false));
    save_gps_settings(gps::PortSettings(u"BTC1:", 9600, false));
    const gps::PortSettings settings = load_gps_settings();
    EXPECT_EQ(settings.port, u"BTC1:");
    EXPECT_EQ(settings.baud_rate, 9600);
}

} // namespace
