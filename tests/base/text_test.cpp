/*
 * Tests the fundo text helpers. Conversions between 8-bit text and UTF-16 go through one code
 * page, and one unmappable byte or character fails the whole call and leaves the output as it was.
 * Also covered are space and word scanning, formatting of numbers and bools, and parsers that skip
 * leading blanks, return the position after what they read and refuse values out of range. The
 * last groups cover chained append helpers and the put functions and operators of a TextOStream.
 * RecordingStream keeps each write as a separate piece, and CommaLocale changes the C locale so
 * tests can check that formatting and parsing ignore it.
 */
#include "base/fundo/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

#include "base/fundo/text_o_stream.h"

namespace {

using fundo::NumberText;

// A stream that keeps every piece handed to write, so a test sees how the text was split.
class RecordingStream : public fundo::TextOStream {
public:
    // Stores the range as its own piece, so each write call adds exactly one element to pieces.
    void write(const char16_t* begin, const char16_t* end) override
    {
        pieces.emplace_back(begin, end);
    }
    // Only counts calls; this stream buffers nothing.
    void flush() override { ++flushes; }

    // Joins the pieces in the order they were written.
    std::u16string text() const
    {
        std::u16string all;
        for (const auto& piece : pieces)
            all += piece;
        return all;
    }

    std::vector<std::u16string> pieces;
    int flushes = 0;
};

// Switches the global locale to one whose decimal separator is a comma, for the length of a test.
class CommaLocale {
public:
    // Tries several locale names until setlocale accepts one. If none is installed, active_ stays
    // false and the tests that use this class skip.
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",
                                 "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                active_ = true;
                return;
            }
        }
    }
    // Restores "C" rather than whatever locale was set before, so later tests run under "C".
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// ---- Conversions ----------------------------------------------------------------------------

TEST(TextConversion, NarrowToWideThroughWindows1252)
{
    std::u16string wide = u"old";
    // Four bytes give four characters: A, then 80 as U+20AC, E9 as U+00E9 and 9F as U+0178.
    ASSERT_TRUE(fundo::narrow_to_wide("A\x80\xE9\x9F", 4, wide));
    EXPECT_EQ(wide, u"A\u20AC\u00E9\u0178");

    wide = u"old";
    // A zero count gives empty text no matter which bytes the pointer points at.
    EXPECT_TRUE(fundo::narrow_to_wide("ignored", 0, wide));
    EXPECT_EQ(wide, u"");

    wide = u"old";
    // 8D has no mapping, so the call fails and the output keeps "old".
    EXPECT_FALSE(fundo::narrow_to_wide("a\x8D", 2, wide));
    EXPECT_EQ(wide, u"old");

    // Embedded NULs are characters like any other.
    ASSERT_TRUE(fundo::narrow_to_wide(std::string("a\0b", 3).data(), 3, wide));
    // The count, not a terminating NUL, decides where the input ends.
    EXPECT_EQ(wide, std::u16string(u"a\0b", 3));
}

TEST(TextConversion, WideToNarrowThroughWindows1252)
{
    std::string narrow = "old";
    const std::u16string euro = u"\u20AC5 \u00FC";
    // Only the first 4 characters are converted: U+20AC becomes 80, "5" and the blank stay, and
    // U+00FC becomes FC.
    ASSERT_TRUE(fundo::wide_to_narrow(euro.data(), 4, narrow));
    // The literal is split after \x80 because "5" is a hex digit and would otherwise extend the
    // escape.
    EXPECT_EQ(narrow, "\x80"
                      "5 \xFC");

    narrow = "old";
    const std::u16string chinese = u"ab\u4E2D";
    // U+4E2D has no 8-bit form, so the whole call fails. narrow_string reports the same failure as
    // an empty string.
    EXPECT_FALSE(fundo::wide_to_narrow(chinese.data(), 3, narrow));
    EXPECT_EQ(narrow, "old");
    EXPECT_EQ(fundo::narrow_string(chinese), "");
    EXPECT_EQ(fundo::narrow_string(u"Gr\u00FC\u00DF"), "Gr\xFC\xDF");
}

