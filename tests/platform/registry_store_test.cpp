/*
 * Checks RegistryStore within one process: persistence across store objects, the text form and
 * permissions of the file, case-insensitive names, key creation and deletion, rejection of bad key
 * paths, exact round trips of awkward strings, outside edits, garbled and oversized files,
 * left-over temporaries, failing saves, and the environment-driven shared store. The fixture gives
 * each test a scratch folder with the file at config/marvento/registry beneath it. Helpers read
 * and write that file directly, bypassing the store. The PrintTo overload lets gtest print
 * RegistryValue readably in failure messages.
 */
#include "platform/files/registry_store.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

using platform::RegistryStore;
using platform::RegistryValue;

} // namespace

namespace platform {
void PrintTo(const RegistryValue& value, std::ostream* out)
{
    if (value.type == RegistryValue::Type::dword) {
        *out << "dword:" << value.dword;
        return;
    }
    *out << "string of " << value.text.size() << " units \"";
    for (const char16_t c : value.text) {
        if (c >= 0x20 && c < 0x7F)
            *out << static_cast<char>(c);
        else
            *out << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
    *out << '"';
}
} // namespace platform

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    // This relative name must name the same file as path_ below, which is built from the absolute
    // scratch path.
    std::string file_text() const { return scratch_.read("config/marvento/registry"); }
    void write_file(const std::string& text) const
    {
        scratch_.write("config/marvento/registry", text);
    }

    test_support::ScratchFolder scratch_;
    // Members initialize in declaration order, so scratch_ exists before its path is taken here.
    const std::string folder_ = scratch_.path().string();
    const std::string path_ = folder_ + "/config/marvento/registry";
};

const std::u16string ostrel = u"HKEY_CURRENT_USER\\Software\\Ostrel";

TEST_F(RegistryStoreTest, ValuesSurviveAFreshStoreOnTheSameFile)
{
    {
        // The block ends this store before the next one opens, so the values below can only come
        // from the file.
        RegistryStore store(path_);
        ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
        ASSERT_TRUE(
            store.write_value(ostrel + u"\\GPS", u"port", RegistryValue::of_string(u"COM1:")));
        ASSERT_TRUE(
            store.write_value(ostrel + u"\\GPS", u"baudrate", RegistryValue::of_dword(4800)));
    }
    RegistryStore again(path_);
    EXPECT_EQ(again.read_value(ostrel, u"Log"), RegistryValue::of_dword(1));
    EXPECT_EQ(again.read_value(ostrel + u"\\GPS", u"port"), RegistryValue::of_string(u"COM1:"));
    EXPECT_EQ(again.read_value(ostrel + u"\\GPS", u"baudrate"), RegistryValue::of_dword(4800));
    // An absent value and an absent key both give an empty optional.
    EXPECT_EQ(again.read_value(ostrel, u"Missing"), std::nullopt);
    EXPECT_EQ(again.read_value(ostrel + u"\\Missing", u"Log"), std::nullopt);
}

TEST_F(RegistryStoreTest, TheFileIsReadableTextAndLeavesNoTemporaryBehind)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(42)));
    ASSERT_TRUE(store.write_value(ostrel + u"\\GPS", u"port", RegistryValue::of_string(u"COM1:")));
    const std::string text = file_text();
    // 42 is written as eight lowercase hex digits, 0000002a, on the line after its key header.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:0000002a\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n\"port\"=\"COM1:\"\n"),
              std::string::npos)
        << text;
    // Saves go through path_ + ".tmp", and none may be left once a save returns.
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // Zero here means group and others get no permission bits on the file.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(RegistryStoreTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    RegistryStore store(path_);
    // A differently cased spelling of the same key and value name replaces the value: "Log"
    // becomes 2 rather than a second entry appearing.
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    ASSERT_TRUE(store.write_value(u"hkey_current_user\\SOFTWARE\\ostrel", u"LOG",
                                  RegistryValue::of_dword(2)));
    EXPECT_EQ(store.read_value(u"HKEY_CURRENT_USER\\software\\OSTREL", u"log"),
              RegistryValue::of_dword(2));
    // The key keeps its first spelling, Ostrel, and the file keeps "Log" rather than "LOG".
    EXPECT_EQ(store.subkeys(u"HKEY_CURRENT_USER\\Software"),
              std::vector<std::u16string>{u"Ostrel"});
    EXPECT_NE(file_text().find("\"Log\"=dword:00000002"), std::string::npos);
    // Case folding reaches beyond ASCII: U+00C4 written and U+00E4 with upper-case rest read back
    // as the same name.
    ASSERT_TRUE(store.write_value(ostrel, u"\u00c4rger", RegistryValue::of_dword(3)));
    EXPECT_EQ(store.read_value(ostrel, u"\u00e4RGER"), RegistryValue::of_dword(3));
}

