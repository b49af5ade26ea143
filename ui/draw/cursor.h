#pragma once

// The cursors a skin names: a control's "Cursor" property is the name of a system cursor.

#include <string_view>

#include "platform/window/cursor.h"

namespace vestro {

// A platform cursor handle; none for no cursor.
using Cursor = platform::CursorHandle;

// The system cursor of that name: "ARROW", "HAND", "IBEAM", "SIZENESW", "SIZENS", "SIZENWSE",
// "SIZEWE", "WAIT", "SIZEALL", "NO", "HELP", "APPSTARTING" (whole and case-sensitive); none for
// any other text.
Cursor parse_cursor(std::u16string_view name);

} // namespace vestro
