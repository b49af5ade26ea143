/*
 * Shows one level of an open popup menu as a disabled popup window that draws its own entries. A
 * constructor first runs measure, which copies the menu's entries and works out each entry's top
 * and the window's width. It then places the window and calls create, which stores this object in
 * the window's user data so the window procedure can route WM_PAINT to paint. Entry, label and hit
 * rectangles all come from tops_ and the window's screen rectangle, so they hold only after
 * create. The destructor clears the user data before it destroys the window.
 */
#include "platform/menu/detail/menu_window.h"

#include "platform/gdi/draw_text.h"
#include "platform/gdi/paint_dc.h"
#include "platform/menu/popup_menu.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"

#include <algorithm>

namespace platform::detail {

const char16_t* const menu_window_class = u"MarventoShellMenu";

namespace {

// Pixel sizes of the shell's menus. With scale 1 and a 16-pixel line, an entry is 28 tall and a
// separator 7; the check column is 18 wide, the arrow column 14, the padding 8 and the narrowest
// menu 72.
struct Metrics {
    int scale;
    int line;
    int entry;
    int separator;
    int check_room;
    int arrow_room;
    int padding;
    int minimum_width;
};

Metrics metrics_of(FontHandle font)
{
    const int scale = shell_scale();
    const int line = font_metrics(font).height;
    return Metrics{scale,      line,       line + 12 * scale, 7 * scale,
                   18 * scale, 14 * scale, 8 * scale,         72 * scale};
}

// The text before the first tab, or all of it when there is no tab: "Open\tCtrl+O" gives "Open".
std::u16string_view label_of(const MenuEntry& entry)
{
    const std::u16string_view text = entry.text;
    return text.substr(0, text.find(u'\t'));
}

// The text after the first tab, empty when there is no tab; a trailing tab also gives an empty
// shortcut.
std::u16string_view shortcut_of(const MenuEntry& entry)
{
    const std::u16string_view text = entry.text;
    const std::size_t tab = text.find(u'\t');
    return tab == std::u16string_view::npos ? std::u16string_view{} : text.substr(tab + 1);
}

LResult menu_window_proc(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    // Null until create stores the object, and null again once the destructor clears it; a paint
    // then falls through to the default procedure.
    auto* self = reinterpret_cast<MenuWindow*>(get_window_user_data(window));
    if (message == WM_PAINT && self) {
        self->paint();
        return 0;
    }
    // Nonzero tells the system the background is handled; paint fills the whole client area
    // itself.
    if (message == WM_ERASEBKGND)
        return 1;
    return default_window_proc(window, message, wparam, lparam);
}

// Clamps start so the span fits in 0 to limit; when length exceeds limit the result is 0. Start
// 300, length 100 and limit 320 give 220.
int keep_inside(int start, int length, int limit)
{
    return std::max(0, std::min(start, limit - length));
}

// The left edge of a sub-menu `width` wide beside its parent: right of it, else left of it,
// else at the screen's edge where it overlaps the parent least.
int beside_horizontally(const Rect& parent, int width, int screen_width)
{
    if (parent.right + width <= screen_width)
        return parent.right;
    if (parent.left - width >= 0)
        return parent.left - width;
    // How much each fallback would cover the parent. With a 240-wide screen, a parent from 20 to
    // 200 and width 150, flush right overlaps by 110 and flush left by 130, so x is 90; ties go
    // right.
    const int overlap_right = parent.right - (screen_width - width);
    const int overlap_left = width - parent.left;
    return overlap_right <= overlap_left ? std::max(0, screen_width - width) : 0;
}

} // namespace

MenuWindow::MenuWindow(MenuHandle menu, Point at, unsigned alignment) : menu_(menu)
{
    // Placement needs the size, so measure runs first; tops_.back() is the height including both
    // frame lines.
    measure();
    const int height = tops_.back();
    Point origin = at;
    // `at` becomes the right edge or the middle, depending on the flag; with neither flag it is
    // the left edge, and right alignment wins when both are set. The vertical flags below work the
    // same way.
    if (alignment & TPM_RIGHTALIGN)
        origin.x -= width_;
    else if (alignment & TPM_CENTERALIGN)
        origin.x -= width_ / 2;
    if (alignment & TPM_BOTTOMALIGN)
        origin.y -= height;
    else if (alignment & TPM_VCENTERALIGN)
        origin.y -= height / 2;
    const Point screen = get_screen_size();
    // The clamp keeps the whole window on the screen; a window wider or taller than the screen is
    // placed at 0.
    create(Point{keep_inside(origin.x, width_, screen.x), keep_inside(origin.y, height, screen.y)});
}

MenuWindow::MenuWindow(MenuHandle menu, const MenuWindow& parent, int index)
    : menu_(menu), parent_(&parent)
{
    measure();
    const Point screen = get_screen_size();
    const Rect beside = parent.rect();
    const int x = beside_horizontally(beside, width_, screen.x);
    const int height = tops_.back();
    // Below the menu bar's band the screen belongs to the bar.
    const int bottom = screen.y - screen_bands_height(ScreenEdge::bottom);
    const Rect entry = parent.entry_rect(index);
    const Rect label = parent.label_rect(index);
    // Level with the entry: its first entry beside the parent's.
    int y = entry.top - 1;
    // tops_[0] is 1, so the window's top one pixel above the entry lines up the two entries. When
    // the chosen column overlaps the entry's check mark and label, the sub-menu moves below the
    // entry if it then ends above the band, else above the entry.
    if (x < label.right && x + width_ > label.left)
        y = entry.bottom + height <= bottom ? entry.bottom : entry.top - height;
    // Clamped against the band's top, not the screen's bottom.
    y = keep_inside(y, height, bottom);
    // Left of its parent it stays clear of it.
    if (x + width_ != beside.left)
        width_ = width_over_levels(parent, Rect{x, y, x + width_, y + height}, label, screen.x);
    create(Point{x, y});
}

// Walks from the parent outwards along parent_. Each level whose rows meet the sub-menu's, and
// whose span holds the current right end, pushes that end to the level's right edge, so a wider
// level further out can push it further. Example: place 100..180 over a parent 50..200 gives right
// 200 and width 100. The widening is dropped altogether, giving the measured width, when it would
// pass the screen or cover the label.
int MenuWindow::width_over_levels(const MenuWindow& parent, const Rect& place, const Rect& label,
                                  int screen_width) const
{
    int right = place.right;
    for (const MenuWindow* level = &parent; level; level = level->parent_) {
        const Rect under = level->rect();
        const bool rows_meet = place.top < under.bottom && under.top < place.bottom;
        if (rows_meet && place.left < under.right && right > under.left && right < under.right)
            right = under.right;
    }
    const Rect widened{place.left, place.top, right, place.bottom};
    const bool hides_label = widened.left < label.right && widened.right > label.left &&
                             widened.top < label.bottom && label.top < widened.bottom;
    if (right > screen_width || hides_label)
        return place.width();
    return right - place.left;
}

MenuWindow::~MenuWindow()
{
    // Cleared first so messages sent while the window is destroyed find no object and never reach
    // paint.
    set_window_user_data(window_, 0);
    destroy_window(window_);
}

void MenuWindow::measure()
{
    // Reads positions from 0 until get_menu_entry yields nothing, so the window keeps a copy of
    // the entries as they were when it opened; an unknown handle gives an empty menu.
    for (int i = 0;; ++i) {
        std::optional<MenuEntry> entry = get_menu_entry(menu_, i);
        if (!entry)
            break;
        // A single sub-menu anywhere reserves the arrow column in every entry, so all shortcuts
        // end at the same x.
        has_sub_menus_ = has_sub_menus_ || entry->sub_menu != MenuHandle::none;
        entries_.push_back(std::move(*entry));
    }
    const Metrics m = metrics_of(font_.get());
    int widest = 0;
    // Starts at 1, below the top frame line. tops_ ends with one more value, the end of the bottom
    // frame line, so it holds count() + 1 values and an empty menu is 2 pixels tall.
    int top = 1;
    for (const MenuEntry& entry : entries_) {
        tops_.push_back(top);
        if (entry.separator()) {
            top += m.separator;
            continue;
        }
        top += m.entry;
        const int shortcut = text_advance(font_.get(), shortcut_of(entry));
        // A shortcut adds its width plus two paddings of gap; widths are advances in the shell
        // font.
        widest = std::max(widest, text_advance(font_.get(), label_of(entry)) +
                                      (shortcut > 0 ? shortcut + 2 * m.padding : 0));
    }
    tops_.push_back(top + 1);
    const int screen_width = get_screen_size().x;
    // With scale 1, a 60-pixel label and a 40-pixel shortcut give 116; adding check 18, padding 8
    // and 2 for the frame gives 144. The result is at least minimum_width and at most the screen
    // width.
    width_ = std::min(screen_width,
                      std::max(m.minimum_width, widest + m.check_room + m.padding +
                                                    (has_sub_menus_ ? m.arrow_room : 0) + 2));
}

void MenuWindow::create(Point origin)
{
    // Registers the class once, when the first window is made, whatever the result.
    static const bool registered [[maybe_unused]] =
        register_class(WindowClass{menu_window_class, menu_window_proc});
    CreateInfo info;
    info.class_name = menu_window_class;
    // Disabled so the window takes no pointer or keys itself; SW_SHOWNA below shows it without
    // activating it.
    info.style = WS_POPUP | WS_DISABLED;
    info.x = origin.x;
    info.y = origin.y;
    info.width = width_;
    info.height = tops_.back();
    window_ = create_window(info);
    // Stored before showing, so the first WM_PAINT, forced by update_window, reaches paint.
    set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    show_window(window_, SW_SHOWNA);
    update_window(window_);
}

Rect MenuWindow::rect() const
{
    return get_window_rect(window_);
}

// Screen coordinates, inset by the one-pixel frame on each side; index must be 0 to count() - 1
// because tops_[index + 1] is read.
Rect MenuWindow::entry_rect(int index) const
{
    const Rect r = rect();
    return Rect{r.left + 1, r.top + tops_[index], r.right - 1, r.top + tops_[index + 1]};
}

Rect MenuWindow::label_rect(int index) const
{
    const Metrics m = metrics_of(font_.get());
    const Rect entry = entry_rect(index);
    // The check column plus the label's advance, cut at the entry's right edge.
    const int end =
        entry.left + m.check_room + text_advance(font_.get(), label_of(entries_[index]));
    return Rect{entry.left, entry.top, std::min(end, entry.right), entry.bottom};
}

int MenuWindow::entry_at(Point screen) const
{
    // Tests each entry in turn; a point over the frame or outside the window gives -1.
    for (int i = 0; i < count(); ++i)
        if (entry_rect(i).contains(screen))
            return i;
    return -1;
}

void MenuWindow::highlight(int index)
{
    // An unchanged index returns early, so nothing is repainted; -1 removes the highlight.
    if (index == highlighted_)
        return;
    highlighted_ = index;
    // The whole window is invalidated without erasing, then painted at once.
    invalidate_rect(window_, nullptr, false);
    update_window(window_);
}

int MenuWindow::next_selectable(int from, int step) const
{
    // i runs from 1 to count(), so `from` itself is tried last, and from -1 with step 1 starts at
    // 0. The double modulo keeps the index positive: count 5, from 0 and step -1 give (-1 % 5 + 5)
    // % 5 = 4. Greyed entries qualify; an empty menu skips the loop and gives -1.
    for (int i = 1; i <= count(); ++i) {
        const int at = ((from + step * i) % count() + count()) % count();
        if (!entries_[at].separator())
            return at;
    }
    return -1;
}

int MenuWindow::first_choosable() const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [](const MenuEntry& entry) { return entry.choosable(); });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

