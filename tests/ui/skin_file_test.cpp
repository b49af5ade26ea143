/*
 * Checks SkinFile, the reader of compiled skin bytes: which headers it accepts and the fields it
 * reads from them, the order of its names, how it finds sections and typed properties in skins
 * compiled from short sources, and what it answers on damaged offsets, links and counts. Hand-made
 * headers come from skin_header and put_u32, and compiled skins come through the CompiledSkin
 * fixture's SkinTestFolder. Damaged cases copy a compiled file's bytes with data(), alter a few,
 * and build a new SkinFile from them, expecting the lookup to come back absent.
 */
#include "ui/skin/skin_file.h"

#include <gtest/gtest.h>

#include "support/skin_test_support.h"

namespace {

namespace sf = vestro::skin_format;
using vestro::SkinFile;

// --- Acceptance ----------------------------------------------------------------------------

struct HeaderCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool accepted;
};

// Writes `unit` little-endian at byte `at` of a copy, so each case alters the good header alone;
// u'x' gives the bytes 0x78, 0x00.
std::vector<std::uint8_t> with_unit(std::vector<std::uint8_t> bytes, std::size_t at,
                                    std::uint16_t unit)
{
    bytes[at] = static_cast<std::uint8_t>(unit);
    bytes[at + 1] = static_cast<std::uint8_t>(unit >> 8);
    return bytes;
}

