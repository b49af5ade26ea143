/*
 * Keeps the process's current cursor in one atomic, so reads and swaps need no lock; a handle is
 * just a standard cursor's number, checked against standard_cursors.
 */
#include "platform/window/cursor.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<CursorHandle> current{CursorHandle::none};

constexpr int standard_cursors[] = {
    IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,    IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE,    IDC_SIZENESW,
    IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_HAND,    IDC_APPSTARTING, IDC_HELP};

} // namespace

CursorHandle load_cursor(int id)
{
    for (int standard : standard_cursors)
        if (standard == id)
            return CursorHandle(id);
    return CursorHandle::none;
}

CursorHandle set_cursor(CursorHandle cursor)
{
    return current.exchange(cursor);
}

CursorHandle current_cursor()
{
    return current.load();
}

} // namespace platform