TEST(TextConversion, RangesAndWholeStrings)
{
    const char* narrow = "abc\x81";
    std::u16string wide = u"old";
    // The range functions return the end pointer on success and nullptr on failure. Including the
    // fourth byte, 81, fails the call and leaves "abc".
    EXPECT_EQ(fundo::assign_narrow_range(wide, narrow, narrow + 3), narrow + 3);
    EXPECT_EQ(wide, u"abc");
    EXPECT_EQ(fundo::assign_narrow_range(wide, narrow, narrow + 4), nullptr);
    EXPECT_EQ(wide, u"abc");

    const std::u16string source = u"xy\u4E2D";
    std::string out = "old";
    EXPECT_EQ(fundo::assign_wide_range_narrow(out, source.data(), source.data() + 2),
              source.data() + 2);
    EXPECT_EQ(out, "xy");
    EXPECT_EQ(fundo::assign_wide_range_narrow(out, source.data(), source.data() + 3), nullptr);
    EXPECT_EQ(out, "xy");

    // assign_wide_range copies UTF-16 without conversion, so U+4E2D passes.
    // assign_narrow_range_narrow copies bytes, so 81 passes.
    EXPECT_EQ(fundo::assign_wide_range(wide, source.data(), source.data() + 3), source.data() + 3);
    EXPECT_EQ(wide, source);
    EXPECT_EQ(fundo::assign_narrow_range_narrow(out, narrow, narrow + 4), narrow + 4);
    EXPECT_EQ(out, narrow);

    // 93 and 94 map to curly quotes, while 90 is unmapped. The failed call keeps the previous
    // text, and wide_string gives an empty string instead.
    EXPECT_TRUE(fundo::to_wide("\x93q\x94", wide));
    EXPECT_EQ(wide, u"\u201Cq\u201D");
    EXPECT_FALSE(fundo::to_wide("\x90", wide));
    EXPECT_EQ(wide, u"\u201Cq\u201D");
    EXPECT_EQ(fundo::wide_string("\x90"), u"");

    // The count runs up to the terminator, and nullptr counts as zero.
    EXPECT_EQ(fundo::make_range_narrow("four").count, 4);
    EXPECT_EQ(fundo::make_range_wide(u"three").count, 5);
    EXPECT_EQ(fundo::make_range_wide(nullptr).count, 0);
}

TEST(TextConversion, ToLowerCoversTheWholeLength)
{
    // Lowercasing is not limited to ASCII: Latin-1 letters, Greek and Cyrillic are lowered as
    // well.
    EXPECT_EQ(fundo::to_lower(u"ABC \u00C4\u00D6\u00DC \u0394\u0418 Z"),
              u"abc \u00E4\u00F6\u00FC \u03B4\u0438 z");
    // The embedded NUL does not stop the call; B after it is lowered too.
    EXPECT_EQ(fundo::to_lower(std::u16string(u"A\0B", 3)), std::u16string(u"a\0b", 3));
}

// ---- Classes and small readers --------------------------------------------------------------

