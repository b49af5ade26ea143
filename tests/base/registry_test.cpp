/*
 * Exercises the os registry wrappers on an IsolatedRegistry that gives each test a fresh store
 * file. Keys are full paths that begin with one of four root names. Values are strings or 32-bit
 * numbers, read back through out-parameters. The fixture's store() reaches the shared
 * RegistryStore directly, so tests can check which keys exist without going through os.
 */
#include "base/os/registry.h"

#include "platform/files/registry_store.h"
#include "tests/support/isolated_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::u16string gps_key = u"HKEY_CURRENT_USER\\Software\\Ostrel\\GPS";

// Points the process's registry at a fresh file for each test.
class RegistryTest : public ::testing::Test {
protected:
    // Bypasses the os layer to see what the store really holds.
    platform::RegistryStore& store() { return platform::RegistryStore::shared(); }

    test_support::IsolatedRegistry registry_;
};

TEST_F(RegistryTest, ValuesWrittenReadBack)
{
    EXPECT_TRUE(os::registry_write_string(gps_key, u"port", u"COM4:"));
    EXPECT_TRUE(os::registry_write_dword(gps_key, u"baudrate", 38400));
    std::u16string port;
    std::uint32_t baud = 0;
    EXPECT_TRUE(os::registry_read_string(gps_key, u"port", port));
    EXPECT_TRUE(os::registry_read_dword(gps_key, u"baudrate", baud));
    EXPECT_EQ(port, u"COM4:");
    EXPECT_EQ(baud, 38400u);
    // Overwriting keeps one value.
    EXPECT_TRUE(os::registry_write_dword(gps_key, u"baudrate", 4800));
    EXPECT_TRUE(os::registry_read_dword(gps_key, u"baudrate", baud));
    EXPECT_EQ(baud, 4800u);
}

