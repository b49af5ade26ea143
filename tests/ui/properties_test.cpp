/*
 * Tests the skin property holder: it loads compiled skin files, either directly or from zip
 * archives, accepts them through check_version, picks a scale per resolution, and answers lookups
 * by form, control or kind. It also covers form choice by device and work area, language tables,
 * log output and reload listeners. PropertiesTest pins a Pocket PC device profile and fixed-metric
 * fonts, and writes compiled skins into a test folder. LookupTest loads one shared source. Lookups
 * need a successful check_version after load_skin; otherwise the death tests expect exit code 3
 * and a message matched by regex.
 */
#include "ui/skin/properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/os/log.h"
#include "base/os/registry.h"
#include "platform/device/device_profile.h"
#include "platform/files/special_folders.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/support/log_reader.h"
#include "tests/support/utf16le.h"
#include "tests/ui/support/picture_files.h"
#include "tests/ui/support/skin_test_support.h"
#include "tests/ui/support/stored_zip.h"
#include "ui/skin/properties_impl.h"

namespace {

using vestro::Point;
using vestro::Properties;
using vestro::Size;

// The work area is 26 rows shorter than the screen (320 - 294), which is the same gap
// LookupTest::load leaves for any screen.
const Size pocket_screen{240, 320};
const Size pocket_work{240, 294};

std::u16string u16(const std::string& text)
{
    // The Properties API takes UTF-16 names and paths, so test text written in UTF-8 is converted
    // here.
    return platform::utf8_to_utf16(text);
}

// A regular expression that matches the text literally (death tests match stderr by regex).
std::string literally(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Every regex metacharacter, the backslash included, gets a backslash first, so "{Main}"
        // becomes "\{Main\}".
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

using test_support::utf16le;

// The rendered pictures of the build's test skin, copied under another name beside a skin.
std::filesystem::path built_picture(const std::string& file)
{
    // MARVENTO_BINARY_DIR comes from the build, so the source pictures sit under the build tree
    // rather than the source tree.
    return std::filesystem::path(MARVENTO_BINARY_DIR) / "tests/data/skins/test" / file;
}

void set_edition(platform::Edition edition)
{
    // Starts from a default profile, so every field except the edition is reset on each call;
    // TearDown restores the real profile.
    platform::DeviceProfile profile;
    profile.edition = edition;
    platform::set_device_profile(profile);
}

// The start of a fatal message about the skin file name in the test folder. The death tests run
// in a fresh process, whose test folder has another name.
std::string about_skin(const std::string& caption, const std::string& file)
{
    return literally(caption + ": Skin file {") + "[^}]*/" + literally(file + "}");
}

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fatal reporter's process must not inherit the registry watcher's thread.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        set_edition(platform::Edition::pocket_pc);
        platform::use_fixed_metric_fonts(true); // whatever fonts are installed
    }
    // Undoes both global settings made in SetUp so they do not leak into other test suites.
    void TearDown() override
    {
        platform::use_fixed_metric_fonts(false);
        platform::reset_device_profile();
    }

    // Compiles the source into name in the test folder; its path.
    std::u16string skin(const std::string& source, const std::string& name = "test.skin")
    {
        // Writes the cached compiled bytes under name and returns the full UTF-16 path that
        // load_skin expects.
        folder_.write(name, compiled(source));
        return path(name);
    }
    // The compiled source; each source is compiled once per process.
    std::vector<std::uint8_t> compiled(const std::string& source)
    {
        // Static, so the cache outlives each fixture and is shared by every test in the process,
        // and a source is compiled only once. A failed compile is cached too, as an empty vector,
        // so the compiler error is printed only the first time.
        static std::map<std::string, std::vector<std::uint8_t>> done;
        auto found = done.find(source);
        if (found == done.end()) {
            auto bytes = folder_.compile(source);
            EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
            found = done.emplace(source, std::move(bytes)).first;
        }
        // Returns a copy, so a caller may patch bytes (as
        // APictureIndexBeyondTheSkinsPicturesIsAbsent does) without changing the cache.
        return found->second;
    }
    std::u16string path(const std::string& name) const { return u16(folder_.file(name).string()); }
    void add_picture(const std::string& name) const
    {
        // copy_file with default options fails when the target exists, so any test that loads
        // twice removes img.png before the next load.
        std::filesystem::copy_file(built_picture("frame.png"), folder_.file(name + ".png"));
    }
    void write_language(const std::string& name, const std::u16string& text) const
    {
        // FF FE is the UTF-16 little-endian byte order mark, followed by the text in that
        // encoding.
        folder_.write(name, "\xFF\xFE" + utf16le(text));
    }

    SkinTestFolder folder_;
    Properties properties_;
};

// --- Skin acceptance and check_version -------------------------------------------------------

std::vector<std::uint8_t> header_with_resolutions(const std::vector<Size>& entries,
                                                  const std::u16string& name = u"Marvento_1.0",
                                                  const std::u16string& devices = u"PS")
{
    // Each entry becomes two u32 values, width then height, at resolutions_offset + i *
    // resolution_size; slots past the given entries keep what skin_header wrote.
    auto bytes = skin_header(name, devices);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at =
            vestro::skin_format::resolutions_offset + i * vestro::skin_format::resolution_size;
        put_u32(bytes, at, static_cast<std::uint32_t>(entries[i].x));
        put_u32(bytes, at + 4, static_cast<std::uint32_t>(entries[i].y));
    }
    return bytes;
}