TEST(TextReaders, SkipSpacesAndReadWord)
{
    const std::u16string text = u" \t\r\n\u3000word next";
    const char16_t* end = text.data() + text.size();
    // The blank, tab, CR, LF and U+3000 all count as spaces, so start lands at offset 5.
    const char16_t* start = fundo::skip_spaces(text.data(), end);
    EXPECT_EQ(start, text.data() + 5);
    std::u16string word = u"stale";
    // read_word replaces the old content, stops at the next space and returns a pointer to that
    // space.
    const char16_t* after = fundo::read_word(word, start, end);
    EXPECT_EQ(word, u"word");
    EXPECT_EQ(*after, u' ');
    after = fundo::read_word(word, fundo::skip_spaces(after, end), end);
    EXPECT_EQ(word, u"next");
    EXPECT_EQ(after, end);
    EXPECT_EQ(fundo::skip_spaces(end, end), end);

    const std::u16string blanks = u"   ";
    EXPECT_EQ(fundo::skip_spaces(blanks.data(), blanks.data() + 3), blanks.data() + 3);
    // U+2003 counts as a space, but the no-break space U+00A0 does not.
    EXPECT_TRUE(fundo::is_space(u'\u2003'));
    EXPECT_FALSE(fundo::is_space(u'\u00A0'));
    EXPECT_TRUE(fundo::is_digit('7'));
    EXPECT_FALSE(fundo::is_digit(u'x'));
}

// ---- Formatting ------------------------------------------------------------------------------

TEST(TextFormat, Numbers)
{
    struct Case {
        NumberText text;
        std::string expected;
    };
    // format_double always writes six decimals and rounds: 2.0000005 gives 2.000001. It keeps the
    // sign of a negative value that rounds to zero, and 1e20 comes out as all of its digits rather
    // than in exponent form.
    const Case cases[] = {
        {fundo::format_int(0), "0"},
        {fundo::format_int(-42), "-42"},
        {fundo::format_int(std::numeric_limits<int>::min()), "-2147483648"},
        {fundo::format_long(9000000000L), "9000000000"},
        {fundo::format_unsigned(4294967295u), "4294967295"},
        {fundo::format_double(1.5), "1.500000"},
        {fundo::format_double(0.1), "0.100000"},
        {fundo::format_double(-0.0000004), "-0.000000"},
        {fundo::format_double(2.0000005), "2.000001"},
        {fundo::format_double(123456789.125), "123456789.125000"},
        {fundo::format_double(1e20), "100000000000000000000.000000"},
        {fundo::format_double(std::numeric_limits<double>::infinity()), "inf"},
        {fundo::format_double(-std::numeric_limits<double>::infinity()), "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text.narrow(), c.expected);
    // wide gives the same characters as narrow, as UTF-16.
    EXPECT_EQ(fundo::format_int(-7).wide(), u"-7");
}

TEST(TextFormat, HugeDoubleKeepsEveryDigit)
{
    // The most negative double has 309 integer digits, so NumberText must hold 317 characters, and
    // length counts all of them.
    NumberText largest = fundo::format_double(-std::numeric_limits<double>::max());
    // Sign, 309 integer digits, the point and six decimals.
    EXPECT_EQ(largest.length(), 1 + 309 + 1 + 6);
    EXPECT_EQ(largest.narrow().substr(0, 8), "-1797693");
    EXPECT_EQ(largest.narrow().substr(largest.narrow().size() - 7), ".000000");
}

TEST(TextFormat, NumbersIgnoreTheGlobalLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Under the comma locale the decimal point stays "." and no digit grouping appears.
    EXPECT_EQ(fundo::format_double(1.5).narrow(), "1.500000");
    EXPECT_EQ(fundo::format_int(1234567).narrow(), "1234567");
    double value = 0;
    EXPECT_TRUE(fundo::parse_double(u"2.25", value));
    EXPECT_EQ(value, 2.25);
}

TEST(TextFormat, Bools)
{
    // format_bool returns a row only for 1 and 0. Any other int gives nullptr rather than being
    // treated as true.
    const fundo::BoolName* row = fundo::format_bool(1);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->narrow_name, "true");
    row = fundo::format_bool(0);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->narrow_name, "false");
    EXPECT_EQ(fundo::format_bool(2), nullptr);
    EXPECT_EQ(fundo::format_bool(-1), nullptr);

    std::u16string text = u"old";
    EXPECT_TRUE(fundo::to_text(true, text));
    EXPECT_EQ(text, u"true");
    EXPECT_TRUE(fundo::to_text(false, text));
    EXPECT_EQ(text, u"false");
    // to_text also has an int overload, and it replaces the earlier text.
    fundo::to_text(-15, text);
    EXPECT_EQ(text, u"-15");
}

