#pragma once

// One open level of a popup menu: a window of the shell showing the entries of one menu, with
// one of them highlighted. It never takes the activation or the focus (the program's window
// keeps both while its menu is open); the popup menu's loop gives it the pointer and keys.

#include "platform/menu/detail/shell_look.h"
#include "platform/menu/menu.h"
#include "platform/window/window_types.h"

#include <vector>

namespace platform::detail {

class MenuWindow {
public:
    // Opens the menu's entries as they are now, placed by the alignment flags (TPM_...) around
    // `at` (screen) and kept on the screen.
    MenuWindow(MenuHandle menu, Point at, unsigned alignment);
    // A sub-menu beside the entry `index` of its parent level, level with it: right of the
    // parent when it fits, else left of it. Where neither side has room it takes the side where
    // it overlaps the parent least, and moves above or below the entry when it would cover the
    // entry's check mark or label. It stays on the screen and off the band of the menu bar.
    // Lying over an open level (its parent or one further out) whose right end it would leave
    // in sight beside its entries, it widens to that end, so no arrow of the level beneath shows
    // as if its own entries had one.
    MenuWindow(MenuHandle menu, const MenuWindow& parent, int index);
    ~MenuWindow();
    MenuWindow(const MenuWindow&) = delete;
    MenuWindow& operator=(const MenuWindow&) = delete;

    WindowHandle window() const { return window_; }
    MenuHandle menu() const { return menu_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const MenuEntry& entry(int index) const { return entries_[index]; }

    // Screen rectangles.
    Rect rect() const;
    Rect entry_rect(int index) const;
    // The part of an entry that shows what it is: its check mark and its label.
    Rect label_rect(int index) const;
    // The entry under a screen point, -1 for none.
    int entry_at(Point screen) const;

    int highlighted() const { return highlighted_; }
    void highlight(int index);
    // The next entry from `from` in `step` (1 or -1) that is no separator, wrapping; -1 for
    // none.
    int next_selectable(int from, int step) const;
    // The first entry that can be chosen (neither a separator nor greyed), -1 for none.
    int first_choosable() const;

    void paint();

private:
    void measure();
    void create(Point origin);
    void draw_entry(DcHandle dc, int index);
    // The width that takes the sub-menu at `place` over the right end of every open level it
    // lies over, within the screen and off the parent's entry `label`.
    int width_over_levels(const MenuWindow& parent, const Rect& place, const Rect& label,
                          int screen_width) const;

    MenuHandle menu_;
    const MenuWindow* parent_ = nullptr; // the level this one opened from, none for the top
    std::vector<MenuEntry> entries_;
    std::vector<int> tops_; // of each entry in the window, and the bottom edge last
    int width_ = 0;
    bool has_sub_menus_ = false;
    int highlighted_ = -1;
    ShellFont font_;
    WindowHandle window_ = 0;
};

// The class of the windows of open menus.
extern const char16_t* const menu_window_class;

} // namespace platform::detail
