#pragma once

// Shows the cursor of the control under the pointer.

#include "ui/draw/cursor.h"

namespace vestro {

// Makes a cursor current; none shows the arrow (loaded once per process).
void show_cursor(Cursor cursor);

} // namespace vestro
