/*
 * Tests the platform clipboard wrapper. Each Clipboard object holds the clipboard for as long as
 * it lives, and only one object can hold it at a time. Data is kept as byte blocks per format,
 * with text stored as little-endian UTF-16 that ends in a zero unit. SetUp empties the clipboard
 * through a short-lived holder, so each test starts with no formats.
 */
#include "platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Clipboard;
using platform::ClipboardBlock;

// Lays each UTF-16 unit out low byte first, so u"A" becomes {0x41, 0x00}.
ClipboardBlock units(std::u16string_view text)
{
    ClipboardBlock block;
    for (char16_t unit : text) {
        block.push_back(std::uint8_t(unit));
        block.push_back(std::uint8_t(unit >> 8));
    }
    return block;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clipboard clipboard;
        ASSERT_TRUE(clipboard.is_open());
        clipboard.empty();
    }
};

TEST_F(ClipboardTest, TextGoesRoundAsUtf16WithItsZeroUnit)
{
    const std::u16string text = u"Gr\u00fc\u00dfe \U0001F600 & tabs\tand\r\nlines";
    {
        Clipboard clipboard;
        ASSERT_TRUE(clipboard.set_text(text));
    }
    Clipboard clipboard;
    const auto block = clipboard.data(platform::CF_UNICODETEXT);
    ASSERT_TRUE(block);
    // The stored block includes the terminating zero unit, but text() returns the string without
    // it.
    EXPECT_EQ(*block, units(text + u'\0'));
    EXPECT_EQ(clipboard.text(), text);
}

TEST_F(ClipboardTest, BlocksAreKeptAsGivenByFormat)
{
    Clipboard clipboard;
    const ClipboardBlock odd{'a', 0, 'b'};
    ASSERT_TRUE(clipboard.set_data(platform::CF_UNICODETEXT, odd));
    ASSERT_TRUE(clipboard.set_data(platform::CF_TEXT, ClipboardBlock{'x', 0}));
    EXPECT_EQ(clipboard.data(platform::CF_UNICODETEXT), odd) << "the reader checks the size";
    // {'a',0,'b'} is one full unit 'a' plus a dangling 'b', so text() yields only "a".
    EXPECT_EQ(clipboard.text(), u"a") << "an odd last byte is no unit";
    EXPECT_EQ(clipboard.data(platform::CF_TEXT), (ClipboardBlock{'x', 0}));
    EXPECT_FALSE(clipboard.data(7));

    const ClipboardBlock inner_zero = units(std::u16string(u"ab\0cd\0", 6));
    ASSERT_TRUE(clipboard.set_data(platform::CF_UNICODETEXT, inner_zero));
    // text() stops at the first zero unit, so the units after "ab" are not returned.
    EXPECT_EQ(clipboard.text(), u"ab");
    ASSERT_TRUE(clipboard.set_data(platform::CF_UNICODETEXT, {}));
    EXPECT_EQ(clipboard.data(platform::CF_UNICODETEXT), ClipboardBlock{});
    EXPECT_EQ(clipboard.text(), u"");

    ASSERT_TRUE(clipboard.empty());
    EXPECT_FALSE(clipboard.data(platform::CF_UNICODETEXT));
    EXPECT_FALSE(clipboard.data(platform::CF_TEXT));
    // With no text format present, text() gives an empty optional, unlike the empty string
    // returned at 513 when an empty block exists.
    EXPECT_FALSE(clipboard.text());
}

TEST_F(ClipboardTest, OneHolderAtATime)
{
    {
        Clipboard first;
        ASSERT_TRUE(first.is_open());
        ASSERT_TRUE(first.set_text(u"kept"));
        Clipboard second;
        EXPECT_FALSE(second.is_open());
        // While the first holder is alive, every call on the second fails and changes nothing.
        EXPECT_FALSE(second.empty());
        EXPECT_FALSE(second.set_text(u"lost"));
        EXPECT_FALSE(second.text());
    }
    Clipboard again;
    ASSERT_TRUE(again.is_open()) << "the failed holder did not close the clipboard of the first";
    EXPECT_EQ(again.text(), u"kept");
}

} // namespace