TEST_F(RegistryStoreTest, CreatingAKeyCreatesItsAncestorsAndSubkeysKeepTheirOrder)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.create_key(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\02"));
    ASSERT_TRUE(store.create_key(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\01"));
    // Creating this also requires 01 to exist and adds a grandchild, which does not appear in
    // Active's subkey list.
    ASSERT_TRUE(store.create_key(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\01\\Deeper"));
    ASSERT_TRUE(store.create_key(u"HKEY_LOCAL_MACHINE\\Drivers\\Active\\10"));
    EXPECT_TRUE(store.key_exists(u"HKEY_LOCAL_MACHINE\\Drivers"));
    EXPECT_TRUE(store.key_exists(u"HKEY_LOCAL_MACHINE"));
    // Subkeys come back in creation order, 02 before 01, not sorted, and the order survives a
    // reload.
    const std::vector<std::u16string> expected{u"02", u"01", u"10"};
    EXPECT_EQ(store.subkeys(u"HKEY_LOCAL_MACHINE\\Drivers\\Active"), expected);
    RegistryStore again(path_);
    EXPECT_EQ(again.subkeys(u"HKEY_LOCAL_MACHINE\\Drivers\\Active"), expected);
    EXPECT_TRUE(again.subkeys(u"HKEY_LOCAL_MACHINE\\Nothing").empty());
    EXPECT_FALSE(again.key_exists(u"HKEY_LOCAL_MACHINE\\Nothing"));
}

TEST_F(RegistryStoreTest, InvalidKeyPathsAreRefusedAndCreateNothing)
{
    RegistryStore store(path_);
    // An empty path, a leading or trailing separator, an empty component, a newline in a name, and
    // a lone high surrogate.
    const std::u16string bad[] = {u"",
                                  u"\\HKEY_CURRENT_USER",
                                  u"HKEY_CURRENT_USER\\",
                                  u"HKEY_CURRENT_USER\\\\Software",
                                  u"HKEY_CURRENT_USER\\a\nb",
                                  std::u16string(u"HKEY_CURRENT_USER\\") + char16_t(0xD800)};
    for (const std::u16string& key : bad) {
        EXPECT_FALSE(store.create_key(key));
        EXPECT_FALSE(store.write_value(key, u"v", RegistryValue::of_dword(1)));
        bool key_ok = true;
        // In this form, key_ok reports whether the key path was valid; it starts true so a false
        // can only come from the store.
        EXPECT_EQ(store.read_value(key, u"v", true, key_ok), std::nullopt);
        EXPECT_FALSE(key_ok);
    }
    // A refused call must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(RegistryStoreTest, AwkwardStringsComeBackExactly)
{
    // Quotes and backslashes (one at the end), control characters, an embedded NUL, a non-BMP
    // character needing a surrogate pair, lone surrogates both ways round, a 300-unit string, and
    // blanks that must not be trimmed.
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"quote \" backslash \\ end\\",
        u"line\nbreak\r\ttab",
        std::u16string(u"nul\0inside", 10),
        u"\u00e9t\u00e9 \u20ac \U0001F600",
        std::u16string(u"lone ") + char16_t(0xDC00) + u" and " + char16_t(0xD800),
        std::u16string(300, u'x'),
        u"  blanks around  ",
    };
    {
        RegistryStore store(path_);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            // Names run va, vb, vc and so on, one letter per index.
            const std::u16string name = u"v" + std::u16string(1, char16_t(u'a' + i));
            ASSERT_TRUE(store.write_value(ostrel, name, RegistryValue::of_string(texts[i])));
        }
        // Value names must round-trip quotes and a newline too.
        ASSERT_TRUE(store.write_value(ostrel, u"odd \"name\"\n", RegistryValue::of_dword(7)));
    }
    RegistryStore again(path_);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::u16string name = u"v" + std::u16string(1, char16_t(u'a' + i));
        EXPECT_EQ(again.read_value(ostrel, name), RegistryValue::of_string(texts[i])) << i;
    }
    EXPECT_EQ(again.read_value(ostrel, u"odd \"name\"\n"), RegistryValue::of_dword(7));
}

TEST_F(RegistryStoreTest, AValueChangesTypeWhenWrittenWithTheOther)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"v", RegistryValue::of_string(u"12")));
    ASSERT_TRUE(store.write_value(ostrel, u"v", RegistryValue::of_dword(12)));
    // A fresh store reads the dword, so the type change reached the file.
    EXPECT_EQ(RegistryStore(path_).read_value(ostrel, u"v"), RegistryValue::of_dword(12));
}

