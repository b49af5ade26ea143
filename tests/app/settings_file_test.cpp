// The settings file: what is read over the defaults, what is refused, and what is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings/settings_file.h"
#include "platform/text/utf8.h"
#include "support/marks_sandbox.h"

namespace {

using marks_test::Sandbox;

class SettingsFile : public ::testing::Test {
protected:
    // read writes its text here and then reads through settings_file_path, so the tests rely on
    // both naming the same file inside the sandbox.
    std::filesystem::path file() const { return sandbox.app() / "Settings.xml"; }
    // Starts from a default Settings, so whatever the file leaves unset or refuses stays at its
    // default. The settings are returned even when read_settings_file reports the file unusable.
    Settings read(const std::string& xml, bool& usable) const
    {
        Sandbox::write(file(), xml);
        Settings settings;
        usable = read_settings_file(settings_file_path, settings);
        return settings;
    }

    Sandbox sandbox;
};

// Builds the smallest usable document; e.g. settings_xml("unit_system=\"1\"", "") gives
// "<Marvento><Settings unit_system=\"1\"/><View /></Marvento>".
std::string settings_xml(const std::string& settings, const std::string& view)
{
    return "<Marvento><Settings " + settings + "/><View " + view + "/></Marvento>";
}

// A missing file reads as unusable but leaves the defaults and creates nothing. The first write
// then emits tab-indented elements with their attributes in a fixed order.
TEST_F(SettingsFile, NoFileKeepsTheDefaultsAndTheFirstSaveWritesThem)
{
    Settings settings;
    EXPECT_FALSE(read_settings_file(settings_file_path, settings));
    EXPECT_EQ(settings.language, u"English");
    EXPECT_EQ(settings.unit_system, 0);
    EXPECT_FALSE(settings.view_icons);
    EXPECT_EQ(settings.view_mode, 0);
    EXPECT_FALSE(std::filesystem::exists(file()));

    ASSERT_TRUE(write_settings_file(settings_file_path, settings));
    EXPECT_EQ(Sandbox::read(file()),
              "<Marvento>\n\t<Settings language=\"English\" unit_system=\"0\" />\n"
              "\t<View view_icons=\"false\" view_mode=\"0\" />\n</Marvento>\n");
}

TEST_F(SettingsFile, ValuesReadBack)
{
    Settings written;
    // A non-ASCII name checks that the language survives the UTF-8 round trip through the file.
    written.language = u"Fran\u00e7ais";
    written.unit_system = 2;
    written.view_icons = true;
    written.view_mode = 1;
    ASSERT_TRUE(write_settings_file(settings_file_path, written));
    Settings read;
    ASSERT_TRUE(read_settings_file(settings_file_path, read));
    EXPECT_EQ(read.language, written.language);
    EXPECT_EQ(read.unit_system, 2);
    EXPECT_TRUE(read.view_icons);
    EXPECT_EQ(read.view_mode, 1);
}

TEST_F(SettingsFile, EachAttributeKeepsItsDefaultWhenMissingOrUnparsable)
{
    // An empty language or a non-number keeps the default. view_icons takes "1" or "true" in any
    // case, but not "yes" nor "true " with a trailing space. The numbers take a sign and a leading
    // space and stop at trailing text, so " 1trailing" gives 1.
    const struct {
        std::string settings, view;
        const char16_t* language;
        int unit_system;
        bool view_icons;
        int view_mode;
    } cases[] = {
        {"language=\"\" unit_system=\"metric\"", "view_icons=\"yes\" view_mode=\"x\"", u"English",
         0, false, 0},
        {"language=\"Deutsch\" unit_system=\"7\"", "view_icons=\"1\" view_mode=\"1\"", u"Deutsch",
         7, true, 1},
        {"unit_system=\"-3\"", "view_icons=\"TRUE\"", u"English", -3, true, 0},
        {"language=\"Dansk\"", "view_icons=\"True\" view_mode=\" 1trailing\"", u"Dansk", 0, true,
         1},
        {"", "view_icons=\"true \"", u"English", 0, false, 0},
        {"", "view_icons=\"FALSE\"", u"English", 0, false, 0},
    };
    for (const auto& c : cases) {
        bool usable = false;
        const Settings settings = read(settings_xml(c.settings, c.view), usable);
        // A bad attribute never makes the whole file unusable; only that attribute falls back.
        EXPECT_TRUE(usable) << c.settings;
        EXPECT_EQ(settings.language, c.language) << c.settings;
        EXPECT_EQ(settings.unit_system, c.unit_system) << c.settings;
        EXPECT_EQ(settings.view_icons, c.view_icons) << c.view;
        EXPECT_EQ(settings.view_mode, c.view_mode) << c.view;
    }
}

TEST_F(SettingsFile, ElementsAreFoundByName)
{
    bool usable = false;
    // Elements are matched by name under the root, whatever their order and whatever comments or
    // text lie between them; an empty root is still usable.
    Settings settings = read("<Marvento><!-- c --><View view_mode=\"1\"/>text"
                             "<Settings unit_system=\"1\"/></Marvento>",
                             usable);
    EXPECT_TRUE(usable);
    EXPECT_EQ(settings.unit_system, 1);
    EXPECT_EQ(settings.view_mode, 1);
    settings = read("<Marvento/>", usable);
    EXPECT_TRUE(usable);
    EXPECT_EQ(settings.language, u"English");
}

TEST_F(SettingsFile, AFileThatIsNotSettingsChangesNothingAndStaysUntilTheNextSave)
{
    // Not XML, unclosed elements, a wrong root element and an empty file are each refused.
    const std::string files[] = {
        "this is not XML", "<Marvento><Settings language=\"Deutsch\">",
        "<Other><Settings language=\"Deutsch\" unit_system=\"2\"/></Other>", ""};
    for (const std::string& text : files) {
        // The log length before the read, so the search below finds only what this read logged.
        const std::size_t logged = sandbox.log_text().size();
        bool usable = true;
        const Settings settings = read(text, usable);
        EXPECT_FALSE(usable) << text;
        EXPECT_EQ(settings.language, u"English") << text;
        EXPECT_EQ(settings.unit_system, 0) << text;
        // A refused file is left as it was on disk until the next save.
        EXPECT_EQ(Sandbox::read(file()), text);
        // Each refusal names the file in the log, for whoever wonders why nothing changed.
        EXPECT_NE(sandbox.log_text().find(file().string(), logged), std::string::npos) << text;
    }
}

// What the program writes is a few hundred bytes: a file past the bound is not read at all, so
// neither its size nor its nesting costs the device memory, and the defaults stay.
TEST_F(SettingsFile, AFileLargerThanTheBoundKeepsTheDefaults)
{
    const std::string values = settings_xml("language=\"Deutsch\" unit_system=\"2\"", "");
    // Gives a text of exactly size bytes: the values, then a comment padded with spaces. The seven
    // bytes of "<!---->" are the comment's markers; e.g. with 80 bytes of values and a size of
    // 1000, the comment holds 913 spaces.
    const auto padded = [&](std::size_t size) {
        const std::string comment = "<!---->";
        return values + "<!--" + std::string(size - values.size() - comment.size(), ' ') + "-->";
    };
    std::string nested;
    // Grows until longer than the bound, so this case is refused for its size even though its
    // unclosed nesting is what it exercises.
    while (nested.size() <= std::size_t(settings_file_bound))
        nested += "<a>";
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"at the bound", padded(settings_file_bound), true},
        {"a byte over it", padded(settings_file_bound + 1), false},
        {"deeply nested", "<Marvento>" + nested, false},
    };
    for (const auto& c : cases) {
        const std::size_t logged = sandbox.log_text().size();
        bool usable = false;
        const Settings settings = read(c.text, usable);
        EXPECT_EQ(usable, c.read) << c.what;
        EXPECT_EQ(settings.language, c.read ? u"Deutsch" : u"English") << c.what;
        EXPECT_EQ(settings.unit_system, c.read ? 2 : 0) << c.what;
        if (!c.read) {
            EXPECT_NE(sandbox.log_text().find(file().string(), logged), std::string::npos)
                << c.what;
        }
    }
}

