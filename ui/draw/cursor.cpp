/*
 * Maps a skin's cursor name to a system cursor handle by a linear search of a fixed table.
 */
#include "ui/draw/cursor.h"

namespace vestro {

namespace {

struct CursorName {
    std::u16string_view name;
    int id;
};

constexpr CursorName cursor_names[] = {
    {u"ARROW", 32512},   {u"HAND", 32649},     {u"IBEAM", 32513},  {u"SIZENESW", 32643},
    {u"SIZENS", 32645},  {u"SIZENWSE", 32642}, {u"SIZEWE", 32644}, {u"WAIT", 32514},
    {u"SIZEALL", 32646}, {u"NO", 32648},       {u"HELP", 32651},   {u"APPSTARTING", 32650},
};

} // namespace

Cursor parse_cursor(std::u16string_view name)
{
    // The match is exact and case-sensitive; an unknown name yields Cursor::none without loading
    // anything.
    for (const CursorName& entry : cursor_names)
        if (entry.name == name)
            return platform::load_cursor(entry.id);
    return Cursor::none;
}

} // namespace vestro
