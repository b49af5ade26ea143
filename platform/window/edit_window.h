#pragma once

// The platform's single-line edit window, class "EDIT" (created as "edit" too, in any case):
// the text is the window's text; typing inserts at the caret or replaces the selection,
// Backspace and Delete remove, Left, Right, Home and End move the caret (with Shift they
// stretch the selection), Ctrl+C, Ctrl+X and Ctrl+V (and WM_COPY, WM_CUT, WM_PASTE) go through
// the clipboard, and a finished input-method composition is inserted whole. A read-only edit
// moves its caret but changes nothing. In the numbers input mode only digits are typed.
//
// Every change of the text, also by WM_SETTEXT, sends the parent WM_COMMAND with EN_CHANGE in
// the high 16 bits of wparam (the low 16, the id, are 0: windows here have no ids) and lparam
// the window; setting the text it already has changes nothing. The window draws its text in the
// shell's look, with the selection and, while it has the focus, the caret; WS_BORDER adds a frame.
// UI thread.

#include "platform/window/window_types.h"

#include <cstdint>

namespace platform {

inline constexpr const char16_t* edit_window_class = u"EDIT";

// Edit messages.
inline constexpr std::uint32_t EM_GETSEL = 0x00B0;      // result: start low 16 bits, end high 16
inline constexpr std::uint32_t EM_SETSEL = 0x00B1;      // wparam anchor, lparam caret (-1: the end)
inline constexpr std::uint32_t EM_SETREADONLY = 0x00CF; // wparam non-zero: read-only
inline constexpr std::uint32_t EM_GETINPUTMODE = 0x00DD;
inline constexpr std::uint32_t EM_SETINPUTMODE = 0x00DE; // lparam the mode
inline constexpr std::uint32_t WM_CUT = 0x0300;
inline constexpr std::uint32_t WM_COPY = 0x0301;
inline constexpr std::uint32_t WM_PASTE = 0x0302;

// Input modes.
inline constexpr LParam IM_SPELL = 0;
inline constexpr LParam IM_NUMBERS = 2;
inline constexpr LParam IM_TEXT = 3;

// Notification of the parent.
inline constexpr unsigned EN_CHANGE = 0x0300;

// Edit styles.
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000u;

namespace detail {
// Registers the class when `name` names it; true when it does.
bool register_edit_class_for(const std::u16string& name, std::u16string& registered_name);
} // namespace detail

} // namespace platform
