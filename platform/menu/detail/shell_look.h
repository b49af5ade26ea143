#pragma once

// The look of what the emulated shell draws itself (menus, menu bar, soft keys): light figures
// on the dark panels of the shipped skins, in the sans face at the size of menus and lists
// (13 pixels, twice that on screens of 480 pixels and more across).

#include "platform/device/device_profile.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/gdi.h"

namespace platform::detail {

inline constexpr ColorRef shell_ground = rgb(0x0E, 0x14, 0x18);
inline constexpr ColorRef shell_panel = rgb(0x1B, 0x24, 0x2B);
inline constexpr ColorRef shell_border = rgb(0x2C, 0x39, 0x44);
inline constexpr ColorRef shell_figure = rgb(0xF2, 0xF5, 0xF7);
inline constexpr ColorRef shell_selected = rgb(0x24, 0x33, 0x40);
// The figure colour at 40 % over a panel: what cannot be used now.
inline constexpr ColorRef shell_disabled = rgb(0x71, 0x78, 0x7E);
// The ground lightened by 12 %: a button held down.
inline constexpr ColorRef shell_pressed = rgb(0x2C, 0x32, 0x36);

// 1, or 2 on screens 480 pixels wide or more.
inline int shell_scale()
{
    return device_profile().screen_width >= 480 ? 2 : 1;
}

// The width of the shell's OK button at the right end of the title band.
inline int done_button_width()
{
    return 36 * shell_scale();
}

// The font the shell writes with; the owner deletes it.
class ShellFont {
public:
    ShellFont()
    {
        LogicalFont logical;
        logical.height = -13 * shell_scale();
        logical.face = u"Tahoma";
        font_ = create_font(logical);
    }
    ~ShellFont() { delete_font(font_); }
    ShellFont(const ShellFont&) = delete;
    ShellFont& operator=(const ShellFont&) = delete;

    // The stock font when the shell's could not be made.
    FontHandle get() const { return font_ == FontHandle::none ? stock_font() : font_; }

private:
    FontHandle font_ = FontHandle::none;
};

// Fills a rectangle of the DC with a colour.
void fill_solid(DcHandle dc, const Rect& rect, ColorRef color);
// A one-pixel frame just inside the rectangle.
void frame_solid(DcHandle dc, const Rect& rect, ColorRef color);

} // namespace platform::detail
