/*
 * Swaps in the wait cursor on construction and puts back the saved cursor on destruction.
 */
#include "ui/draw/wait_cursor.h"

namespace vestro {

WaitCursor::WaitCursor() : previous_(platform::current_cursor())
{
    platform::set_cursor(platform::load_cursor(platform::IDC_WAIT));
}

WaitCursor::~WaitCursor()
{
    platform::set_cursor(previous_);
}

} // namespace vestro