TEST_F(RegistryStoreTest, DeletingValuesAndKeys)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel + u"\\GPS", u"port", RegistryValue::of_string(u"COM1:")));
    ASSERT_TRUE(store.write_value(ostrel + u"\\GPS", u"baudrate", RegistryValue::of_dword(9600)));
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    // Deleting matches names regardless of case; deleting the same value again returns false
    // because nothing is left.
    EXPECT_TRUE(store.delete_value(ostrel + u"\\gps", u"PORT"));
    EXPECT_FALSE(store.delete_value(ostrel + u"\\GPS", u"port"));
    EXPECT_EQ(store.read_value(ostrel + u"\\GPS", u"baudrate"), RegistryValue::of_dword(9600));
    // Deleting Software takes its whole subtree, Ostrel and GPS included, while the root
    // HKEY_CURRENT_USER remains. A second delete finds nothing and returns false.
    EXPECT_TRUE(store.delete_key(u"HKEY_CURRENT_USER\\SOFTWARE"));
    EXPECT_FALSE(store.delete_key(u"HKEY_CURRENT_USER\\Software"));
    RegistryStore again(path_);
    EXPECT_FALSE(again.key_exists(ostrel));
    EXPECT_FALSE(again.key_exists(ostrel + u"\\GPS"));
    EXPECT_TRUE(again.key_exists(u"HKEY_CURRENT_USER"));
}

// Reads the value under "Ostrel" until it is `wanted`, for ten seconds at most: the report of an
// outside change arrives a moment after the change.
std::optional<RegistryValue> read_once_changed(RegistryStore& store, const std::u16string& name,
                                               const std::optional<RegistryValue>& wanted)
{
    // Returns the last value read even on timeout, so the caller's EXPECT shows what was actually
    // seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<RegistryValue> value = store.read_value(ostrel, name);
    while (value != wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        value = store.read_value(ostrel, name);
    }
    return value;
}

TEST_F(RegistryStoreTest, AnOutsideEditOfTheFileIsSeenOnceReported)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(0)));
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(0));

    // An editor that rewrites the file in place.
    write_file("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n"
               "\"Flicker\"=dword:00000001\n");
    // dword:1 has fewer than eight digits and is still read as 1; Flicker arrives in the same
    // reread.
    EXPECT_EQ(read_once_changed(store, u"Log", RegistryValue::of_dword(1)),
              RegistryValue::of_dword(1));
    EXPECT_EQ(store.read_value(ostrel, u"Flicker"), RegistryValue::of_dword(1));

    // One that writes a new file and renames it over the old one.
    const std::string replacement = path_ + ".edit";
    std::ofstream(replacement) << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000005\n";
    std::filesystem::rename(replacement, path_);
    EXPECT_EQ(read_once_changed(store, u"Log", RegistryValue::of_dword(5)),
              RegistryValue::of_dword(5));
    // The replacement lacks Flicker, so it is gone: the file is read whole, not merged with what
    // the store held.
    EXPECT_EQ(store.read_value(ostrel, u"Flicker"), std::nullopt);

    // A change is made on the file as it is now, not on what this store read before, even
    // when no report of the edit has arrived yet.
    std::ofstream(replacement) << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000006\n";
    std::filesystem::rename(replacement, path_);
    // No report of the rename may have arrived yet, yet the save must build on Log=6 from disk.
    // Both a fresh store and this one then read 6.
    ASSERT_TRUE(store.write_value(ostrel, u"Other", RegistryValue::of_dword(9)));
    EXPECT_EQ(RegistryStore(path_).read_value(ostrel, u"Log"), RegistryValue::of_dword(6));
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(6));
    std::filesystem::remove(path_);
    // Removing the file makes its values disappear from the store, too.
    EXPECT_EQ(read_once_changed(store, u"Log", std::nullopt), std::nullopt);
}