TEST(SkinFileTest, HeaderAcceptance)
{
    const auto good = skin_header();
    // The good header is 540 bytes, since one byte less is refused. A 32-unit name or devices
    // field needs room for a zero terminator, so 31 letters fit and 32 do not. Units past the
    // terminator must stay zero, as the 'x' at unit 20 of the name and at unit 31 of devices
    // shows.
    std::vector<HeaderCase> cases = {
        {"a sound header", good, true},
        {"539 bytes", std::vector<std::uint8_t>(good.begin(), good.end() - 1), false},
        {"empty", {}, false},
        {"31-character name", skin_header(std::u16string(31, u'n')), true},
        {"32-character name: no terminator", skin_header(std::u16string(32, u'n')), false},
        {"32 device letters", skin_header(u"x", std::u16string(32, u'P')), false},
        {"empty name and devices", skin_header(u"", u""), true},
        {"a letter after the name's terminator",
         with_unit(good, sf::skin_name_offset + 2 * 20, u'x'), false},
        {"a letter in the last unit of devices", with_unit(good, sf::devices_offset + 62, u'x'),
         false},
    };
    // One case per unit of sf::magic, each raised by one.
    for (std::size_t i = 0; i < 4; ++i)
        cases.push_back({"magic unit differs",
                         with_unit(good, 2 * i, static_cast<std::uint16_t>(sf::magic[i] + 1)),
                         false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFile file(c.bytes);
        EXPECT_EQ(file.is_accepted(), c.accepted);
    }
}

TEST(SkinFileTest, HeaderFieldsOfAnAcceptedFile)
{
    auto bytes = skin_header(std::u16string(31, u'a'), u"S");
    // The values 12 and 16 bytes into the resolutions read back as resolution 1. Resolution 0
    // stays zero, and index 32, past the last, answers width 0.
    put_u32(bytes, sf::resolutions_offset + 12, 480);
    put_u32(bytes, sf::resolutions_offset + 16, 640);
    const SkinFile file(bytes);
    EXPECT_EQ(file.skin_name(), std::u16string(31, u'a'));
    EXPECT_EQ(file.devices(), u"S");
    EXPECT_EQ(file.resolution(0).width, 0);
    EXPECT_EQ(file.resolution(1).width, 480);
    EXPECT_EQ(file.resolution(1).height, 640);
    EXPECT_EQ(file.resolution(32).width, 0);
    EXPECT_FALSE(file.forms_root());
    EXPECT_TRUE(file.picture_names().empty());
}

TEST(SkinFileTest, RejectedFileAnswersNothing)
{
    // Long enough for a header but without the magic, so each query answers empty, even for offset
    // 540, just past a header.
    SkinFile file(std::vector<std::uint8_t>(600, 0));
    EXPECT_FALSE(file.is_accepted());
    EXPECT_EQ(file.skin_name(), u"");
    EXPECT_FALSE(file.forms_root());
    EXPECT_FALSE(file.find_section(SkinFile::Section{540}, u"x"));
}

// --- Ordering ------------------------------------------------------------------------------

TEST(SkinFileTest, NameOrdering)
{
    // A prefix sorts first, and "Z" before "a" and "Color" before "color" fit an order by UTF-16
    // unit value with no case folding.
    struct Case {
        std::u16string a, b;
        int order;
    } cases[] = {
        {u"Size", u"SizeNoButtons", -1},
        {u"SizeNoButtons", u"Size", 1},
        {u"Color", u"color", -1},
        {u"a", u"a", 0},
        {u"", u"a", -1},
        {u"\xFFFF", u"a", 1},
        {u"Z", u"a", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinFile::compare_names(c.a, c.b), c.order);
}

// --- Lookups in compiled skins --------------------------------------------------------------

class CompiledSkin : public ::testing::Test {
protected:
    SkinFile compile(const std::string& body)
    {
        // On a failed compile SkinFile gets empty bytes and refuses them, after the compiler's
        // error text is shown.
        const auto bytes = folder_.compile("skin \"Marvento_1.0\"\nresolution 240 320\n" + body);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        return SkinFile(bytes);
    }
    SkinTestFolder folder_;
};

TEST_F(CompiledSkin, PropertiesAreFoundExactly)
{
    // Each type has its own array: "Size" is both an int and a point, and an int lookup of "Text"
    // finds nothing. Names match only whole and with their case, so "Siz" and "SizeNo" are absent.
    const SkinFile file = compile(R"(
kind K
  int Size 1
  int SizeNoButtons 2
  int color 3
  int Color 4
  int Alpha 5
  point Size -5 7
  string Text "hello"
  color Fill 16 32 48 255
  picture Pic img 0 0 4 4 12 12 16 16 stretch
  font Font "12 1 0 0 Tahoma"
)");
    const auto kind = file.find_section(file.kinds_root(), u"K");
    ASSERT_TRUE(kind);
    EXPECT_EQ(file.find_integer(kind, u"Size"), 1);
    EXPECT_EQ(file.find_integer(kind, u"SizeNoButtons"), 2);
    EXPECT_EQ(file.find_integer(kind, u"color"), 3);
    EXPECT_EQ(file.find_integer(kind, u"Color"), 4);
    EXPECT_EQ(file.find_integer(kind, u"Alpha"), 5);
    EXPECT_FALSE(file.find_integer(kind, u"Siz"));
    EXPECT_FALSE(file.find_integer(kind, u"SizeNo"));
    EXPECT_FALSE(file.find_integer(kind, u"Text")); // a string, not an integer
    const auto point = file.find_point(kind, u"Size");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, -5);
    EXPECT_EQ(point->y, 7);
    EXPECT_EQ(file.find_string(kind, u"Text"), u"hello");
    const auto color = file.find_color(kind, u"Fill");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->red, 0x10);
    EXPECT_EQ(color->green, 0x20);
    EXPECT_EQ(color->blue, 0x30);
    EXPECT_EQ(color->alpha, 0xFF);
    const auto picture = file.find_picture(kind, u"Pic");
    ASSERT_TRUE(picture);
    // The picture's four corners come in the order x1 y1 to x4 y4, so "0 0 4 4 12 12 16 16" gives
    // x2 4, y3 12 and x4 16. "img" is the first picture name, so its index is 0.
    EXPECT_EQ(picture->x2, 4);
    EXPECT_EQ(picture->y3, 12);
    EXPECT_EQ(picture->x4, 16);
    EXPECT_EQ(picture->picture_index, 0);
    EXPECT_TRUE(picture->stretch);
    EXPECT_EQ(file.find_font(kind, u"Font"), 0u);
    EXPECT_EQ(file.picture_names(), std::vector<std::u16string>{u"img"});
    EXPECT_EQ(file.font_descriptions(), std::vector<std::u16string>{u"12 1 0 0 Tahoma"});
}

TEST_F(CompiledSkin, EmptyAndSingleArrays)
{
    // A lookup on the empty kind's zero-length array is absent even for the empty name, and the
    // one-entry array matches only its exact name.
    const SkinFile file = compile("kind Empty\nkind One\n  int Only 9\n");
    const auto empty = file.find_section(file.kinds_root(), u"Empty");
    const auto one = file.find_section(file.kinds_root(), u"One");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(one);
    EXPECT_FALSE(file.find_integer(empty, u"Only"));
    EXPECT_FALSE(file.find_integer(empty, u""));
    EXPECT_EQ(file.find_integer(one, u"Only"), 9);
    EXPECT_FALSE(file.find_integer(one, u"Onl"));
    EXPECT_FALSE(file.find_integer(one, u"Only2"));
}