// A refused file at the start, then the exit's save of the values kept: the user's file is kept
// aside before the save, once however often the program starts with it, and a second refused
// file is kept beside the first.
TEST_F(SettingsFile, ARefusedFileIsKeptAsideOnceBeforeTheDefaultsAreSaved)
{
    const std::string values = settings_xml("language=\"Deutsch\" unit_system=\"2\"", "");
    const std::string over_bound =
        values + "<!--" + std::string(std::size_t(settings_file_bound), ' ') + "-->";
    // Half the document, so its elements are left unclosed and it is refused for its form, not its
    // size.
    const std::string cut = values.substr(0, values.size() / 2);
    // One run of the program: the file is refused at the start, and the defaults kept are saved at
    // the exit.
    const auto start_and_exit = [&](const std::string& text) {
        Sandbox::write(file(), text);
        Settings settings;
        EXPECT_FALSE(read_settings_file(settings_file_path, settings));
        EXPECT_TRUE(write_settings_file(settings_file_path, settings));
    };
    const std::filesystem::path first = sandbox.app() / "Settings.xml.refused";
    const std::filesystem::path second = sandbox.app() / "Settings.xml.refused_1";

    // The refused file is copied aside whole before the defaults replace it in Settings.xml.
    start_and_exit(over_bound);
    EXPECT_TRUE(Sandbox::read(first) == over_bound);
    EXPECT_NE(Sandbox::read(file()).find("language=\"English\""), std::string::npos);
    // Starting again with the same refused text makes no second copy.
    start_and_exit(over_bound);
    EXPECT_FALSE(std::filesystem::exists(second));
    // A different refused text goes beside the first, which stays as it was, and the log names the
    // new path.
    start_and_exit(cut);
    EXPECT_TRUE(Sandbox::read(first) == over_bound);
    EXPECT_EQ(Sandbox::read(second), cut);
    EXPECT_NE(sandbox.log_text().find(second.string()), std::string::npos);
}