// ---- Parsing --------------------------------------------------------------------------------

TEST(TextParse, Int)
{
    struct Case {
        std::u16string text;
        bool ok;
        int value; // what the output holds afterwards (it starts as 99)
    };
    // Leading blanks are skipped, one optional sign is read, and digits are read up to the first
    // non-digit. 4294967296 and 4294967297 are refused even though they would wrap to 0 and 1 in
    // 32 bits, and leading zeros do not count toward the limit. If the text ends before any digit,
    // the output is kept. If another character stands where the first digit should be, the output
    // becomes 0.
    const Case cases[] = {
        {u"  -42abc", true, -42},
        {u"+7", true, 7},
        {u"\t\n 12 34", true, 12},
        {u"0", true, 0},
        {u"-0", true, 0},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, std::numeric_limits<int>::min()},
        {u"2147483648", false, 99}, // numbers that do not fit are refused, the output kept
        {u"-2147483649", false, 99},
        {u"4294967296", false, 99},
        {u"4294967297", false, 99},
        {u"-4294967297", false, 99},
        {u"99999999999999999999999x", false, 99},
        {u"00000000000000000000042", true, 42},
        {u"+", false, 99},
        {u"-", false, 99},
        {u"", false, 99},
        {u"   ", false, 99},
        {u"abc", false, 0}, // the parser stores 0 when no digit follows
        {u"- 5", false, 0},
        {u"+-5", false, 0},
        {u"\uFF15", false, 0}, // a full-width five is no decimal digit
    };
    for (const Case& c : cases) {
        // The 99 sentinel shows whether the parser wrote the output.
        int value = 99;
        EXPECT_EQ(fundo::parse_int(c.text, value), c.ok)
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextParse, IntReturnsPositionAfterDigits)
{
    const char* text = " -12x";
    int value = 0;
    // The returned pointer sits just after the last digit: for " -12x" that is text + 4, at the
    // "x". An empty range gives nullptr.
    EXPECT_EQ(fundo::parse_int_narrow(value, text, text + 5), text + 4);
    EXPECT_EQ(value, -12);
    EXPECT_EQ(fundo::parse_int_narrow(value, text, text), nullptr);
    const std::u16string wide = u"305";
    // The end limit cuts "305" to "30".
    EXPECT_EQ(fundo::parse_int_wide(value, wide.data(), wide.data() + 2), wide.data() + 2);
    EXPECT_EQ(value, 30);
}

