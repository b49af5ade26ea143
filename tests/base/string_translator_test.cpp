/*
 * Tests how StringTranslator turns language text into a key-to-text table, how it looks keys up
 * with a fallback, and how it loads from readers and files. The parse helper sends bytes through a
 * MemoryReader into load and returns the table, so the format cases compare whole tables. Bytes
 * that start with FF FE and have an even length are read as little-endian UTF-16; any other bytes
 * are read as 8-bit text. A successful load adds to the existing table and records the file name.
 * A failed load leaves both the table and the name as they were. The file tests write real files
 * into a ScratchFolder, which is removed when each test ends.
 */
#include "base/fundo/string_translator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fundo/memory_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16le.h"

namespace {

using Table = std::map<std::u16string, std::u16string>;

// Puts the two mark bytes FF FE in front of the UTF-16LE encoding, so the translator takes the
// UTF-16 path. Without them the same bytes are read as 8-bit text, as Utf16WithoutMarkIsNotUtf16
// shows.
std::string utf16le_with_mark(const std::u16string& text)
{
    return "\xFF\xFE" + test_support::utf16le(text);
}

// Loads the bytes into a fresh translator and returns its whole table. A failed load is recorded
// as a test failure, but the empty table is still returned, and UndefinedEightBitByteLoadsNothing
// compares against that empty table.
Table parse(const std::string& bytes)
{
    fundo::StringTranslator translator;
    // MemoryReader takes a 32-bit length. The largest input here fits with room to spare:
    // HugeLineWithoutEnd has 2 mark bytes plus 200006 characters of 2 bytes each, 400014 bytes in
    // all.
    fundo::MemoryReader reader(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_TRUE(translator.load(reader, u"memory"));
    return translator.table();
}

// One row of the format table: a label printed when the row fails, the text before it is encoded,
// and the table that text must produce.
struct FormatCase {
    const char* name;
    std::u16string text;
    Table expected;
};

// The cases show the rules. A key is the first run of non-blank characters. If that run ends in
// "=", the "=" is dropped and the rest of the line, blanks and tabs included, is the text.
// Otherwise the text starts after the blanks on the same line, or failing that on the next
// non-blank line, or is empty at the end of input. Trailing blanks stay in the text. A key of "="
// alone gives no entry. A line starting with "//", even after blanks, is skipped. CR, LF and CRLF
// end lines, but U+2029 does not.
const FormatCase format_cases[] = {
    {"key, blank line, text", u"Max_speed\r\n\r\nMax speed\r\n", {{u"Max_speed", u"Max speed"}}},
    {"key= at line end is empty", u"Key=\r\nOther= x\r\n", {{u"Key", u""}, {u"Other", u" x"}}},
    {"key= keeps the leading blank", u"Key= Text\r\n", {{u"Key", u" Text"}}},
    {"key alone takes the next line", u"Key\nNext line\n", {{u"Key", u"Next line"}}},
    {"key and text on one line", u"Pushpin   Pin it  \n", {{u"Pushpin", u"Pin it  "}}},
    {"comments", u"//comment\n// comment = x\n  //indented\nA= 1\n//\n", {{u"A", u" 1"}}},
    {"slash keys are ordinary", u"/ slash\n/x= y\n", {{u"/", u"slash"}, {u"/x", u" y"}}},
    {"the last entry wins", u"K= one\nK\ntwo\n", {{u"K", u"two"}}},
    {"= alone gives no entry", u"=\n= text\nA= b\n", {{u"A", u" b"}}},
    {"= inside a key", u"a=b c\n", {{u"a=b", u"c"}}},
    {"key=text is one key", u"Key=Text\nNext\n", {{u"Key=Text", u"Next"}}},
    {"key at the end of the text", u"A= 1\nLast", {{u"A", u" 1"}, {u"Last", u""}}},
    {"key followed only by blanks", u"Lonely \r\n \r\n", {{u"Lonely", u""}}},
    {"no final line end", u"A= no end", {{u"A", u" no end"}}},
    {"lone CR ends lines", u"A= 1\rB 2\r", {{u"A", u" 1"}, {u"B", u"2"}}},
    {"Unicode spaces separate", u"\u3000K\u2003text\u2029L=x", {{u"K", u"text\u2029L=x"}}},
    {"tabs stay in the text", u"K=\ta\tb\t\n", {{u"K", u"\ta\tb\t"}}},
    {"keys are case-sensitive", u"k lower\nK upper\n", {{u"k", u"lower"}, {u"K", u"upper"}}},
    {"empty text", u"", {}},
    {"only blanks", u" \r\n\t ", {}},
};

// Every case goes through the UTF-16 path. Streaming the label after the check names the failing
// case.
TEST(StringTranslatorFormat, Utf16WithMark)
{
    for (const FormatCase& c : format_cases) {
        EXPECT_EQ(parse(utf16le_with_mark(c.text)), c.expected) << c.name;
    }
}

// The bytes FC, DF and 80 are expected as U+00FC, U+00DF and U+20AC, so 8-bit text goes through a
// code page rather than being taken as Latin-1 code points. The literal is split after \xDF
// because a hex escape would otherwise swallow the "e" that follows.
TEST(StringTranslatorFormat, EightBitGivesTheSameEntries)
{
    // The same content in the ANSI code page (only the cases that it can hold, and of odd or even
    // length alike: without the mark, 8-bit text is the only choice).
    const std::string text = "Max_speed\r\n\r\nMax speed\r\nKey=\r\nGr\xFC\xDF"
                             "e= \x80 5\r\n";
    EXPECT_EQ(parse(text), (Table{{u"Max_speed", u"Max speed"},
                                  {u"Key", u""},
                                  {u"Gr\u00FC\u00DF"
                                   u"e",
                                   u" \u20AC 5"}}));
}

// The mark plus "k v" makes three bytes, an odd length that cannot be UTF-16. The mark is
// therefore read as two 8-bit characters, U+00FF and U+00FE, and they become part of the key.
TEST(StringTranslatorFormat, OddLengthWithMarkIsEightBit)
{
    const std::string text = "\xFF\xFEk v";
    ASSERT_EQ(text.size() % 2, 1u);
    EXPECT_EQ(parse(text), (Table{{u"\u00FF\u00FEk", u"v"}}));
}

TEST(StringTranslatorFormat, Utf16WithoutMarkIsNotUtf16)
{
    // Read as 8-bit, every other byte is a NUL, which is neither a blank nor a line end.
    std::string text = utf16le_with_mark(u"A b\n").substr(2);
    // substr(2) removes the mark. The NUL byte after "A" is neither a blank nor a line end, so it
    // stays in the key and no entry named plain "A" appears.
    Table table = parse(text);
    EXPECT_EQ(table.count(u"A"), 0u);
}

TEST(StringTranslatorFormat, UndefinedEightBitByteLoadsNothing)
{
    // 0x81 has no mapping, so the whole load fails. Even the earlier valid line "A 1" adds no
    // entry.
    EXPECT_EQ(parse("A 1\nB \x81\n"), Table{});
}

TEST(StringTranslatorFormat, HugeLineWithoutEnd)
{
    std::u16string text = u"Long= " + std::u16string(200000, u'x');
    Table table = parse(utf16le_with_mark(text));
    ASSERT_EQ(table.size(), 1u);
    // 200001 is the blank after "=" plus the 200000 x's. The line needs no line end, and it is not
    // cut short.
    EXPECT_EQ(table[u"Long"].size(), 200001u);
}

// Lookups are case-sensitive. A missing key returns the default that was passed in, and so does
// any lookup on an empty translator.
TEST(StringTranslator, TranslateFallsBackToTheDefault)
{
    fundo::StringTranslator translator;
    translator.add_entries(u"Max_speed\nMax speed\n");
    EXPECT_EQ(translator.translate(u"Max_speed", u"Max_speed"), u"Max speed");
    EXPECT_EQ(translator.translate(u"max_speed", u"max_speed"), u"max_speed");
    EXPECT_EQ(translator.translate(u"Missing", u"fallback"), u"fallback");
    EXPECT_EQ(fundo::StringTranslator().translate(u"X", u"X"), u"X");
}

// A reader that reports an error makes load return false. The entry from add_entries survives, "B
// 2" is not merged, and the file name, which add_entries never sets, stays empty.
TEST(StringTranslator, FailedReaderChangesNothing)
{
    fundo::StringTranslator translator;
    translator.add_entries(u"A 1");
    fundo::MemoryReader reader("B 2", 3);
    reader.add_error(u"broken");
    EXPECT_FALSE(translator.load(reader, u"broken.lng"));
    EXPECT_EQ(translator.table(), (Table{{u"A", u"1"}}));
    EXPECT_EQ(translator.file_name(), u"");
}

class StringTranslatorFile : public testing::Test {
protected:
    // Writes the bytes into the scratch folder and returns the path as wide text, which is the
    // form load and from_file take.
    std::u16string write(const std::string& name, const std::string& bytes)
    {
        folder_.write(name, bytes);
        return folder_.wide(name);
    }

    test_support::ScratchFolder folder_;
};

// Each load merges into the table. A later file overrides equal keys: B from the 8-bit file
// replaces B from the UTF-16 file. file_name follows the last successful load.
TEST_F(StringTranslatorFile, LoadAddsToTheTableAndRemembersTheFile)
{
    std::u16string english = write("English.lng", utf16le_with_mark(u"A a\nB b\n"));
    std::u16string german = write("Deutsch.lng", "B \xFC\nC c\n");

    fundo::StringTranslator translator;
    EXPECT_EQ(translator.file_name(), u"");
    ASSERT_TRUE(translator.load(english));
    EXPECT_EQ(translator.file_name(), english);
    ASSERT_TRUE(translator.load(german));
    EXPECT_EQ(translator.file_name(), german);
    EXPECT_EQ(translator.table(), (Table{{u"A", u"a"}, {u"B", u"\u00FC"}, {u"C", u"c"}}));
}

// A missing file fails the same way a broken reader does: the table and the name stay. from_file
// on a missing file gives an empty translator with no name.
TEST_F(StringTranslatorFile, MissingFileChangesNothing)
{
    std::u16string english = write("English.lng", "A a\n");
    fundo::StringTranslator translator = fundo::StringTranslator::from_file(english);
    EXPECT_EQ(translator.translate(u"A", u"A"), u"a");

    std::string missing = folder_.file("Missing.lng").string();
    EXPECT_FALSE(translator.load(std::u16string(missing.begin(), missing.end())));
    EXPECT_EQ(translator.file_name(), english);
    EXPECT_EQ(translator.table(), (Table{{u"A", u"a"}}));

    fundo::StringTranslator none =
        fundo::StringTranslator::from_file(std::u16string(missing.begin(), missing.end()));
    EXPECT_TRUE(none.table().empty());
    EXPECT_EQ(none.file_name(), u"");
}

// A zero-byte file counts as a successful load: nothing is added, but the name is recorded.
TEST_F(StringTranslatorFile, EmptyFileLoads)
{
    std::u16string empty = write("Empty.lng", "");
    fundo::StringTranslator translator;
    EXPECT_TRUE(translator.load(empty));
    EXPECT_TRUE(translator.table().empty());
    EXPECT_EQ(translator.file_name(), empty);
}

} // namespace