TEST_F(SettingsFile, ALanguageThatIsNotAPlainNameIsRefused)
{
    // Refused: paths and their separators, a drive colon, a leading dot or space, control
    // characters given as character references, a double dot, and a name of 65 characters.
    const char* refused[] = {"../../etc/passwd",
                             "..",
                             ".hidden",
                             "a/b",
                             "a\\\\b",
                             "C:x",
                             " lead",
                             "a&#9;b",
                             "a..b",
                             "&#1;x",
                             "12345678901234567890123456789012345678901234567890123456789012345"};
    for (const char* name : refused) {
        bool usable = false;
        const Settings settings =
            read(settings_xml(std::string("language=\"") + name + "\"", ""), usable);
        EXPECT_EQ(settings.language, u"English") << name;
    }
    // The log records the refused name as it was written.
    EXPECT_NE(sandbox.log_text().find("../../etc/passwd"), std::string::npos);

    // Accepted: letters of any script with spaces, parentheses, brackets, hyphen, underscore, a
    // single dot, an apostrophe and a comma.
    const char16_t* accepted[] = {u"English",
                                  u"Fran\u00e7ais",
                                  u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
                                  u"Portugu\u00eas (Brasil)",
                                  u"en-GB_2.1",
                                  u"Chinese Simplified",
                                  u"O'zbek",
                                  u"Deutsch [CH]",
                                  u"Espa\u00f1ol, M\u00e9xico"};
    for (const char16_t* name : accepted) {
        EXPECT_TRUE(is_safe_language_name(name)) << platform::utf16_to_utf8(name);
    }
    EXPECT_FALSE(is_safe_language_name(u""));
    // Refused as well: an empty name, an embedded NUL and a character outside the Basic
    // Multilingual Plane.
    EXPECT_FALSE(is_safe_language_name(std::u16string(u"a\0b", 3)));
    EXPECT_FALSE(is_safe_language_name(u"\U0001F600"));
    // An accepted name becomes a .lng file name in the application folder.
    EXPECT_EQ(language_file_path(u"Deutsch"), u"%app_path%/Deutsch.lng");
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    // A directory in the file's place makes the write fail. The directory and its contents
    // survive, and the failure names the file in the log.
    std::filesystem::create_directories(file() / "inside");
    EXPECT_FALSE(write_settings_file(settings_file_path, Settings()));
    EXPECT_TRUE(std::filesystem::is_directory(file() / "inside"));
    EXPECT_NE(sandbox.log_text().find(file().string()), std::string::npos);
}

} // namespace
