/*
 * Sets the current cursor, falling back to the arrow for none.
 */
#include "ui/form/show_cursor.h"

namespace vestro {

void show_cursor(Cursor cursor)
{
    // A function-local static, so the arrow is loaded on the first call only.
    static const Cursor arrow = platform::load_cursor(platform::IDC_ARROW);
    platform::set_cursor(cursor != Cursor::none ? cursor : arrow);
}

} // namespace vestro