TEST_F(CompiledSkin, EverySectionOfALargeTreeIsFound)
{
    std::string body;
    // 7 and 50 share no factor, so i * 7 % 50 gives each of 0 to 49 once, in the order 0, 7, 14
    // ... 49, 6, 13, writing the kinds out of name order.
    for (int i = 0; i < 50; ++i)
        body += "kind k" + std::to_string(i * 7 % 50) + "\n  int N " + std::to_string(i * 7 % 50) +
                "\n";
    const SkinFile file = compile(body);
    for (int i = 0; i < 50; ++i) {
        const std::string digits = std::to_string(i);
        const std::u16string name = u"k" + std::u16string(digits.begin(), digits.end());
        const auto kind = file.find_section(file.kinds_root(), name);
        ASSERT_TRUE(kind) << i;
        EXPECT_EQ(file.find_integer(kind, u"N"), i);
        EXPECT_EQ(file.section_name(kind), name);
    }
    EXPECT_FALSE(file.find_section(file.kinds_root(), u"k"));
    EXPECT_FALSE(file.find_section(file.kinds_root(), u"k50"));
    EXPECT_EQ(file.sections_in_preorder(file.kinds_root()).size(), 50u);
}

TEST_F(CompiledSkin, FormsControlsAndAutoControls)
{
    const SkinFile file = compile(R"(
form Main
  point Size 240 294
  auto btnB Auto.Button
  auto btnA Auto.Frame
  control btnB
    point Position 1 2
  control btnA
)");
    const auto forms = file.sections_in_preorder(file.forms_root());
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_TRUE(file.section_name_starts_with(forms[0], u"Ma"));
    EXPECT_TRUE(file.section_name_starts_with(forms[0], u"Main"));
    EXPECT_TRUE(file.section_name_starts_with(forms[0], u""));
    EXPECT_FALSE(file.section_name_starts_with(forms[0], u"MainX"));
    EXPECT_FALSE(file.section_name_starts_with(forms[0], u"main"));
    // Auto controls keep source order, btnB before btnA, and index 2, past the count, gives two
    // empty strings.
    ASSERT_EQ(file.auto_control_count(forms[0]), 2u);
    EXPECT_EQ(file.auto_control(forms[0], 0),
              std::make_pair(std::u16string(u"btnB"), std::u16string(u"Auto.Button")));
    EXPECT_EQ(file.auto_control(forms[0], 1),
              std::make_pair(std::u16string(u"btnA"), std::u16string(u"Auto.Frame")));
    EXPECT_EQ(file.auto_control(forms[0], 2), std::make_pair(std::u16string(), std::u16string()));
    const auto control = file.find_section(file.controls_root(forms[0]), u"btnB");
    ASSERT_TRUE(control);
    EXPECT_EQ(file.find_point(control, u"Position")->y, 2);
    EXPECT_FALSE(file.find_section(file.controls_root(forms[0]), u"btnC"));
}

// --- Damaged files ---------------------------------------------------------------------------