TEST_F(RegistryStoreTest, TheWatchComesBackWhenTheFolderIsRemovedAndMadeAgain)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // Removing the folder takes the file and whatever the store watched with it.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(read_once_changed(store, u"Log", std::nullopt), std::nullopt);
    // The store must see the file once the folder and file exist again.
    write_file("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000002\n");
    EXPECT_EQ(read_once_changed(store, u"Log", RegistryValue::of_dword(2)),
              RegistryValue::of_dword(2));
    // Watched again: a later edit in place is reported too.
    write_file("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000003\n");
    EXPECT_EQ(read_once_changed(store, u"Log", RegistryValue::of_dword(3)),
              RegistryValue::of_dword(3));
}

TEST_F(RegistryStoreTest, AGarbledFileKeepsEveryLineThatParses)
{
    // Kept: the key header despite surrounding blanks and CRLF, Log, spaced (spaces around = are
    // accepted, 0x10 = 16), port and baudrate. Dropped: a value before any key, bad hex, nine
    // digits, an unterminated quote or string, an unknown escape, trailing junk, a name with
    // invalid UTF-8, everything under a key with an empty component, and the torn last line.
    // Comment lines are skipped.
    static const char garbled[] = "\"before\"=dword:00000001\n" // no key yet
                                  "; a comment\n"
                                  "# another\n"
                                  "   [HKEY_CURRENT_USER\\Software\\Ostrel]   \r\n"
                                  "\"Log\"=dword:00000001\r\n"
                                  "\"bad hex\"=dword:0000zz01\n"
                                  "\"too long\"=dword:123456789\n"
                                  "\"no end=\"x\n"
                                  "\"unterminated\"=\"COM\n"
                                  "\"bad escape\"=\"a\\qb\"\n"
                                  "\"trailing\"=\"a\" junk\n"
                                  "garbage line without quotes\n"
                                  "\xff\xfe\x00\x01 binary\n"
                                  "\"bad utf8 \xc3\x28\"=dword:00000002\n"
                                  "\"spaced\" = dword:00000010\n"
                                  "[HKEY_CURRENT_USER\\\\Broken]\n"
                                  "\"lost\"=dword:00000001\n"
                                  "[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n"
                                  "\"port\"=\"COM1:\"\n"
                                  "\"baudrate\"=dword:00002580\n"
                                  "\"port2\"=\"CO"; // torn: the file ends mid-line
    // Subtracting one drops only the final terminator, keeping the \x00 byte of the binary line,
    // which building from a bare C string would cut at.
    write_file(std::string(garbled, sizeof garbled - 1));
    RegistryStore store(path_);
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(1));
    EXPECT_EQ(store.read_value(ostrel, u"spaced"), RegistryValue::of_dword(16));
    EXPECT_EQ(store.read_value(ostrel + u"\\GPS", u"port"), RegistryValue::of_string(u"COM1:"));
    EXPECT_EQ(store.read_value(ostrel + u"\\GPS", u"baudrate"), RegistryValue::of_dword(0x2580));
    EXPECT_EQ(store.read_value(ostrel + u"\\GPS", u"port2"), std::nullopt);
    for (const char16_t* name :
         {u"before", u"bad hex", u"too long", u"unterminated", u"bad escape", u"trailing", u"lost"})
        EXPECT_EQ(store.read_value(ostrel, name), std::nullopt) << std::string(name, name + 3);
    EXPECT_FALSE(store.key_exists(u"HKEY_CURRENT_USER\\Broken"));

    // A save keeps everything that parsed.
    ASSERT_TRUE(store.write_value(ostrel, u"New", RegistryValue::of_dword(3)));
    RegistryStore again(path_);
    EXPECT_EQ(again.read_value(ostrel, u"Log"), RegistryValue::of_dword(1));
    EXPECT_EQ(again.read_value(ostrel + u"\\GPS", u"port"), RegistryValue::of_string(u"COM1:"));
    EXPECT_EQ(again.read_value(ostrel, u"New"), RegistryValue::of_dword(3));
}