void MenuWindow::paint()
{
    // The DC is valid only while this PaintDc lives.
    const PaintDc paint(window_);
    const DcHandle dc = paint.get();
    const Rect whole = get_client_rect(window_);
    // The panel and its frame go down first, then each entry over them in transparent text.
    fill_solid(dc, whole, shell_panel);
    frame_solid(dc, whole, shell_border);
    select_font(dc, font_.get());
    set_bk_mode(dc, TRANSPARENT);
    for (int i = 0; i < count(); ++i)
        draw_entry(dc, i);
}

void MenuWindow::draw_entry(DcHandle dc, int index)
{
    const Metrics m = metrics_of(font_.get());
    const MenuEntry& entry = entries_[index];
    // Client coordinates this time, between the frame's columns.
    const Rect cell{1, tops_[index], width_ - 1, tops_[index + 1]};
    if (entry.separator()) {
        // A line scale pixels thick near the separator's middle, inset by the padding: with scale
        // 1 it sits three pixels below the separator's top.
        const int y = cell.top + m.separator / 2;
        fill_solid(dc, Rect{cell.left + m.padding, y, cell.right - m.padding, y + m.scale},
                   shell_border);
        return;
    }
    if (index == highlighted_)
        fill_solid(dc, cell, shell_selected);
    const ColorRef ink = entry.choosable() ? shell_figure : shell_disabled;
    set_text_color(dc, ink);
    // Centres the font line in the cell: a 28-tall entry with a 16-pixel line starts its text 6
    // below the top.
    const int text_top = cell.top + (cell.height() - m.line) / 2;
    // Label and shortcut share one rectangle, aligned left and right; its right end leaves out the
    // arrow column whenever any entry has a sub-menu.
    Rect label{cell.left + m.check_room, text_top,
               cell.right - m.padding - (has_sub_menus_ ? m.arrow_room : 0), text_top + m.line};
    draw_text(dc, label_of(entry), label, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    draw_text(dc, shortcut_of(entry), label, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    const int middle = cell.top + cell.height() / 2;
    if (entry.flags & MF_CHECKED) {
        // A tick: down to the right from the left, then up to the top right.
        const int x = cell.left + 5 * m.scale;
        // The first stroke is 2 * scale squares, each scale wide and 2 * scale tall, stepping one
        // pixel right and down. The second then steps 5 * scale times right and up, starting two
        // scales further right.
        for (int i = 0; i < 2 * m.scale; ++i)
            fill_solid(dc, Rect{x + i, middle + i - m.scale, x + i + m.scale, middle + i + m.scale},
                       ink);
        for (int i = 0; i < 5 * m.scale; ++i)
            fill_solid(dc,
                       Rect{x + 2 * m.scale + i, middle + m.scale - i - m.scale,
                            x + 3 * m.scale + i, middle + m.scale - i + m.scale},
                       ink);
    }
    if (entry.sub_menu != MenuHandle::none) {
        // A small triangle pointing right.
        const int x = cell.right - m.padding - 4 * m.scale;
        // 4 * scale one-pixel columns, each one pixel shorter at both ends: with scale 1 the
        // heights are 8, 6, 4 and 2.
        for (int i = 0; i < 4 * m.scale; ++i)
            fill_solid(dc,
                       Rect{x + i, middle - 4 * m.scale + i, x + i + 1, middle + 4 * m.scale - i},
                       ink);
    }
}

} // namespace platform::detail
