#pragma once

// The mouse cursor of the process. A handheld shows none until the program asks for one; the
// program shows the wait cursor over long operations. The display backends read the current
// cursor when they present the screen (the headless display may ignore it).
//
// The standard cursors are loaded by their numbers; their handles are those numbers. Safe from
// any thread.

#include <cstdint>

namespace platform {

enum class CursorHandle : std::uint32_t { none = 0 };

// The standard cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
inline constexpr int IDC_APPSTARTING = 32650;
inline constexpr int IDC_HELP = 32651;

// The standard cursor of the number; none for numbers that are not standard cursors.
CursorHandle load_cursor(int id);

// Makes the cursor current and returns the one current before. Setting none hides the cursor.
CursorHandle set_cursor(CursorHandle cursor);

// None at start.
CursorHandle current_cursor();

} // namespace platform