TEST_F(PropertiesTest, DamagedHeadersLoadAsInvalidSkins)
{
    const auto good = header_with_resolutions({{240, 320}});
    auto short_file = good;
    // resize cuts the good header down to exactly 539 bytes (or pads it to that length).
    short_file.resize(539);
    auto bad_magic = good;
    // Flipping the lowest bit of byte 6 is enough to make the magic fail.
    bad_magic[6] ^= 1;
    auto unterminated_name = good;
    // Sets the first byte of each of the 32 two-byte units from byte 8 to 'A', so none of them is
    // zero and the name never ends.
    for (std::size_t i = 0; i < 64; i += 2)
        unterminated_name[8 + i] = 'A';
    auto text_after_terminator = good;
    // Offset 476 + 40 = 516 is unit 20 of the devices text, well after the terminator that follows
    // "PS"; any nonzero unit there is refused.
    text_after_terminator[476 + 2 * 20] = 'P';
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    } cases[] = {{"good", good, true},
                 {"539 bytes", short_file, false},
                 {"magic", bad_magic, false},
                 {"name without terminator", unterminated_name, false},
                 {"devices text after the terminator", text_after_terminator, false},
                 {"empty file", {}, false}};
    for (const auto& c : cases) {
        folder_.write("case.skin", c.bytes);
        properties_.load_skin(path("case.skin"), pocket_screen, pocket_work);
        // Both a named and an empty request must agree, because an empty name skips the name
        // comparison; only the header itself decides.
        EXPECT_EQ(properties_.check_version(u"Marvento_1.0", pocket_screen), c.accepted) << c.what;
        EXPECT_EQ(properties_.check_version(u"", pocket_screen), c.accepted) << c.what;
    }
}

TEST_F(PropertiesTest, AMissingFileIsAnInvalidSkinWithItsPath)
{
    properties_.load_skin(path("absent.skin"), pocket_screen, pocket_work);
    EXPECT_FALSE(properties_.check_version(u"", pocket_screen));
    // The path is recorded even when the file cannot be opened, so later fatal messages can name
    // it.
    EXPECT_EQ(properties_.get_skin_path(), path("absent.skin"));
}

TEST_F(PropertiesTest, ANewHolderHasAnInvalidSkinAndAnEmptyTable)
{
    EXPECT_FALSE(properties_.check_version(u"", pocket_screen));
    EXPECT_EQ(properties_.get_skin_path(), u"");
    // With no language loaded, translate returns its key unchanged.
    EXPECT_EQ(properties_.translate(u"Warning"), u"Warning");
}

TEST_F(PropertiesTest, LookupsOnAnInvalidSkinEndTheProgramNamingThePath)
{
    // 600 bytes of 'x' are long enough for a header but fail its checks, so the skin loads as
    // invalid.
    folder_.write("bad.skin", std::string(600, 'x'));
    properties_.load_skin(path("bad.skin"), pocket_screen, pocket_work);
    const std::string message = about_skin("report_no_skin", "bad.skin") +
                                literally(" was invalid, but no check_version performed");
    // Lookups on a skin that never passed check_version end the process with code 3, even when the
    // form and control names are empty.
    EXPECT_EXIT(properties_.get_int(u"Main", u"btn", u"Count", 0), ::testing::ExitedWithCode(3),
                message);
    EXPECT_EXIT(properties_.get_int(u"", u"", u"Count", 0), ::testing::ExitedWithCode(3), message);
    EXPECT_EXIT(properties_.get_form_int(u"Main", u"Count", 0), ::testing::ExitedWithCode(3),
                message);
}

