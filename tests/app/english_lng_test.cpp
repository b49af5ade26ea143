// The shipped English language file against the table of every key the program looks up
// (tests/data/lang/keys.txt): it must hold each key, hold nothing else, and read back as the
// program reads it.

#include <gtest/gtest.h>

#include <cctype>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fundo/string_translator.h"
#include "base/fundo/text.h"
#include "platform/text/utf8.h"
#include "tests/support/stage_folder.h"

namespace {

const std::filesystem::path stage = stage_folder();

std::string narrow(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The keys of the table file: one a line, blank lines and "#" comments left out.
std::set<std::u16string> key_table()
{
    std::ifstream in(std::filesystem::path(MARVENTO_TEST_DATA) / "lang/keys.txt");
    std::set<std::u16string> keys;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            keys.insert(platform::utf8_to_utf16(line));
    return keys;
}

fundo::StringTranslator load_english()
{
    fundo::StringTranslator english;
    EXPECT_TRUE(english.load(platform::utf8_to_utf16((stage / "English.lng").string())));
    return english;
}

TEST(EnglishLng, IsUtf16WithItsByteOrderMark)
{
    const std::string bytes = read_bytes(stage / "English.lng");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_EQ(bytes.size() % 2, 0u) << "an odd length is read as 8-bit text";
}

TEST(EnglishLng, HoldsEveryKeyOfTheTableAndNoOther)
{
    const std::set<std::u16string> keys = key_table();
    ASSERT_GT(keys.size(), 100u) << "the key table was not read";
    const fundo::StringTranslator english = load_english();
    std::vector<std::string> missing, unknown;
    for (const std::u16string& key : keys)
        if (!english.table().count(key))
            missing.push_back(narrow(key));
    for (const auto& [key, text] : english.table())
        if (!keys.count(key))
            unknown.push_back(narrow(key));
    EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
    EXPECT_TRUE(unknown.empty()) << "never looked up: " << testing::PrintToString(unknown);
}

// A text the program shows begins and ends with a visible character: "Key= Text" would give
// every text a leading blank, and a stray blank at the end shows in composed lines.
TEST(EnglishLng, TextsAreNotEmptyAndCarryNoOuterBlanks)
{
    const fundo::StringTranslator english = load_english();
    for (const auto& [key, text] : english.table()) {
        ASSERT_FALSE(text.empty()) << narrow(key);
        EXPECT_FALSE(std::iswspace(text.front())) << narrow(key) << " = [" << narrow(text) << "]";
        EXPECT_FALSE(std::iswspace(text.back())) << narrow(key) << " = [" << narrow(text) << "]";
    }
}

// The keys whose texts name files beside the program: the help documents and the two logos of
// the portal that "portal.txt" names.
TEST(EnglishLng, NamesFilesThatTheStageFolderHolds)
{
    const fundo::StringTranslator english = load_english();
    fundo::StringTranslator portal_file;
    ASSERT_TRUE(portal_file.load(platform::utf8_to_utf16((stage / "portal.txt").string())));
    const std::u16string portal = portal_file.translate(u"Portal", u"Ostrel");
    for (const char16_t* help : {u"Help_link", u"Help_link_smartphone"})
        EXPECT_TRUE(std::filesystem::is_regular_file(stage / narrow(english.translate(help, u""))))
            << narrow(help);
    for (const std::u16string suffix : {u"_LOGO_S", u"_LOGO_M"}) {
        const std::u16string picture = english.translate(portal + suffix, u"");
        ASSERT_FALSE(picture.empty()) << narrow(portal + suffix);
        EXPECT_TRUE(std::filesystem::is_regular_file(stage / "fun" / (narrow(picture) + ".png")))
            << narrow(picture);
    }
}

// Each help document speaks to its edition: the Smartphone has no stylus, so its document names
// keys and never a tap; both say that the main form's distance is the whole track's.
TEST(EnglishLng, EachHelpDocumentSpeaksToItsEdition)
{
    const fundo::StringTranslator english = load_english();
    const struct {
        const char16_t* key;
        bool taps;
    } cases[] = {{u"Help_link", true}, {u"Help_link_smartphone", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.key));
        std::string help = read_bytes(stage / narrow(english.translate(c.key, u"")));
        ASSERT_FALSE(help.empty());
        for (char& ch : help)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(help.find("tap") != std::string::npos, c.taps);
        EXPECT_NE(help.find("distance of the whole track"), std::string::npos);
    }
}

// Every name that a help document gives in <em> is a text that the forms show, as the language
// file gives it (a menu's "Statistics...", the view's "Altitude"), or the name of a key.
TEST(EnglishLng, EveryNameTheHelpGivesIsATextTheFormsShow)
{
    const fundo::StringTranslator english = load_english();
    std::set<std::u16string> shown;
    for (const auto& [key, text] : english.table())
        shown.insert(text);
    for (const char16_t* key : {u"Help_link", u"Help_link_smartphone"}) {
        SCOPED_TRACE(narrow(key));
        const std::string help = read_bytes(stage / narrow(english.translate(key, u"")));
        ASSERT_FALSE(help.empty());
        int names = 0;
        for (std::size_t at = help.find("<em>"); at != std::string::npos;
             at = help.find("<em>", at + 1)) {
            const std::size_t end = help.find("</em>", at);
            ASSERT_NE(end, std::string::npos);
            const std::string name = help.substr(at + 4, end - at - 4);
            ++names;
            if (name == "1" || name == "3" || name == "Back")
                continue;
            EXPECT_TRUE(shown.count(platform::utf8_to_utf16(name)) == 1)
                << "\"" << name << "\" is no text of the forms";
        }
        EXPECT_GT(names, 10);
    }
}

} // namespace