TEST_F(CompiledSkin, DamagedOffsetsMakePropertiesAbsent)
{
    const SkinFile sound = compile("kind K\n  int A 1\n  string S \"text\"\n");
    const auto kind = sound.find_section(sound.kinds_root(), u"K");
    ASSERT_TRUE(kind);
    // Each range is a start and an end offset; the integers' pair is at section_ranges and the
    // strings' pair 16 bytes further.
    const std::size_t integers = kind.offset + sf::section_ranges;
    const std::size_t strings = kind.offset + sf::section_ranges + 16;

    // Edits a copy of the sound bytes and reads it as a new file, so `sound` stays as compiled.
    auto damaged = [&](auto change) {
        auto bytes = sound.data();
        change(bytes);
        return SkinFile(bytes);
    };
    struct Case {
        const char* what;
        SkinFile file;
    };
    const std::uint32_t start = get_u32(sound.data(), integers);
    // The header is untouched, so each file stays accepted while its one integer is lost. The
    // cases are an end past the file, a start 8 past its end, a range 7 bytes long that holds no
    // whole entry, and a name offset of 0xFFFF in the entry's first two bytes.
    Case cases[] = {
        {"range end beyond the file",
         damaged([&](auto& b) { put_u32(b, integers + 4, 0xFFFFFFF0); })},
        {"range start after its end", damaged([&](auto& b) {
             put_u32(b, integers, start + 8);
             put_u32(b, integers + 4, start);
         })},
        {"range not a whole entry", damaged([&](auto& b) { put_u32(b, integers + 4, start + 7); })},
        {"name offset outside the file", damaged([&](auto& b) {
             b[start] = 0xFF;
             b[start + 1] = 0xFF;
         })},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.file.is_accepted());
        // The section offset found in `sound` holds in each copy, as no byte moved.
        EXPECT_FALSE(c.file.find_integer(SkinFile::Section{kind.offset}, u"A"));
    }
    // A string value whose terminator was cut off by the end of the file.
    auto bytes = sound.data();
    // Bytes 2 and 3 of the first string entry give its value's offset. Cutting the file at that
    // offset plus 4 keeps "te" of "text" and drops the rest along with the terminator.
    const std::uint32_t string_entry = get_u32(bytes, strings);
    const std::uint32_t value = bytes[string_entry + 2] | bytes[string_entry + 3] << 8;
    bytes.resize(value + 4);
    const SkinFile cut(bytes);
    EXPECT_FALSE(cut.find_string(SkinFile::Section{kind.offset}, u"S"));
}

TEST_F(CompiledSkin, LoopingTreesEnd)
{
    const SkinFile sound = compile("kind B\nkind A\nkind C\n");
    auto bytes = sound.data();
    const auto root = sound.kinds_root();
    // Both children lead back to the root: a descent must give up, a walk must visit each once.
    put_u32(bytes, root.offset + sf::section_left, root.offset);
    put_u32(bytes, root.offset + sf::section_right, root.offset);
    const SkinFile looping(bytes);
    // The root holds B, which is found at once; A and Z lie down the looped links and are absent.
    EXPECT_TRUE(looping.find_section(looping.kinds_root(), u"B"));
    EXPECT_FALSE(looping.find_section(looping.kinds_root(), u"A"));
    EXPECT_FALSE(looping.find_section(looping.kinds_root(), u"Z"));
    EXPECT_EQ(looping.sections_in_preorder(looping.kinds_root()).size(), 1u);
    // A link outside the file ends the search.
    put_u32(bytes, root.offset + sf::section_left, 0xFFFFFF00);
    const SkinFile outside(bytes);
    EXPECT_FALSE(outside.find_section(outside.kinds_root(), u"A"));
}

TEST(SkinFileTest, NamesListCutShortKeepsTheNamesBefore)
{
    // Three pictures and a font are promised, but the names list holds only "ab", its zero, and
    // "c" cut off by the file's end. Only "ab" is kept, with no later name and no font
    // description.
    auto bytes = skin_header();
    put_u32(bytes, sf::picture_count_offset, 3);
    put_u32(bytes, sf::font_count_offset, 1);
    put_u32(bytes, sf::names_offset_offset, static_cast<std::uint32_t>(bytes.size()));
    for (char16_t c : std::u16string(u"ab\0c", 4)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    const SkinFile file(bytes);
    EXPECT_EQ(file.picture_names(), (std::vector<std::u16string>{u"ab"}));
    EXPECT_TRUE(file.font_descriptions().empty());
}

TEST(SkinFileTest, AutoControlCountBeyondTheFileIsZero)
{
    auto bytes = skin_header();
    const auto form = static_cast<std::uint32_t>(bytes.size());
    // The appended form section is sf::form_auto_controls bytes long, so its count field fits but
    // nothing follows it. A count of 0x40000000 overreaches the file and reads as 0.
    bytes.resize(bytes.size() + sf::form_auto_controls, 0);
    put_u32(bytes, sf::forms_root_offset, form);
    put_u32(bytes, form + sf::form_auto_control_count, 0x40000000);
    const SkinFile file(bytes);
    EXPECT_EQ(file.auto_control_count(file.forms_root()), 0u);
    EXPECT_EQ(file.auto_control(file.forms_root(), 5).first, u"");
}

} // namespace