TEST_F(PropertiesTest, TheVersionCheckAsksForNameEditionAndAFittingResolution)
{
    using platform::Edition;
    const struct {
        const char* what;
        std::vector<Size> entries;
        std::u16string devices;
        Edition edition;
        std::u16string asked_name;
        Size screen;
        bool fits;
        // Scale is decided by load_skin from the screen it is given, not by check_version.
        int scale; // after loading for the screen
    } cases[] = {
        {"exact at scale 1",
         {{240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"Marvento_1.0",
         {240, 320},
         true,
         1},
        {"doubled at scale 2",
         {{240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"Marvento_1.0",
         {480, 640},
         true,
         2},
        {"too small a screen",
         {{240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"Marvento_1.0",
         {200, 200},
         false,
         1},
        {"scale 1 before scale 2",
         {{240, 320}, {480, 640}},
         u"PS",
         Edition::pocket_pc,
         u"Marvento_1.0",
         {480, 640},
         true,
         1},
        {"least spare width wins",
         {{176, 220}, {240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"",
         {240, 400},
         true,
         1},
        {"other name",
         {{240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"Marvento_2.0",
         {240, 320},
         false,
         1},
        {"empty name not compared",
         {{240, 320}},
         u"PS",
         Edition::pocket_pc,
         u"",
         {240, 320},
         true,
         1},
        {"Pocket PC only on a Smartphone",
         {{240, 320}},
         u"P",
         Edition::smartphone,
         u"",
         {240, 320},
         false,
         1},
        {"Smartphone only on a Pocket PC",
         {{240, 320}},
         u"S",
         Edition::pocket_pc,
         u"",
         {240, 320},
         false,
         1},
        {"Smartphone letter", {{176, 220}}, u"S", Edition::smartphone, u"", {176, 220}, true, 1},
        {"no letters admit both", {{176, 220}}, u"", Edition::smartphone, u"", {176, 220}, true, 1},
        {"no entries", {}, u"PS", Edition::pocket_pc, u"", {240, 320}, false, 1},
        {"a 0 by 0 screen needs no entry", {}, u"PS", Edition::pocket_pc, u"", {0, 0}, true, 1},
    };
    // Each case sets the edition before loading, because the devices letters are compared against
    // the current profile.
    for (const auto& c : cases) {
        set_edition(c.edition);
        folder_.write("case.skin", header_with_resolutions(c.entries, u"Marvento_1.0", c.devices));
        properties_.load_skin(path("case.skin"), c.screen, pocket_work);
        EXPECT_EQ(properties_.check_version(c.asked_name, c.screen), c.fits) << c.what;
        // Worked cases: a 480x640 screen with the single 240x320 entry loads at scale 2. The same
        // screen with both 240x320 and 480x640 takes the exact entry at scale 1. A 200x200 screen
        // fits neither, and the scale stays at 1.
        EXPECT_EQ(properties_.get_scale(), c.scale) << c.what;
    }
}

// 31 units plus a terminator fit in the 32-unit name field that the damaged-header test fills.
TEST_F(PropertiesTest, ANameOf31CharactersIsAccepted)
{
    const std::u16string name(31, u'n');
    folder_.write("long.skin", header_with_resolutions({{240, 320}}, name));
    properties_.load_skin(path("long.skin"), pocket_screen, pocket_work);
    EXPECT_TRUE(properties_.check_version(name, pocket_screen));
}

TEST_F(PropertiesTest, CheckVersionLeavesTheScaleOfTheLoadedSkin)
{
    folder_.write("case.skin", header_with_resolutions({{240, 320}}));
    properties_.load_skin(path("case.skin"), pocket_screen, pocket_work);
    // The 480x640 screen would need scale 2, and check_version accepts it, but the scale chosen by
    // load_skin for 240x320 stays at 1.
    EXPECT_TRUE(properties_.check_version(u"", Size{480, 640}));
    EXPECT_EQ(properties_.get_scale(), 1);
}

// --- Lookups --------------------------------------------------------------------------------

const char* const lookup_skin = R"(skin "Marvento_1.0"
devices "PS"
resolution 240 320
form Main
  point Size 240 294
  int Number 7
  point Corner -5 7
  picture Background img 0 0 4 4 12 12 16 16 stretch
  auto btn Auto.Button
  auto other Auto.Frame
  control btn
    int Count 42
    int BorderMin 3
    point Position -5 7
    point SizeMin 10 20
    color Fill #10203040
    string Label "Hello"
    string Plain "Raw text"
    string Cursor "WAIT"
    string Unknown "wait"
    font Font "14 1 0 0 DejaVu Sans"
    picture Normal img 0 0 4 4 12 12 16 16 tile
  control other
    int Count 5
form Second
  point Size 200 200
  control btn
    int Count 99
kind Auto.Button
  int Count 3
  color Fill 1 2 3 4
)";

class LookupTest : public PropertiesTest {
protected:
    // Copies the picture, compiles the shared source, and loads it with a work area 26 rows
    // shorter than the screen. It asserts acceptance, so every lookup below runs on a valid skin.
    void load(Size screen)
    {
        add_picture("img");
        properties_.load_skin(skin(lookup_skin), screen, Size{screen.x, screen.y - 26});
        ASSERT_TRUE(properties_.check_version(u"Marvento_1.0", screen));
    }
};

TEST_F(LookupTest, FoundValuesAndDefaults)
{
    load(pocket_screen);
    // Control values come from their form's control section. An empty form name with a kind name
    // reads the kind section, and get_form_int reads only the form's own values.
    EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", -1), 42);
    EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Absent", -1), -1);
    EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"count", -1), -1); // names are case-sensitive
    EXPECT_EQ(properties_.get_int(u"Main", u"other", u"Count", -1), 5);
    EXPECT_EQ(properties_.get_int(u"Second", u"btn", u"Count", -1), 99);
    EXPECT_EQ(properties_.get_int(u"", u"Auto.Button", u"Count", -1), 3);
    EXPECT_EQ(properties_.get_form_int(u"Main", u"Number", -1), 7);
    // Count exists only inside controls, not directly in form Main, so the form-level lookup
    // returns the default.
    EXPECT_EQ(properties_.get_form_int(u"Main", u"Count", -1), -1);
    EXPECT_EQ(properties_.get_point(u"Main", u"btn", u"Size", Point{1, 2}),
              (Point{1, 2})); // an int, not a point
}

TEST_F(LookupTest, ColoursKeepTheirByteOrder)
{
    load(pocket_screen);
    const vestro::Color fill = properties_.get_color(u"Main", u"btn", u"Fill", vestro::Color{});
    // #10203040 is read in written order: red 0x10, green 0x20, blue 0x30, alpha 0x40.
    EXPECT_EQ(fill.red, 0x10);
    EXPECT_EQ(fill.green, 0x20);
    EXPECT_EQ(fill.blue, 0x30);
    EXPECT_EQ(fill.alpha, 0x40);
    const vestro::Color kind = properties_.get_color(u"", u"Auto.Button", u"Fill", vestro::Color{});
    EXPECT_TRUE(vestro::colors_equal(kind, vestro::Color{1, 2, 3, 4}));
    const vestro::Color fallback{9, 8, 7, 6};
    // Control other defines no Fill, so the fallback comes back unchanged.
    EXPECT_TRUE(vestro::colors_equal(properties_.get_color(u"Main", u"other", u"Fill", fallback),
                                     fallback));
}

TEST_F(LookupTest, EmptyFormAndControlNamesGiveEveryDefault)
{
    load(pocket_screen);
    // Empty form and control names do not end the program as missing sections do; every getter
    // just returns its default.
    EXPECT_EQ(properties_.get_int(u"", u"", u"Count", 17), 17);
    EXPECT_EQ(properties_.get_string(u"", u"", u"Label", u"Label"), u"Label");
    EXPECT_EQ(properties_.get_point(u"", u"", u"Position", Point{3, 4}), (Point{3, 4}));
    EXPECT_TRUE(properties_.get_font(u"", u"", u"Font", vestro::Font()).empty());
}

TEST_F(LookupTest, PointsAndScaledIntegersDoubleAtScale2AndDefaultsDoNot)
{
    const struct {
        Size screen;
        int scale;
    } cases[] = {{{240, 320}, 1}, {{480, 640}, 2}};
    // Runs at scale 1 and 2; for example, Position -5 7 becomes -10 14 at scale 2, while a default
    // of 3 4 stays 3 4.
    for (const auto& c : cases) {
        load(c.screen);
        ASSERT_EQ(properties_.get_scale(), c.scale);
        const int s = c.scale;
        EXPECT_EQ(properties_.get_point(u"Main", u"btn", u"Position", Point{}),
                  (Point{-5 * s, 7 * s}));
        EXPECT_EQ(properties_.get_form_point(u"Main", u"Corner", Point{}), (Point{-5 * s, 7 * s}));
        EXPECT_EQ(properties_.get_point(u"Main", u"btn", u"Absent", Point{3, 4}), (Point{3, 4}));
        EXPECT_EQ(properties_.get_form_point(u"Main", u"Absent", Point{3, 4}), (Point{3, 4}));
        EXPECT_EQ(properties_.get_scaled_int(u"Main", u"btn", u"Count", 0), 42 * s);
        EXPECT_EQ(properties_.get_scaled_int(u"Main", u"btn", u"Absent", 5), 5);
        // get_int never scales; only get_scaled_int and the point getters do.
        EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", 0), 42); // plain integers stay
        // Paired properties default to their first half, already scaled: not scaled again.
        const int border_min = properties_.get_scaled_int(u"Main", u"btn", u"BorderMin", 0);
        // At scale 2, BorderMin 3 gives 6; BorderMax is absent, so its default of 6 comes back as
        // 6, not 12.
        EXPECT_EQ(properties_.get_scaled_int(u"Main", u"btn", u"BorderMax", border_min), 3 * s);
        const Point size_min = properties_.get_point(u"Main", u"btn", u"SizeMin", Point{});
        EXPECT_EQ(properties_.get_point(u"Main", u"btn", u"SizeMax", size_min),
                  (Point{10 * s, 20 * s}));
        // Removed so that load's add_picture can copy it again on the next pass.
        std::filesystem::remove(folder_.file("img.png"));
    }
}

TEST_F(LookupTest, StringsAreTranslatedWhenFoundAndDefaultsAreNot)
{
    load(pocket_screen);
    write_language("French.lng", u"Hello Bonjour\r\nRescue Secours\r\n");
    // The table maps "Hello" to "Bonjour" and "Rescue" to "Secours".
    ASSERT_TRUE(properties_.load_language(path("French.lng")));
    EXPECT_EQ(properties_.get_string(u"Main", u"btn", u"Label", u""), u"Bonjour");
    // "Raw text" has no entry, so it is returned as written.
    EXPECT_EQ(properties_.get_string(u"Main", u"btn", u"Plain", u""), u"Raw text");
    // The table has an entry for "Rescue", but defaults are returned untranslated.
    EXPECT_EQ(properties_.get_string(u"Main", u"btn", u"Absent", u"Rescue"), u"Rescue");
}

TEST_F(LookupTest, PicturesShareTheSkinBitmapWithTheirRegionScaled)
{
    for (const int s : {1, 2}) {
        load(s == 1 ? Size{240, 320} : Size{480, 640});
        const vestro::Picture normal =
            properties_.get_picture(u"Main", u"btn", u"Normal", vestro::Picture());
        const vestro::Picture background =
            properties_.get_form_picture(u"Main", u"Background", vestro::Picture());
        ASSERT_NE(normal.get_bitmap(), nullptr);
        // Both pictures name img, so they hold the same bitmap object rather than separate loads.
        EXPECT_EQ(normal.get_bitmap(), background.get_bitmap());
        // Size and border are both multiplied by the scale: 16 and 8 at scale 1, 32 and 16 at
        // scale 2.
        EXPECT_EQ(normal.get_size(), (Size{16 * s, 16 * s}));
        EXPECT_EQ(normal.get_border_size(), (Size{8 * s, 8 * s}));
        // Normal is declared with tile and Background with stretch.
        EXPECT_FALSE(normal.stretch());
        EXPECT_TRUE(background.stretch());
        const vestro::Picture absent =
            properties_.get_picture(u"Main", u"other", u"Normal", vestro::Picture());
        // Control other has no Normal picture, so the default Picture with a null bitmap comes
        // back.
        EXPECT_EQ(absent.get_bitmap(), nullptr);
        std::filesystem::remove(folder_.file("img.png"));
    }
}

TEST_F(LookupTest, FontsComeFromTheirDescriptionAtTheSkinScale)
{
    for (const int s : {1, 2}) {
        load(s == 1 ? Size{240, 320} : Size{480, 640});
        vestro::FontDescription description = vestro::default_font_description(s);
        description.height = 14;
        description.bold = 1;
        description.face = u"DejaVu Sans";
        const vestro::Font expected = vestro::Font::from_description(description);
        const vestro::Font font = properties_.get_font(u"Main", u"btn", u"Font", vestro::Font());
        // Equal handles show that the skin's font and one built from the same description share
        // one platform font.
        EXPECT_EQ(font.platform_font(), expected.platform_font());
        platform::LogicalFont created;
        ASSERT_TRUE(
            platform::get_logical_font(platform::FontHandle(font.platform_font()), created));
        // The font's height is derived from point size and scale with integer division: at scale
        // 1, -(14 * 96) / 72 = -18; at scale 2, -(28 * 96) / 72 = -37.
        EXPECT_EQ(created.height, -(14 * s * 96) / 72);
        EXPECT_EQ(created.weight, platform::FW_BOLD);
        // Control other has no Font, so the empty default is returned.
        EXPECT_TRUE(properties_.get_font(u"Main", u"other", u"Font", vestro::Font()).empty());
        std::filesystem::remove(folder_.file("img.png"));
    }
}

TEST_F(LookupTest, CursorsByTheirNameElseTheDefault)
{
    load(pocket_screen);
    const vestro::Cursor arrow = platform::load_cursor(platform::IDC_ARROW);
    // "WAIT" names the platform wait cursor.
    EXPECT_EQ(properties_.get_cursor(u"Main", u"btn", u"Cursor", arrow),
              platform::load_cursor(platform::IDC_WAIT));
    // "wait" is not recognised because cursor names are case-sensitive, so the default arrow is
    // returned.
    EXPECT_EQ(properties_.get_cursor(u"Main", u"btn", u"Unknown", arrow), arrow);
    EXPECT_EQ(properties_.get_cursor(u"Main", u"btn", u"Absent", arrow), arrow);
}

TEST_F(LookupTest, AutoControlsInCreationOrder)
{
    load(pocket_screen);
    ASSERT_EQ(properties_.get_auto_control_count(u"Main"), 2);
    // Auto controls keep their source order: btn first, then other, each with its kind name.
    EXPECT_EQ(properties_.get_auto_control(u"Main", 0),
              std::make_pair(std::u16string(u"btn"), std::u16string(u"Auto.Button")));
    EXPECT_EQ(properties_.get_auto_control(u"Main", 1),
              std::make_pair(std::u16string(u"other"), std::u16string(u"Auto.Frame")));
    EXPECT_EQ(properties_.get_auto_control_count(u"Second"), 0);
    // Indexes past the end, or negative, return an empty pair instead of ending the program.
    for (const int beyond : {2, -1})
        EXPECT_EQ(properties_.get_auto_control(u"Main", beyond),
                  (std::pair<std::u16string, std::u16string>{}));
}

TEST_F(LookupTest, CachedSectionsNeverAnswerForAnotherFormOrKind)
{
    load(pocket_screen);
    // Alternates forms, controls and kinds twice, so whatever the previous call cached must not
    // answer the next one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", -1), 42);
        EXPECT_EQ(properties_.get_int(u"Second", u"btn", u"Count", -1), 99);
        EXPECT_EQ(properties_.get_int(u"", u"Auto.Button", u"Count", -1), 3);
        EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", -1), 42);
        EXPECT_EQ(properties_.get_int(u"Main", u"other", u"Count", -1), 5);
        EXPECT_EQ(properties_.get_int(u"", u"Auto.Button", u"Count", -1), 3);
        EXPECT_EQ(properties_.get_form_int(u"Main", u"Number", -1), 7);
        EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", -1), 42);
    }
}

TEST_F(LookupTest, MissingSectionsEndTheProgramWithTheirMessage)
{
    load(pocket_screen);
    // A missing control in an existing form, and a control asked of a missing form, both report
    // report_no_control.
    EXPECT_EXIT(properties_.get_int(u"Main", u"nothing", u"Count", 0), ::testing::ExitedWithCode(3),
                about_skin("report_no_control", "test.skin") +
                    literally(" form {Main} has no control {nothing}"));
    EXPECT_EXIT(properties_.get_int(u"Nowhere", u"btn", u"Count", 0), ::testing::ExitedWithCode(3),
                about_skin("report_no_control", "test.skin") +
                    literally(" form {Nowhere} has no control {btn}"));
    // A missing kind is reported through report_no_form.
    EXPECT_EXIT(properties_.get_int(u"", u"Auto.Grid", u"Count", 0), ::testing::ExitedWithCode(3),
                about_skin("report_no_form", "test.skin") + literally(" has no kind {Auto.Grid}"));
    // One "-" line per form section, in pre-order.
    EXPECT_EXIT(properties_.get_form_int(u"Nowhere", u"Number", 0), ::testing::ExitedWithCode(3),
                about_skin("report_no_form", "test.skin") +
                    literally(" has no form {Nowhere} for workarea_size=240 294. list of all "
                              "forms:\n-Second\n-Main\n"));
    // Counting auto controls of a missing form also ends the program.
    EXPECT_EXIT(properties_.get_auto_control_count(u"Nowhere"), ::testing::ExitedWithCode(3),
                "report_no_form");
}

TEST_F(LookupTest, APictureIndexBeyondTheSkinsPicturesIsAbsent)
{
    add_picture("img");
    auto bytes = compiled(lookup_skin);
    ASSERT_FALSE(bytes.empty());
    // Point the only picture entry of control btn at picture 200 (its index byte at +18).
    vestro::SkinFile file(bytes);
    // Walks the compiled file the way the loader does to find the byte offset of control btn's
    // section.
    const auto form = file.find_section(file.forms_root(), u"Main");
    const auto control = file.find_section(file.controls_root(form), u"btn");
    const std::uint32_t pictures =
        get_u32(bytes, control.offset + vestro::skin_format::section_ranges + 8 * 3);
    // 200 is far beyond the single picture the skin holds.
    bytes[pictures + 18] = 200;
    folder_.write("test.skin", bytes);
    properties_.load_skin(path("test.skin"), pocket_screen, pocket_work);
    ASSERT_TRUE(properties_.check_version(u"", pocket_screen));
    // Only the patched entry is lost; the skin stays valid and Background still gets its bitmap.
    EXPECT_EQ(properties_.get_picture(u"Main", u"btn", u"Normal", vestro::Picture()).get_bitmap(),
              nullptr);
    EXPECT_NE(properties_.get_form_picture(u"Main", u"Background", vestro::Picture()).get_bitmap(),
              nullptr);
}

TEST_F(PropertiesTest, APictureThatDoesNotLoadMakesTheSkinInvalid)
{
    properties_.load_skin(skin(lookup_skin), pocket_screen, pocket_work); // no img.png beside it
    // A picture that fails to load invalidates the whole skin rather than leaving one picture
    // empty.
    EXPECT_FALSE(properties_.check_version(u"", pocket_screen));
}

// --- Form choice ----------------------------------------------------------------------------

std::string form_skin(const std::vector<std::string>& forms)
{
    // The header has no devices line, so forms without their own Devices value are marked
    // good_for_device on either edition.
    std::string source = "skin \"Marvento_1.0\"\nresolution 240 320\n";
    for (const std::string& form : forms)
        source += form;
    return source;
}

std::string form(const std::string& name, int width, int height, const std::string& extra = "")
{
    // Id is the digit that ends the name, or 0 otherwise. For example, form("F2", 320, 240) gives
    // "form F2\n  point Size 320 240\n  int Id 2\n", and form("Other", 10, 10) gets Id 0.
    return "form " + name + "\n  point Size " + std::to_string(width) + " " +
           std::to_string(height) + "\n  int Id " +
           (std::isdigit(static_cast<unsigned char>(name.back())) ? name.substr(name.size() - 1)
                                                                  : "0") +
           "\n" + extra;
}

TEST_F(PropertiesTest, TheWidestFittingFormForTheDeviceWins)
{
    const struct {
        const char* what;
        std::vector<std::string> forms;
        Size work_area;
        Size screen;
        // Worked cases: on a 240x294 work area, F1 (240x320) is too tall and F2 (320 wide) too
        // wide. With Fullscreen 1, F1 is measured against the 240x320 screen, fits, and beats F2
        // by height. F1 with Devices "S" is skipped on the Pocket PC edition.
        int chosen; // the Id of the chosen section, 0 for none
    } cases[] = {
        {"neither fits", {form("F1", 240, 320), form("F2", 320, 240)}, {240, 294}, {240, 320}, 0},
        {"only the second fits",
         {form("F1", 240, 320), form("F2", 320, 240)},
         {320, 294},
         {320, 320},
         2},
        {"both fit, the wider wins",
         {form("F1", 240, 320), form("F2", 320, 240)},
         {320, 400},
         {320, 400},
         2},
        {"equal width, the taller wins",
         {form("F1", 240, 200), form("F2", 240, 100), form("F3", 240, 150)},
         {240, 294},
         {240, 320},
         1},
        {"full screen measured against the screen",
         {form("F1", 240, 320, "  int Fullscreen 1\n"), form("F2", 240, 200)},
         {240, 294},
         {240, 320},
         1},
        {"without full screen the work area",
         {form("F1", 240, 320, "  int Fullscreen 0\n"), form("F2", 240, 200)},
         {240, 294},
         {240, 320},
         2},
        {"other devices are passed over",
         {form("F1", 240, 290, "  string Devices \"S\"\n"), form("F2", 240, 200)},
         {240, 294},
         {240, 320},
         2},
        {"names must begin with the wanted name",
         {form("F1", 240, 200), form("G2", 240, 290)},
         {240, 294},
         {240, 320},
         1},
        {"a section of size 0 fits", {form("F1", 0, 0)}, {240, 294}, {240, 320}, 1},
    };
    for (const auto& c : cases) {
        // PropertiesImpl is built directly to reach choose_form, find_int, form_section and
        // searched_forms.
        vestro::PropertiesImpl impl(skin(form_skin(c.forms)), c.screen, c.work_area);
        ASSERT_TRUE(impl.is_valid()) << c.what;
        const auto section = impl.choose_form(u"F");
        // A null section maps to 0, which matches the Id 0 that no case's forms use.
        EXPECT_EQ(section ? impl.find_int(section, u"Id").value_or(-1) : 0, c.chosen) << c.what;
    }
}

TEST_F(PropertiesTest, OnEqualSizeTheLaterSectionInPreOrderWins)
{
    vestro::PropertiesImpl impl(
        skin(form_skin({form("F1", 240, 200), form("F2", 240, 200), form("F3", 240, 200)})),
        pocket_screen, pocket_work);
    const auto section = impl.form_section(u"F");
    const std::u16string list = impl.searched_forms();
    // The list is in pre-order: its last line names the section taken.
    const auto last = list.rfind(u"+F", list.size() - 2);
    EXPECT_EQ(impl.find_int(section, u"Id").value_or(-1), list[last + 2] - u'0');
    // One line per section, so all three equal forms were listed.
    EXPECT_EQ(std::count(list.begin(), list.end(), u'\n'), 3);
}

TEST_F(PropertiesTest, TheSearchListsEveryFormSection)
{
    set_edition(platform::Edition::smartphone);
    vestro::PropertiesImpl impl(skin(form_skin({form("Main1", 240, 294, "  string Devices \"P\"\n"),
                                                form("Main2", 176, 200, "  string Devices \"S\"\n"),
                                                form("Other", 10, 10)})),
                                Size{176, 220}, Size{176, 200});
    ASSERT_TRUE(impl.form_section(u"Main"));
    // "+" marks names that begin with "Main" and "-" marks the rest. Only Main2, whose Devices is
    // "S", is marked good_for_device on the Smartphone edition. The sections come out in the
    // reverse of their source order.
    EXPECT_EQ(
        impl.searched_forms(),
        u"+Main2 Size=176 200 Devices=S good_for_device\n+Main1 Size=240 294 Devices=P\n-Other\n");
}

TEST_F(PropertiesTest, AFormThatFitsNothingEndsTheProgramWithTheList)
{
    const std::u16string skin_path = skin(form_skin({form("F1", 240, 320), form("F2", 320, 240)}));
    properties_.load_skin(skin_path, pocket_screen, pocket_work);
    // Neither form fits 240x294, so the fatal message lists both candidates with their sizes; each
    // has an empty Devices text and is good for the device.
    EXPECT_EXIT(properties_.get_form_int(u"F", u"Id", 0), ::testing::ExitedWithCode(3),
                about_skin("report_no_form", "test.skin") +
                    literally(" has no form {F} for workarea_size=240 294. list of all forms:\n"
                              "+F2 Size=320 240 Devices= good_for_device\n+F1 Size=240 320 "
                              "Devices= good_for_device\n"));
}

TEST_F(PropertiesTest, ThePickedFormStaysUntilTheNextLoad)
{
    const std::u16string skin_path = skin(form_skin({form("F1", 240, 200), form("F2", 320, 240)}));
    properties_.load_skin(skin_path, pocket_screen, pocket_work);
    EXPECT_EQ(properties_.get_form_int(u"F", u"Id", 0), 1);
    // Only a new load_skin chooses again; here the 320x294 work area now fits F2.
    properties_.load_skin(skin_path, Size{320, 320}, Size{320, 294});
    EXPECT_EQ(properties_.get_form_int(u"F", u"Id", 0), 2);
}

TEST_F(PropertiesTest, AWorkAreaOf0By0TakesTheCurrentOne)
{
    // A zero work area passed to load_skin makes the loader use this current platform work area,
    // in which F2 fits.
    platform::set_work_area(platform::Rect{0, 26, 320, 294});
    const std::u16string skin_path = skin(form_skin({form("F1", 240, 200), form("F2", 320, 260)}));
    properties_.load_skin(skin_path, Size{320, 320}, Size{0, 0});
    EXPECT_EQ(properties_.get_form_int(u"F", u"Id", 0), 2);
    // Restores a platform work area so later tests do not see this one.
    platform::set_work_area(platform::Rect{0, 0, 240, 320});
}

// --- Zip archives ---------------------------------------------------------------------------

TEST_F(PropertiesTest, TheSkinIsTheFirstStoredSkinMemberOfAnArchive)
{
    add_picture("img");
    const auto skin_bytes = compiled(lookup_skin);
    const auto picture = folder_.read_bytes("img.png");
    // The skin member sits after a picture, in a folder, and has an upper-case extension, yet it
    // is still found.
    folder_.write("packed.zip",
                  stored_zip({{"img.png", picture}, {"Skins/Default.SKIN", skin_bytes}}));
    properties_.load_skin(path("packed.zip"), pocket_screen, pocket_work);
    EXPECT_TRUE(properties_.check_version(u"Marvento_1.0", pocket_screen));
    EXPECT_EQ(properties_.get_int(u"Main", u"btn", u"Count", 0), 42);
    // The recorded path is the archive's, not the member's.
    EXPECT_EQ(properties_.get_skin_path(), path("packed.zip"));
}

TEST_F(PropertiesTest, PicturesMasksAndScaleVariantsComeFromTheSkinsArchive)
{
    const auto square = [](int side, std::uint32_t colour) {
        // A side x side BMP with every pixel set to colour.
        return bmp_bytes(PixelRows(std::size_t(side), std::vector<std::uint32_t>(side, colour)));
    };
    // The picture name IMG.bmp differs in case from img; img_1.bmp is the mask, and img_x2.bmp is
    // the scale 2 variant at twice the size.
    folder_.write("packed.zip", stored_zip({{"Default.skin", compiled(lookup_skin)},
                                            {"IMG.bmp", square(16, 0x102030)},
                                            {"img_1.bmp", square(16, 0xFFFFFF)},
                                            {"img_x2.bmp", square(32, 0x405060)}}));
    const struct {
        Size screen;
        int width;
        bool masked; // the "_1" mask belongs to "img" only, not to its "_x2" variant
    } cases[] = {{pocket_screen, 16, true}, {Size{480, 640}, 32, false}};
    for (const auto& c : cases) {
        // The screen is passed as the work area too, so the only difference between the cases is
        // the scale.
        properties_.load_skin(path("packed.zip"), c.screen, c.screen);
        ASSERT_TRUE(properties_.check_version(u"Marvento_1.0", c.screen)) << c.width;
        const vestro::Picture picture =
            properties_.get_picture(u"Main", u"btn", u"Normal", vestro::Picture());
        ASSERT_NE(picture.get_bitmap(), nullptr);
        EXPECT_EQ(picture.get_bitmap()->width(), c.width);
        EXPECT_EQ(picture.get_bitmap()->mask() != platform::GdiObject::none, c.masked);
    }
}

TEST_F(PropertiesTest, ACompressedFirstMemberEndsTheWalkAndTheArchiveIsReadAsItIs)
{
    add_picture("img");
    const auto skin_bytes = compiled(lookup_skin);
    // The third field marks img.png as compressed, and it is the first member.
    folder_.write("packed.zip", stored_zip({{"img.png", folder_.read_bytes("img.png"), true},
                                            {"default.skin", skin_bytes}}));
    properties_.load_skin(path("packed.zip"), pocket_screen, pocket_work);
    // The walk stops at the compressed member, so the archive bytes themselves are read as a skin
    // and rejected.
    EXPECT_FALSE(properties_.check_version(u"", pocket_screen));
}

// --- Log lines ------------------------------------------------------------------------------

class PropertiesLogTest : public PropertiesTest {
protected:
    void SetUp() override
    {
        PropertiesTest::SetUp();
        // Points the application path at the test folder, where test_support::log_text reads the
        // log.
        platform::set_app_path_for_tests(u16(folder_.path().string()));
        // Turns logging on for the duration of each test; TearDown turns it off again.
        ASSERT_TRUE(os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1));
    }
    void TearDown() override
    {
        ASSERT_TRUE(os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 0));
        os::log();
        platform::set_app_path_for_tests(u"");
        PropertiesTest::TearDown();
    }
    static std::u16string log_text()
    {
        // Flushes first so that lines still buffered are included in the text read back.
        os::log().flush();
        return test_support::log_text();
    }
};

TEST_F(PropertiesLogTest, EveryLoadLogsTheEntrySizes)
{
    properties_.load_skin(path("absent.skin"), pocket_screen, pocket_work);
    // An exact match: a missing file adds nothing to the log beyond the size lines that every load
    // writes.
    EXPECT_EQ(
        log_text(),
        u"sizeof(IntegerNode)=8\nIntegerNode::Size=8\nsizeof(PointNode)=6\nPointNode::Size=6\n"
        u"sizeof(ColorNode)=6\nColorNode::Size=6\nsizeof(StringNode)=4\nStringNode::Size=4\n"
        u"sizeof(PictureNode)=20\nPictureNode::Size=20\n");
}

TEST_F(PropertiesLogTest, AMissingPictureIsLoggedByName)
{
    properties_.load_skin(skin(lookup_skin), pocket_screen, pocket_work);
    EXPECT_NE(log_text().find(u"PropertiesImpl::PropertiesImpl picture failed to load {img}\n"),
              std::u16string::npos);
}

TEST_F(PropertiesLogTest, ADamagedArchiveMemberIsLoggedAndLeavesAnInvalidSkin)
{
    auto zip = stored_zip({{"default.skin", compiled(lookup_skin)}});
    // A stored zip member's data starts after the 30-byte local header and its 12-byte name,
    // assuming stored_zip writes no extra field.
    zip[30 + 12 + 600] ^= 0xFF; // a byte of the member's data: its CRC no longer matches
    folder_.write("packed.zip", zip);
    properties_.load_skin(path("packed.zip"), pocket_screen, pocket_work);
    EXPECT_FALSE(properties_.check_version(u"", pocket_screen));
    // The message names the archive path, not the member.
    EXPECT_NE(
        log_text().find(u"Error: skin [" + path("packed.zip") + u"] failed to load from archive\n"),
        std::u16string::npos);
}

// --- Language -------------------------------------------------------------------------------

TEST_F(PropertiesTest, TranslationsComeFromTheLastTableThatLoaded)
{
    // A key ends at its first space or '=', and only that one character is dropped, so "Yes= Yes
    // please" gives the value " Yes please" with its leading space.
    write_language("English.lng", u"Warning Warning!\r\nYes= Yes please\r\n");
    ASSERT_TRUE(properties_.load_language(path("English.lng")));
    EXPECT_EQ(properties_.translate(u"Warning"), u"Warning!");
    EXPECT_EQ(properties_.translate(u"Yes"), u" Yes please");
    EXPECT_EQ(properties_.translate(u"Missing"), u"Missing");
    // translate_or returns its second argument instead of the key when the key is missing.
    EXPECT_EQ(properties_.translate_or(u"Missing", u"fallback"), u"fallback");
    EXPECT_EQ(properties_.translate_or(u"Warning", u"fallback"), u"Warning!");

    // A failed load keeps the previous table.
    EXPECT_FALSE(properties_.load_language(path("Absent.lng")));
    EXPECT_EQ(properties_.translate(u"Warning"), u"Warning!");

    write_language("German.lng", u"Yes Ja\r\n");
    ASSERT_TRUE(properties_.load_language(path("German.lng")));
    EXPECT_EQ(properties_.translate(u"Yes"), u"Ja");
    // After German.lng loads, Warning is back to its key because the English table was replaced.
    EXPECT_EQ(properties_.translate(u"Warning"), u"Warning"); // a new table, not a merge
}

// --- Reload listeners -----------------------------------------------------------------------

class FakeForm final : public Properties::ReloadListener {
public:
    // Registers itself on construction and unregisters in the destructor, so its lifetime bounds
    // its notifications.
    FakeForm(Properties& properties, std::vector<std::string>& calls, std::string name)
        : properties_(properties), calls_(calls), name_(std::move(name))
    {
        properties_.add_reload_listener(*this);
    }
    ~FakeForm() { properties_.remove_reload_listener(*this); }
    void on_properties_reload() override
    {
        calls_.push_back(name_);
        // The optional hook lets a test act during notification, for example destroying another
        // listener.
        if (on_reload)
            on_reload();
    }
    std::function<void()> on_reload;

private:
    Properties& properties_;
    std::vector<std::string>& calls_;
    std::string name_;
};

TEST_F(PropertiesTest, NewSkinsAndLanguagesReloadTheFormsInOrder)
{
    std::vector<std::string> calls;
    FakeForm first(properties_, calls, "first");
    FakeForm second(properties_, calls, "second");
    // Listeners run in registration order on every load_skin, whether or not the skin turns out
    // valid.
    properties_.load_skin(path("absent.skin"), pocket_screen, pocket_work); // even an invalid one
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    // A language file that fails to load notifies nobody; only a successful load does.
    EXPECT_FALSE(properties_.load_language(path("Absent.lng")));
    EXPECT_TRUE(calls.empty());
    write_language("English.lng", u"Yes Yes\r\n");
    EXPECT_TRUE(properties_.load_language(path("English.lng")));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(PropertiesTest, AFormRemovedDuringAReloadIsNotCalledAfterwards)
{
    std::vector<std::string> calls;
    auto first = std::make_unique<FakeForm>(properties_, calls, "first");
    auto second = std::make_unique<FakeForm>(properties_, calls, "second");
    auto third = std::make_unique<FakeForm>(properties_, calls, "third");
    // Destroying second from inside first's callback must keep second from being called later in
    // the same round.
    first->on_reload = [&] { second.reset(); };
    // Third unregisters before any load, so it is never called.
    third.reset();
    properties_.load_skin(path("absent.skin"), pocket_screen, pocket_work);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    first->on_reload = nullptr;
    FakeForm fourth(properties_, calls, "fourth");
    properties_.load_skin(path("absent.skin"), pocket_screen, pocket_work);
    // After the round, first and the newly added fourth are notified in registration order.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "fourth"}));
}

} // namespace