TEST_F(RegistryTest, EveryRootNameWorks)
{
    for (const char16_t* root :
         {u"HKEY_CLASSES_ROOT", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS", u"HKEY_CURRENT_USER"}) {
        const std::u16string key = std::u16string(root) + u"\\Test\\Key";
        // The label narrows the first ten code units; "HKEY_USERS", the shortest root, is exactly
        // ten long.
        EXPECT_TRUE(os::registry_write_dword(key, u"n", 7)) << std::string(root, root + 10);
        std::uint32_t n = 0;
        EXPECT_TRUE(os::registry_read_dword(key, u"n", n));
        EXPECT_EQ(n, 7u);
        // Each root keeps its own tree: enumerating Test under a root finds only the one subkey
        // written there, even after the earlier roots were written.
        EXPECT_EQ(os::registry_enum_subkeys(std::u16string(root) + u"\\Test"),
                  std::vector<std::u16string>{u"Key"});
    }
}

// A missing string value makes its read fail and keeps the default. A missing number read returns
// true, keeps 57600 and creates the key path, including the intermediate key, as the later checks
// show.
TEST_F(RegistryTest, MissingValuesLeaveTheDefaultAndCreateTheKey)
{
    std::u16string text = u"default";
    EXPECT_FALSE(os::registry_read_string(gps_key, u"port", text));
    EXPECT_EQ(text, u"default");
    std::uint32_t number = 57600;
    EXPECT_TRUE(os::registry_read_dword(gps_key + u"\\Deeper", u"baudrate", number));
    EXPECT_EQ(number, 57600u);
    EXPECT_TRUE(store().key_exists(gps_key));
    EXPECT_TRUE(store().key_exists(gps_key + u"\\Deeper"));
    EXPECT_EQ(os::registry_enum_subkeys(gps_key), std::vector<std::u16string>{u"Deeper"});
}

// Type mismatch: the string read of a number value returns false. The number read of a string
// value returns true yet leaves 9 in place.
TEST_F(RegistryTest, AValueOfTheOtherTypeIsNotRead)
{
    ASSERT_TRUE(os::registry_write_dword(gps_key, u"port", 3));
    ASSERT_TRUE(os::registry_write_string(gps_key, u"baudrate", u"4800"));
    std::u16string text = u"default";
    std::uint32_t number = 9;
    EXPECT_FALSE(os::registry_read_string(gps_key, u"port", text));
    EXPECT_EQ(text, u"default");
    EXPECT_TRUE(os::registry_read_dword(gps_key, u"baudrate", number));
    EXPECT_EQ(number, 9u);
}

TEST_F(RegistryTest, StringsEmptyLongAndWithANul)
{
    std::u16string text = u"not empty";
    ASSERT_TRUE(os::registry_write_string(gps_key, u"empty", u""));
    EXPECT_TRUE(os::registry_read_string(gps_key, u"empty", text));
    EXPECT_EQ(text, u"");

    const std::u16string long_text(1000, u'q');
    ASSERT_TRUE(os::registry_write_string(gps_key, u"long", long_text));
    EXPECT_TRUE(os::registry_read_string(gps_key, u"long", text));
    EXPECT_EQ(text, long_text);

    // Stored with an embedded NUL (length 10), the value reads back cut off at the NUL.
    ASSERT_TRUE(os::registry_write_string(gps_key, u"nul", std::u16string(u"COM1:\0junk", 10)));
    EXPECT_TRUE(os::registry_read_string(gps_key, u"nul", text));
    EXPECT_EQ(text, u"COM1:");
}

// Only the exact, case-sensitive root names followed by a separator and a subkey are accepted. An
// unknown or lowercase root, a path with no root, a bare root or a root with an empty rest fails
// every call. Such calls leave the out-values alone, create no key and do not even create the
// store file.
TEST_F(RegistryTest, PathsThatNameNoRootFailAndCreateNothing)
{
    const std::u16string bad[] = {
        u"HKEY_CURRENT_CONFIG\\Software",
        u"hkey_current_user\\Software",
        u"Software\\Ostrel",
        u"HKEY_CURRENT_USER",
        u"HKEY_CURRENT_USER\\",
        u"",
    };
    for (const std::u16string& key : bad) {
        // Narrows each code unit to char; these keys are ASCII.
        const std::string label(key.begin(), key.end());
        std::u16string text = u"default";
        std::uint32_t number = 5;
        EXPECT_FALSE(os::registry_read_string(key, u"v", text)) << label;
        EXPECT_FALSE(os::registry_read_dword(key, u"v", number)) << label;
        EXPECT_FALSE(os::registry_write_string(key, u"v", u"x")) << label;
        EXPECT_FALSE(os::registry_write_dword(key, u"v", 1)) << label;
        EXPECT_TRUE(os::registry_enum_subkeys(key).empty()) << label;
        EXPECT_EQ(text, u"default");
        EXPECT_EQ(number, 5u);
    }
    EXPECT_TRUE(store().keys().empty());
    EXPECT_FALSE(std::filesystem::exists(registry_.path()));
}

// A forward slash after the root works as separator and names the same key as a backslash.
TEST_F(RegistryTest, TheRootIsFollowedByAnySeparator)
{
    ASSERT_TRUE(os::registry_write_dword(u"HKEY_CURRENT_USER/Software", u"v", 1));
    std::uint32_t number = 0;
    EXPECT_TRUE(os::registry_read_dword(u"HKEY_CURRENT_USER\\Software", u"v", number));
    EXPECT_EQ(number, 1u);
}

// Unlike the number read, enumerating a missing key creates nothing.
TEST_F(RegistryTest, EnumeratingAMissingKeyCreatesNothing)
{
    EXPECT_TRUE(os::registry_enum_subkeys(u"HKEY_LOCAL_MACHINE\\Drivers\\Active").empty());
    EXPECT_FALSE(store().key_exists(u"HKEY_LOCAL_MACHINE\\Drivers"));
    const std::u16string long_name(300, u'n');
    ASSERT_TRUE(
        os::registry_write_dword(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\" + long_name, u"x", 1));
    ASSERT_TRUE(
        os::registry_write_string(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\02", u"Name", u"COM2:"));
    const std::vector<std::u16string> expected{long_name, u"02"};
    // Subkeys come back in creation order, not sorted: the 300-unit name comes before "02".
    EXPECT_EQ(os::registry_enum_subkeys(u"HKEY_LOCAL_MACHINE\\Drivers\\Active"), expected);
}

} // namespace
