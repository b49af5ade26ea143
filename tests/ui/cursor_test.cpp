/*
 * Checks that parse_cursor maps each of twelve system cursor names to the cursor that
 * platform::load_cursor returns for the id paired with it, and that any text not matching a name
 * exactly, by case and length, gives Cursor::none.
 */
#include "ui/draw/cursor.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseCursor, NamesTheSystemCursorsWholeAndCaseSensitive)
{
    const struct {
        const char16_t* name;
        int id;
    } names[] = {{u"ARROW", 32512},    {u"HAND", 32649},   {u"IBEAM", 32513},
                 {u"SIZENESW", 32643}, {u"SIZENS", 32645}, {u"SIZENWSE", 32642},
                 {u"SIZEWE", 32644},   {u"WAIT", 32514},   {u"SIZEALL", 32646},
                 {u"NO", 32648},       {u"HELP", 32651},   {u"APPSTARTING", 32650}};
    // Streaming the id names the failing entry, since the char16_t name is not printed.
    for (const auto& entry : names)
        EXPECT_EQ(vestro::parse_cursor(entry.name), platform::load_cursor(entry.id)) << entry.id;
    EXPECT_NE(vestro::parse_cursor(u"ARROW"), vestro::Cursor::none);
    EXPECT_NE(vestro::parse_cursor(u"WAIT"), vestro::Cursor::none);
    // Near misses: the empty text, other letter cases, an extra letter, and a leading or trailing
    // blank.
    for (const char16_t* other : {u"", u"arrow", u"Wait", u"ARROWS", u" ARROW", u"NO "})
        EXPECT_EQ(vestro::parse_cursor(other), vestro::Cursor::none);
}

} // namespace
