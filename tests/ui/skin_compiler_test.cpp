// The skin compiler, run as the build runs it, on small sources.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/skin_test_support.h"
#include "ui/skin/skin_file.h"

namespace {

const std::string header = "skin \"Marvento_1.0\"\nresolution 240 320\n";

TEST(SkinCompilerTest, CompilesASourceTheReaderAccepts)
{
    SkinTestFolder folder;
    const auto bytes = folder.compile(
        header + "devices \"PS\"\nresolution 480 640\nform Main\n  point Size 240 294\n"
                 "  auto btn Auto.Button\n  control btn\n    string Text \"\\u00e9 \\\"q\\\"\"\n");
    // An empty result means the compile failed; compiler.err, streamed with the failure, tells
    // why.
    ASSERT_FALSE(bytes.empty()) << folder.read("compiler.err");
    const vestro::SkinFile file(bytes);
    ASSERT_TRUE(file.is_accepted());
    EXPECT_EQ(file.skin_name(), u"Marvento_1.0");
    EXPECT_EQ(file.devices(), u"PS");
    EXPECT_EQ(file.resolution(1).width, 480);
    const auto form = file.find_section(file.forms_root(), u"Main");
    // Controls are found under their own form's controls root.
    const auto control = file.find_section(file.controls_root(form), u"btn");
    EXPECT_EQ(file.find_string(control, u"Text"), u"\u00e9 \"q\"");
}

TEST(SkinCompilerTest, CompilesTheTestSkin)
{
    // Reads the test skin the build compiled; a missing file leaves the vector empty, which the
    // reader refuses.
    const std::string path = std::string(MARVENTO_BINARY_DIR) + "/tests/data/skins/test/test.skin";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const vestro::SkinFile file(bytes);
    ASSERT_TRUE(file.is_accepted());
    EXPECT_EQ(file.picture_names(), (std::vector<std::u16string>{u"frame", u"button"}));
    // Counts the sections of the forms tree, walked in preorder.
    EXPECT_EQ(file.sections_in_preorder(file.forms_root()).size(), 3u);
}

TEST(SkinCompilerTest, StylesAreCopiedAndTheSectionsOwnLinesWin)
{
    SkinTestFolder folder;
    // Style big pulls in text, so it carries Size 24 and Face A. Control c keeps its own Size 8
    // though big comes later. Control d takes Size 12 from text, then 24 from the later big, and
    // keeps its own Face B.
    const auto bytes = folder.compile(header + "style text\n  int Size 12\n  string Face \"A\"\n"
                                               "style big\n  use text\n  int Size 24\n"
                                               "form F\n  control c\n    int Size 8\n    use big\n"
                                               "  control d\n    use text\n    use big\n"
                                               "    string Face \"B\"\n");
    ASSERT_FALSE(bytes.empty()) << folder.read("compiler.err");
    const vestro::SkinFile file(bytes);
    const auto form = file.find_section(file.forms_root(), u"F");
    const auto c = file.find_section(file.controls_root(form), u"c");
    const auto d = file.find_section(file.controls_root(form), u"d");
    EXPECT_EQ(file.find_integer(c, u"Size"), 8) << "a line of the section beats a later style";
    EXPECT_EQ(file.find_string(c, u"Face"), u"A");
    EXPECT_EQ(file.find_integer(d, u"Size"), 24) << "the later style wins over the earlier";
    EXPECT_EQ(file.find_string(d, u"Face"), u"B");
    EXPECT_EQ(file.sections_in_preorder(file.forms_root()).size(), 1u)
        << "a style is not written as a section";
}

// A source that must be refused, a label for the trace, and text that compiler.err must contain.
struct FaultCase {
    const char* what;
    std::string source;
    std::string message; // expected in the output, with its line
};

TEST(SkinCompilerTest, RefusesFaultySources)
{
    const FaultCase cases[] = {
        {"unknown type", header + "kind K\n  integer X 1\n",
         ":4: error: unknown property type 'integer'"},
        {"duplicate property", header + "kind K\n  int X 1\n  int X 2\n",
         ":5: error: duplicate int property 'X'"},
        {"duplicate form", header + "form F\nform F\n", ":4: error: duplicate form name 'F'"},
        {"duplicate kind", header + "kind F\nkind F\n", ":4: error: duplicate kind name 'F'"},
        {"duplicate control", header + "form F\ncontrol c\ncontrol c\n",
         ":5: error: duplicate control name 'c'"},
        {"32-character name", "skin \"" + std::string(32, 'n') + "\"\nresolution 1 1\n",
         ":1: error: the skin name has 32 characters"},
        {"devices letters", header + "devices \"PQ\"\n",
         ":3: error: the device letters may only be"},
        {"no skin line", "resolution 1 1\n", "error: the source has no 'skin NAME' line"},
        {"point out of range", header + "kind K\n  point P 40000 0\n",
         ":4: error: the x coordinate '40000'"},
        {"picture corners", header + "kind K\n  picture P img 0 0 8 8 4 4 16 16\n",
         ":4: error: the picture's x coordinates"},
        {"property outside a section", header + "int X 1\n", ":3: error: a property belongs to"},
        {"auto without control", header + "form F\n  auto b Auto.Button\n",
         ":4: error: auto control 'b' has no 'control' section"},
        {"style not defined yet", header + "kind K\n  use later\nstyle later\n",
         ":4: error: no style 'later' was defined above"},
        {"duplicate style", header + "style S\nstyle S\n", ":4: error: duplicate style name 'S'"},
        {"duplicate line after a style",
         header + "style S\n  int X 1\nkind K\n  use S\n  int X 2\n  int X 3\n",
         ":8: error: duplicate int property 'X'"},
        {"unclosed quote", header + "kind K\n  string S \"abc\n",
         ":4: error: text without its closing quote"},
        {"too many resolutions",
         header +
             [] {
                 std::string lines;
                 for (int i = 0; i < 32; ++i)
                     lines += "resolution 10 10\n";
                 return lines;
             }(),
         ":34: error: a skin holds at most 32 resolutions"},
        {"names beyond 64 KiB",
         header + "kind K\n" +
             [] {
                 std::string lines;
                 // Seven hundred strings of over 40 characters make enough text that some would
                 // fall beyond the first 64 KiB of the output.
                 for (int i = 0; i < 700; ++i)
                     lines += "  string S" + std::to_string(i) + " \"" + std::string(40, 'x') +
                              std::to_string(i) + "\"\n";
                 return lines;
             }(),
         "outside the first 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so no out.skin from an earlier case can meet the check that a
        // refused source writes none.
        SkinTestFolder folder;
        // run_compiler returns the tool's exit status.
        EXPECT_NE(folder.run_compiler(c.source), 0);
        EXPECT_NE(folder.read("compiler.err").find(c.message), std::string::npos)
            << folder.read("compiler.err");
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.skin")));
    }
}

TEST(SkinCompilerTest, UsageAndMissingSource)
{
    SkinTestFolder folder;
    // Single-quoted for the shell, with stderr discarded. Both with no arguments and with a source
    // that does not exist, the tool must exit nonzero.
    const std::string tool = std::string("'") + MARVENTO_BINARY_DIR + "/tools/skin-compiler'";
    EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " '" + folder.file("none").string() + "' '" +
                           folder.file("out").string() + "' 2>/dev/null")
                              .c_str()),
              0);
}

} // namespace