TEST(TextParse, Double)
{
    struct Case {
        std::string text;
        bool ok;
        double value;         // when ok
        std::size_t consumed; // characters used, when ok
    };
    // At least one digit is needed before or after the point, so "." and ".e5" fail. The point is
    // consumed even when no fraction digits follow. An "e" or "E" must be followed by a readable
    // integer, otherwise the whole parse fails rather than stopping before the "e". Underflow
    // gives 0, overflow is refused, and a zero mantissa allows any exponent that fits.
    const Case cases[] = {
        {"1.5e2", true, 150.0, 5},
        {"2.", true, 2.0, 2}, // the point is consumed, no fraction starts
        {"2.x", true, 2.0, 2},
        {".5", true, 0.5, 2},
        {"-.25", true, -0.25, 4},
        {"  +3.75 rest", true, 3.75, 7},
        {"0.3", true, 0.3, 3},
        {"0.1", true, 0.1, 3},
        {"47.123456", true, 47.123456, 9},
        {"-8.987654321", true, -8.987654321, 12},
        {"1E3", true, 1000.0, 3},
        {"1e+3", true, 1000.0, 4},
        {"25e-1", true, 2.5, 5},
        {"1e 2", true, 100.0, 4}, // the exponent is read by the integer parser, blanks and all
        {"123456789012345678901234567890", true, 1.2345678901234568e29, 30},
        {"1e-400", true, 0.0, 6}, // below the smallest double: the nearest one, 0
        {"0e400", true, 0.0, 5},
        {"0e2147483647", true, 0.0, 12},
        {"1e400", false, 0, 0}, // beyond the largest double: refused
        {"-1e400", false, 0, 0},
        {"1e308", true, 1e308, 5},
        {"1e309", false, 0, 0},
        {"1" + std::string(400, '0'), false, 0, 0},
        {"1e4294967297", false, 0, 0}, // an exponent that does not fit
        {"1e-4294967297", false, 0, 0},
        {"1e2147483648", false, 0, 0},
        {"1e", false, 0, 0},
        {"1e+", false, 0, 0},
        {"1ex", false, 0, 0},
        {".", false, 0, 0},
        {".e5", false, 0, 0},
        {"-", false, 0, 0},
        {"", false, 0, 0},
        {"  ", false, 0, 0},
        {"x1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The -1 sentinel shows that a failed parse does not write the output.
        double narrow_value = -1;
        const char* narrow_end =
            fundo::parse_double_narrow(narrow_value, c.text.data(), c.text.data() + c.text.size());
        std::u16string wide(c.text.begin(), c.text.end());
        double wide_value = -1;
        const char16_t* wide_end =
            fundo::parse_double_wide(wide_value, wide.data(), wide.data() + wide.size());
        // The narrow and wide parsers must agree on success, on the value and on how many
        // characters they use.
        ASSERT_EQ(narrow_end != nullptr, c.ok) << c.text;
        ASSERT_EQ(wide_end != nullptr, c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(narrow_value, -1) << c.text;
            continue;
        }
        EXPECT_EQ(narrow_value, c.value) << c.text;
        EXPECT_EQ(wide_value, c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(narrow_end - c.text.data()), c.consumed) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(wide_end - wide.data()), c.consumed) << c.text;
    }
}

TEST(TextParse, DoubleReadsBackWhatFormatWrote)
{
    // Six decimals are enough for these values to survive a round trip: formatting what was read
    // back gives the same text. 1e15 + 0.5 is exactly representable, so it survives too.
    for (double value : {0.0, 1.0, -1.5, 0.1, 47.000001, -122.419416, 8848.86, 1e15 + 0.5}) {
        std::u16string text = fundo::format_double(value).wide();
        double back = 0;
        ASSERT_TRUE(fundo::parse_double(text, back));
        EXPECT_EQ(fundo::format_double(back).wide(), text);
    }
}

TEST(TextParse, ManyDigitsDoNotOverflow)
{
    // 5000 nines, about 1e5000, are refused and the value is left as it was.
    std::string digits(5000, '9');
    double value = 0;
    // Beyond the largest double: refused, not read as infinity.
    EXPECT_EQ(fundo::parse_double_narrow(value, digits.data(), digits.data() + digits.size()),
              nullptr);
    EXPECT_EQ(value, 0.0);
    // A 1 in the 5001st decimal place underflows to 0, but the parse still succeeds.
    std::string fraction = "0." + std::string(5000, '0') + "1";
    ASSERT_NE(fundo::parse_double_narrow(value, fraction.data(), fraction.data() + fraction.size()),
              nullptr);
    EXPECT_EQ(value, 0.0);
}

TEST(TextParse, Bool)
{
    struct Case {
        std::u16string text;
        bool ok;
        bool value;
    };
    // The accepted forms are all lower case, a capital first letter, all upper case, "1" and "0".
    // Blanks, mixed case and longer digit strings are refused.
    const Case cases[] = {
        {u"true", true, true},   {u"True", true, true},    {u"TRUE", true, true},
        {u"1", true, true},      {u"false", true, false},  {u"False", true, false},
        {u"FALSE", true, false}, {u"0", true, false},      {u"tRUE", false, false},
        {u"TrUe", false, false}, {u" true", false, false}, {u"true ", false, false},
        {u"yes", false, false},  {u"on", false, false},    {u"", false, false},
        {u"01", false, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value shows whether the parser wrote the
        // output.
        bool value = !c.value;
        EXPECT_EQ(fundo::parse_bool(c.text, value), c.ok)
            << std::string(c.text.begin(), c.text.end());
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, !c.value) << "output must stay unchanged";
    }
}

TEST(TextParse, IgnoresTheGlobalLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    double value = 0;
    EXPECT_TRUE(fundo::parse_double(u"1.5", value));
    EXPECT_EQ(value, 1.5);
    // The comma is not part of the number, so "1,5" succeeds as 1 with the rest left unread.
    EXPECT_TRUE(fundo::parse_double(u"1,5", value));
    EXPECT_EQ(value, 1.0);
}

// ---- String builder -------------------------------------------------------------------------

TEST(TextBuilder, AppendsChain)
{
    std::u16string text = u"x";
    // Each append returns the string, so the calls chain. The innermost call runs first, giving
    // "=", then "[", then 80 as U+20AC, then -3.
    fundo::append_int(
        fundo::append_narrow(fundo::append_text(fundo::append_string(text, u"="), u"["), "\x80"),
        -3);
    EXPECT_EQ(text, u"x=[\u20AC-3");
    // An unmappable byte means nothing is appended, not even "bad". Null pointers also append
    // nothing.
    fundo::append_narrow(text, "bad\x81");
    EXPECT_EQ(text, u"x=[\u20AC-3");
    fundo::append_text(text, nullptr);
    fundo::append_narrow(text, nullptr);
    EXPECT_EQ(text, u"x=[\u20AC-3");

    const std::u16string base = u"ab";
    // append_char on a const string returns a new string and leaves base unchanged.
    EXPECT_EQ(fundo::append_char(base, u'c'), u"abc");
    EXPECT_EQ(base, u"ab");

    std::string narrow = "n";
    // The narrow versions convert UTF-16 to bytes. The unmappable U+4E2D adds nothing, and the
    // string stays as it was.
    fundo::append_text_narrow(fundo::append_int_narrow(narrow, 12), u"\u00E9");
    EXPECT_EQ(narrow, "n12\xE9");
    fundo::append_text_narrow(narrow, u"\u4E2D");
    EXPECT_EQ(narrow, "n12\xE9");
}

// ---- Output stream --------------------------------------------------------------------------

TEST(TextStream, EachPutIsOneWrite)
{
    RecordingStream stream;
    // Each put is one write call, and the chain runs innermost first. The double is formatted as
    // format_double writes it, and nothing flushes.
    fundo::stream_put_double(
        fundo::stream_put_int(
            fundo::stream_put_narrow(
                fundo::stream_put_string(fundo::stream_put_text(stream, u"a="), u"b"), "\xE9"),
            -5),
        0.1);
    const std::vector<std::u16string> expected = {u"a=", u"b", u"\u00E9", u"-5", u"0.100000"};
    EXPECT_EQ(stream.pieces, expected);
    EXPECT_EQ(stream.flushes, 0);
}

TEST(TextStream, Operators)
{
    RecordingStream stream;
    std::u16string name = u"n";
    // Fifteen operands give fifteen pieces. Every integer width is supported, and the char '\xE9'
    // goes through the code page to U+00E9.
    stream << u"x=" << 5 << u' ' << name << std::u16string_view(u"|") << "c" << std::string("s")
           << 7u << -8L << 9UL << -10LL << 11ULL << 1.5 << '\xE9' << u"\n";
    EXPECT_EQ(stream.text(), u"x=5 n|cs7-89-10111.500000\u00E9\n");
    EXPECT_EQ(stream.pieces.size(), 15u);
    stream.flush();
    EXPECT_EQ(stream.flushes, 1);
}

} // namespace