// The program writes a few KiB: a larger file is not read, whether its size is in many lines or
// in one; every value keeps its default, and the first change keeps the file aside.
TEST_F(RegistryStoreTest, AFileLargerThanTheBoundIsRefusedAndKeptAsideAtTheFirstChange)
{
    const std::string values = "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:00000001\n";
    // Builds text of exactly size bytes that starts with the values. As one line, it adds ';',
    // rest - 2 x's and a newline. Otherwise, it appends 8-byte comment lines while they fit and
    // pads the last 0 to 7 bytes with blank lines.
    const auto padded = [&](std::size_t size, bool one_line) {
        const std::size_t rest = size - values.size();
        if (one_line)
            return values + ";" + std::string(rest - 2, 'x') + "\n";
        std::string text = values;
        while (text.size() + 8 <= size)
            text += ";xxxxxx\n";
        return text + std::string(size - text.size(), '\n');
    };
    const std::size_t bound = std::size_t(RegistryStore::file_bound);
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"lines up to the bound", padded(bound, false), true},
        {"one line up to the bound", padded(bound, true), true},
        {"lines a byte over", padded(bound + 1, false), false},
        {"one line a byte over", padded(bound + 1, true), false},
    };
    for (const auto& c : cases) {
        // Clears the previous case's .refused file so the existence check below reflects this case
        // alone.
        std::filesystem::remove(path_ + ".refused");
        write_file(c.text);
        RegistryStore store(path_);
        EXPECT_EQ(store.read_value(ostrel, u"Log").has_value(), c.read) << c.what;
        // Saving still succeeds on a refused file and writes a fresh one.
        ASSERT_TRUE(store.write_value(ostrel, u"New", RegistryValue::of_dword(3))) << c.what;
        RegistryStore again(path_);
        EXPECT_EQ(again.read_value(ostrel, u"New"), RegistryValue::of_dword(3)) << c.what;
        // Values of a refused file are not carried into the new save.
        EXPECT_EQ(again.read_value(ostrel, u"Log").has_value(), c.read) << c.what;
        EXPECT_EQ(std::filesystem::exists(path_ + ".refused"), !c.read) << c.what;
        if (!c.read) {
            // The kept-aside file holds the original bytes unchanged.
            EXPECT_EQ(scratch_.read("config/marvento/registry.refused"), c.text) << c.what;
        }
    }
}

TEST_F(RegistryStoreTest, ALeftOverTemporaryFileIsIgnoredAndReplaced)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    // A torn temporary, as a save cut short might leave, must not be loaded in place of the real
    // file.
    std::ofstream(path_ + ".tmp") << "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:0000";
    RegistryStore again(path_);
    EXPECT_EQ(again.read_value(ostrel, u"Log"), RegistryValue::of_dword(1));
    // The next save replaces the temporary and leaves none behind.
    ASSERT_TRUE(again.write_value(ostrel, u"Log", RegistryValue::of_dword(2)));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
    EXPECT_EQ(RegistryStore(path_).read_value(ostrel, u"Log"), RegistryValue::of_dword(2));
}

TEST_F(RegistryStoreTest, AStoreThatCannotSaveReportsFailureAndKeepsTheFile)
{
    RegistryStore store(path_);
    ASSERT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(1)));
    // A folder in place of the temporary file makes every save fail.
    std::filesystem::create_directory(path_ + ".tmp");
    EXPECT_FALSE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(2)));
    // The store still reads 1, not the 2 whose save failed.
    EXPECT_EQ(store.read_value(ostrel, u"Log"), RegistryValue::of_dword(1));
    std::filesystem::remove(path_ + ".tmp");
    // Once the blocking folder is gone, saves work again on the same store.
    EXPECT_TRUE(store.write_value(ostrel, u"Log", RegistryValue::of_dword(2)));
    EXPECT_EQ(RegistryStore(path_).read_value(ostrel, u"Log"), RegistryValue::of_dword(2));
}

TEST_F(RegistryStoreTest, TheSharedStoreFollowsTheEnvironment)
{
    // MARVENTO_REGISTRY is unset, so the default path is XDG_CONFIG_HOME plus /marvento/registry.
    test_support::ScopedEnvironment registry("MARVENTO_REGISTRY", nullptr);
    test_support::ScopedEnvironment config("XDG_CONFIG_HOME", folder_ + "/config");
    EXPECT_EQ(RegistryStore::default_path(), path_);
    // A relative XDG_CONFIG_HOME is not used to form the path.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_NE(RegistryStore::default_path(), "relative/ignored/marvento/registry");
    // When set, MARVENTO_REGISTRY is the file path itself and wins over XDG_CONFIG_HOME.
    setenv("MARVENTO_REGISTRY", (folder_ + "/chosen").c_str(), 1);
    EXPECT_EQ(RegistryStore::default_path(), folder_ + "/chosen");
    EXPECT_EQ(RegistryStore::shared().path(), folder_ + "/chosen");
    // shared() hands back the same object on every call, and here it uses the chosen path.
    EXPECT_EQ(&RegistryStore::shared(), &RegistryStore::shared());
}

} // namespace
