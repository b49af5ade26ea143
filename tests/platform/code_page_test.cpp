/*
 * Tests the Windows-1252 conversions: single bytes and characters in both directions,
 * all-or-nothing buffer conversion, lower-casing, and space and digit classes for wide and narrow
 * characters. The byte table covers the 0x80–0x9F row where the code page differs from Latin-1,
 * plus neighbouring bytes that map to the same value. Undefined bytes and characters with no byte
 * fail, and they leave the output untouched.
 */
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One byte and the UTF-16 unit it must map to, checked in both directions.
struct ByteCase {
    unsigned char byte;
    char16_t wide;
};

// The row of Windows-1252 that differs from Latin-1, and its neighbours.
const ByteCase defined_bytes[] = {
    {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192},
    {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
    {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019},
    {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
    {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
    {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};

TEST(CodePage, DefinedBytesMapBothWays)
{
    for (const ByteCase& c : defined_bytes) {
        char16_t wide = 0;
        ASSERT_TRUE(platform::ansi_byte_to_wide(c.byte, wide)) << int(c.byte);
        EXPECT_EQ(wide, c.wide) << int(c.byte);
        unsigned char byte = 0;
        ASSERT_TRUE(platform::wide_to_ansi_byte(c.wide, byte)) << int(c.wide);
        EXPECT_EQ(byte, c.byte);
    }
}

// Every byte that decodes must encode back to itself. The 256 bytes minus the five undefined ones
// tested below leave 251.
TEST(CodePage, EveryDefinedByteRoundTrips)
{
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        char16_t wide = 0;
        if (!platform::ansi_byte_to_wide(static_cast<unsigned char>(b), wide))
            continue;
        ++defined;
        unsigned char back = 0;
        ASSERT_TRUE(platform::wide_to_ansi_byte(wide, back)) << b;
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(defined, 251);
}

TEST(CodePage, UndefinedBytesAndUnmappedCharactersFail)
{
    for (unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        // The output is pre-filled with '?' so the test can see that a failed call left it
        // unchanged.
        char16_t wide = u'?';
        EXPECT_FALSE(platform::ansi_byte_to_wide(byte, wide)) << int(byte);
        EXPECT_EQ(wide, u'?');
    }
    // C1 controls (the code page puts other characters on their bytes), CJK, a surrogate, U+FFFD.
    for (char16_t wide :
         {u'\u0080', u'\u0081', u'\u009F', u'\u4E2D', char16_t(0xD800), u'\uFFFD', u'\u0100'}) {
        unsigned char byte = '?';
        EXPECT_FALSE(platform::wide_to_ansi_byte(wide, byte)) << int(wide);
        EXPECT_EQ(byte, '?');
    }
}

TEST(CodePage, BufferConversionLeavesTargetOnFailure)
{
    char16_t wide[3] = {u'x', u'y', u'z'};
    // The failure at the second byte leaves wide[0] as 'x', even though 'a' alone would have
    // converted.
    EXPECT_FALSE(platform::ansi_to_wide("a\x81"
                                        "b",
                                        3, wide));
    EXPECT_EQ(wide[0], u'x');
    EXPECT_TRUE(platform::ansi_to_wide("a\x80"
                                       "b",
                                       3, wide));
    // On success all three units are written: 0x80 becomes the euro sign at index 1.
    EXPECT_EQ(wide[1], 0x20AC);

    char bytes[2] = {'x', 'y'};
    const char16_t bad[] = {u'a', u'\u4E2D'};
    // The CJK character fails the whole call, so 'a' is not written either.
    EXPECT_FALSE(platform::wide_to_ansi(bad, 2, bytes));
    EXPECT_EQ(bytes[0], 'x');
    const char16_t good[] = {u'\u20AC', u'\u00FC'};
    EXPECT_TRUE(platform::wide_to_ansi(good, 2, bytes));
    // The euro sign goes back to 0x80 and ü to 0xFC, its Latin-1 value.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFC);
}

TEST(CodePage, LowerCase)
{
    struct Case {
        char16_t upper;
        char16_t lower;
    };
    const Case cases[] = {{u'A', u'a'},           {u'Z', u'z'},
                          {u'a', u'a'},           {u'@', u'@'},
                          {u'[', u'['},           {u'\u00C0', u'\u00E0'},
                          {u'\u00DE', u'\u00FE'}, {u'\u00D7', u'\u00D7'}, // multiplication sign
                          {u'\u00DF', u'\u00DF'}, // sharp s has no capital here
                          {u'\u0100', u'\u0101'}, {u'\u0101', u'\u0101'},
                          {u'\u0130', u'i'},      {u'\u0131', u'\u0131'},
                          {u'\u0139', u'\u013A'}, {u'\u013A', u'\u013A'},
                          {u'\u0141', u'\u0142'}, {u'\u0152', u'\u0153'},
                          {u'\u0160', u'\u0161'}, {u'\u0178', u'\u00FF'},
                          {u'\u017D', u'\u017E'}, {u'\u017F', u'\u017F'},
                          {u'\u0386', u'\u03AC'}, {u'\u0388', u'\u03AD'},
                          {u'\u038C', u'\u03CC'}, {u'\u038F', u'\u03CE'},
                          {u'\u0391', u'\u03B1'}, {u'\u03A3', u'\u03C3'},
                          {u'\u03A2', u'\u03A2'}, {u'\u03C2', u'\u03C2'},
                          {u'\u0401', u'\u0451'}, {u'\u0410', u'\u0430'},
                          {u'\u042F', u'\u044F'}, {u'\u0460', u'\u0461'},
                          {u'\u04C1', u'\u04C2'}, {u'\u04D0', u'\u04D1'},
                          {u'\uFF21', u'\uFF41'}, {char16_t(0xD83D), char16_t(0xD83D)},
                          {u'\u4E2D', u'\u4E2D'}};
    for (const Case& c : cases) {
        EXPECT_EQ(int(platform::lower_case(c.upper)), int(c.lower)) << std::hex << int(c.upper);
    }
}

TEST(CodePage, CharacterClasses)
{
    // ASCII whitespace and the Unicode spaces listed count as spaces. No-break spaces (00A0, 2007,
    // 202F), the zero-width space and the byte-order mark do not.
    for (char16_t space : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r', u'\u1680', u'\u2000', u'\u200A',
                           u'\u2028', u'\u2029', u'\u205F', u'\u3000'}) {
        EXPECT_TRUE(platform::is_wide_space(space)) << int(space);
    }
    for (char16_t other : {u'a', u'\0', u'\u00A0', u'\u2007', u'\u202F', u'\u200B', u'\uFEFF'}) {
        EXPECT_FALSE(platform::is_wide_space(other)) << int(other);
    }
    // Only ASCII 0–9 count as digits; other scripts' and full-width digits do not.
    EXPECT_TRUE(platform::is_wide_digit(u'0'));
    EXPECT_TRUE(platform::is_wide_digit(u'9'));
    EXPECT_FALSE(platform::is_wide_digit(u'\u0660')); // Arabic-Indic zero
    EXPECT_FALSE(platform::is_wide_digit(u'\uFF10')); // full-width zero
    EXPECT_TRUE(platform::is_narrow_space(' '));
    EXPECT_TRUE(platform::is_narrow_space('\r'));
    // Byte 0xA0, the code page's no-break space, is not a narrow space.
    EXPECT_FALSE(platform::is_narrow_space('\xA0'));
    EXPECT_TRUE(platform::is_narrow_digit('5'));
    EXPECT_FALSE(platform::is_narrow_digit('\xB2')); // superscript two
}

} // namespace
