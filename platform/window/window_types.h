#pragma once

// Types and numbers of the window system: handles, messages, styles, rectangles.
// Message and style numbers keep the values the program was written against, so that the
// program's own numbers (WM_USER + 5, WM_USER + 33 ...) and the values it logs stay as they are.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A window: a small integer, 0 for "no window". Windows of other processes found through the
// window directory get handles of this process too (see `enum_windows`).
using WindowHandle = std::uint32_t;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A window procedure. Procedures are plain functions: a procedure that needs its object finds
// it through the window (user data, extra bytes or a table keyed by the handle).
using WindowProc = LResult (*)(WindowHandle window, std::uint32_t message, WParam wparam,
                               LParam lparam);

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One queued message as the get and peek calls return it.
struct Message {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    std::uint32_t time = 0; // tick count when it was queued; for input, when it was given
    Point point;            // pointer position (screen) when it was queued
    // Key-down input only: the character the key produces on the keyboard that sent it (0 when
    // none); `translate_message` queues it as WM_CHAR. Filled by the display backend.
    char16_t key_char = 0;
    // A press that is the second tap of a double tap (input.h), whatever window took the first:
    // the tick count when the first was given.
    std::optional<std::uint32_t> first_tap_time;
};

// The record of WM_COPYDATA; lparam points to one. The data is only valid during the call.
struct CopyData {
    std::uintptr_t data = 0;     // application-defined number (dwData)
    std::uint32_t size = 0;      // bytes at `bytes` (cbData)
    const void* bytes = nullptr; // (lpData)
};

// lparam of WM_CREATE points to this.
struct CreateInfo {
    std::u16string class_name;
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    WindowHandle parent = 0; // parent of a child window, owner of a top-level window
    std::uintptr_t param = 0;
};

// Packing of points and sizes into lparam: x (or width) in the low 16 bits, y in the high 16.
constexpr LParam make_lparam(int low, int high)
{
    return static_cast<LParam>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
constexpr int lparam_x(LParam l)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(l) & 0xFFFF);
}
constexpr int lparam_y(LParam l)
{
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(l) >> 16) & 0xFFFF);
}

// Messages.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_ENABLE = 0x000A;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_GETTEXT = 0x000D;
constexpr std::uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr std::uint32_t WM_COPYDATA = 0x004A;
constexpr std::uint32_t WM_KEYFIRST = 0x0100;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_KEYLAST = 0x0108;
constexpr std::uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_MOUSELAST = 0x0209;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr std::uint32_t WM_HOTKEY = 0x0312;
constexpr std::uint32_t WM_USER = 0x0400;

// WM_ACTIVATE wparam.
constexpr WParam WA_INACTIVE = 0;
constexpr WParam WA_ACTIVE = 1;
constexpr WParam WA_CLICKACTIVE = 2;

// WM_SIZE wparam.
constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;

// Mouse message wparam.
constexpr WParam MK_LBUTTON = 0x0001;

// Window styles.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;

// Extended styles. A window with WS_EX_NOACTIVATE is not activated by a tap on it, nor when
// the active window goes away (the shell's menus and bars, which leave the program's window
// active).
constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000u;

// Class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// Position or size chosen by the window system.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Peek removal.
constexpr unsigned PM_NOREMOVE = 0;
constexpr unsigned PM_REMOVE = 1;

} // namespace platform
