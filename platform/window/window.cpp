/*
 * Implements the window calls on one shared WindowSystem reached through ws(), whose mutex guards
 * the window records, the class table, the top-level z-order list and the active, focus and
 * capture handles. Nearly every call takes the lock to read or change a record, drops it, and only
 * then sends messages or calls the display backend, so window procedures can call back in. Where
 * work follows a send, the handle is looked up again, because the handler may have destroyed the
 * window. Hiding picks a successor with next_to_activate, set_active_window sends the WM_ACTIVATE
 * pair, and default_window_proc turns an activation into set_focus. Painting keeps one update
 * rectangle per record that invalidate_rect grows, begin_paint takes and end_paint reports.
 */
#include "platform/window/window.h"

#include "platform/ipc/detail/ipc_client.h"
#include "platform/ipc/detail/ipc_server.h"
#include "platform/window/detail/desktop.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/edit_window.h"
#include "platform/window/input_method.h"
#include "platform/window/message.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

using detail::WindowRecord;
using detail::WindowSystem;
using detail::ws;

namespace {

using Lock = std::unique_lock<std::mutex>;

// The display pointer is read under the lock, but window_changed runs after it is released, so the
// backend can call back into these functions without blocking on the non-recursive mutex.
void tell_changed(WindowHandle h)
{
    DisplayEvents* d;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        d = ws().display;
    }
    if (d)
        d->window_changed(h);
}

// Runs `f` on the record under the lock and returns its result by value, or `fallback` when `find`
// knows no such handle. `f` must not call anything that takes the lock again, and it must return a
// copy, since the record can change as soon as the lock is dropped.
template <class T, class F>
T read_window(WindowHandle h, T fallback, F f)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find(h);
    return w ? f(*w) : fallback;
}

// The window that takes the activation when `leaving` (and what it owns) goes away: its
// owner when that can take it, else the topmost other visible, enabled top-level window.
WindowHandle next_to_activate(WindowHandle leaving)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    WindowRecord* w = s.find_local(leaving);
    if (!w)
        return 0;
    // Rules out the leaving window itself, windows already being destroyed, windows that `leaving`
    // owns (they go away with it), WS_EX_NOACTIVATE windows, and hidden or disabled ones.
    auto can_take = [&](WindowHandle h) {
        WindowRecord* c = s.find_local(h);
        return c && h != leaving && !c->destroying && c->owner != leaving &&
               !(c->ex_style & WS_EX_NOACTIVATE) && s.visible(h) && s.enabled(h);
    };
    // The owner is preferred, so closing a dialog hands the activation back to the window that
    // opened it.
    if (w->owner != 0 && can_take(w->owner))
        return w->owner;
    // top_levels is kept topmost first (create_window inserts at the front), so the first match is
    // the highest candidate.
    for (WindowHandle t : s.top_levels)
        if (can_take(t))
            return t;
    return 0;
}

// A window that comes on the screen is drawn whole, with every child that shows. Requires the
// lock.
void draw_anew(WindowSystem& s, WindowHandle window)
{
    // Nothing is drawn while the window or an ancestor is hidden; `visible` checks the whole
    // chain.
    if (!s.visible(window))
        return;
    std::vector<WindowHandle> tree;
    s.subtree(window, tree);
    // The subtree includes the window itself. Each member is checked on its own, so a child whose
    // WS_VISIBLE is off gets no update area; each shown member gets its whole client area, with
    // erase.
    for (WindowHandle h : tree) {
        WindowRecord* t = s.find_local(h);
        if (s.visible(h))
            s.add_update(*t, Rect{0, 0, t->rect.width(), t->rect.height()}, true);
    }
}

// What a window that leaves the screen covered is drawn again. Requires the lock.
void expose_below(WindowSystem& s, WindowRecord& w)
{
    // The window's own pending update is cleared first, so it gets no WM_PAINT after leaving the
    // screen. Its screen rectangle (client origin plus size) is then exposed, so whatever lies
    // under it is drawn again.
    const Point o = s.client_origin(w.handle);
    s.clear_update(w);
    s.expose(Rect{o.x, o.y, o.x + w.rect.width(), o.y + w.rect.height()});
}

// Hides a window without telling it (destruction) or after WM_SHOWWINDOW (show_window). A
// window activated while hidden (a focus given back to it after it closed) passes the
// activation on as well when it is destroyed.
void hide(WindowHandle h)
{
    WindowSystem& s = ws();
    bool was_active = false;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        WindowRecord* w = s.find_local(h);
        if (!w)
            return;
        // Only a top-level window can be the active one. The test is made before WS_VISIBLE is
        // cleared, and it also catches a window that is active while already hidden.
        was_active = w->parent == 0 && s.active == h;
        // A window that is hidden and not active has nothing to undo.
        if (!(w->style & WS_VISIBLE) && !was_active)
            return;
        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            expose_below(s, *w);
        }
    }
    detail::show_desktop_where_bare();
    if (was_active) {
        // set_active_window still finds `h` in s.active, so it sends `h` the WA_INACTIVE itself
        // before activating the successor.
        WindowHandle next = next_to_activate(h);
        if (next != 0) {
            set_active_window(next);
        } else {
            // With no successor, s.active is cleared before WA_INACTIVE is sent, so h's handler
            // finds no active window. The focus is dropped only when some window held it.
            WindowHandle old_focus;
            {
                std::lock_guard<std::mutex> hold(s.mutex);
                s.active = 0;
                old_focus = s.focus;
            }
            send_message(h, WM_ACTIVATE, WA_INACTIVE, 0);
            if (old_focus != 0)
                set_focus(0);
            detail::shell_changed();
        }
    }
    // Checked again under the lock after the activation work, because set_active_window may
    // already have moved the focus out of the hidden subtree.
    WindowHandle focus_inside = 0;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (s.focus != 0 && s.is_in_subtree(s.focus, h))
            focus_inside = s.focus;
    }
    if (focus_inside != 0)
        set_focus(0);
    tell_changed(h);
}

// Requires the lock.
Rect get_screen_rect_locked(WindowHandle h)
{
    // `w` is used without a null check, so callers must already have found the window.
    WindowRecord* w = ws().find_local(h);
    const Point o = ws().client_origin(h);
    return Rect{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}

// A window brought above others may show what was covered: it is drawn again. Requires the lock.
void uncover(WindowHandle h)
{
    // Marks the whole client area for erase and repaint. A missing or invisible window is left
    // alone.
    WindowRecord* w = ws().find_local(h);
    if (w && ws().visible(h))
        ws().add_update(*w, Rect{0, 0, w->rect.width(), w->rect.height()}, true);
}

} // namespace

// --- Window classes ----------------------------------------------------------------------

bool register_class(const WindowClass& window_class)
{
    // A negative window_extra is refused as well. emplace keeps an existing class of the same name
    // and returns false, and the window count starts at 0.
    if (window_class.name.empty() || !window_class.procedure || window_class.window_extra < 0)
        return false;
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().classes.emplace(window_class.name, detail::ClassRecord{window_class, 0}).second;
}

// The per-class window count is raised by create_window, so a class cannot be removed while
// windows of it remain.
bool unregister_class(const std::u16string& name)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    auto it = ws().classes.find(name);
    if (it == ws().classes.end() || it->second.windows > 0)
        return false;
    ws().classes.erase(it);
    return true;
}

// --- Creating and destroying -------------------------------------------------------------

WindowHandle create_window(const CreateInfo& info)
{
    // When register_edit_class_for maps the requested name to a different class, creation starts
    // over under that class's name.
    std::u16string system_class;
    if (detail::register_edit_class_for(info.class_name, system_class) &&
        system_class != info.class_name) {
        CreateInfo as_registered = info;
        as_registered.class_name = system_class;
        return create_window(as_registered);
    }
    WindowSystem& s = ws();
    WindowHandle h;
    bool top_level;
    DisplayEvents* display;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        auto cls = s.classes.find(info.class_name);
        if (cls == s.classes.end())
            return 0;
        // A WS_CHILD window needs an existing parent. Any non-zero parent, including the owner of
        // a top-level window, must name a window of this process, or creation fails.
        const bool child = (info.style & WS_CHILD) != 0;
        WindowRecord* parent = info.parent ? s.find_local(info.parent) : nullptr;
        if ((child && !parent) || (info.parent != 0 && !parent))
            return 0;
        WindowRecord w;
        // Handles come from a running counter.
        h = w.handle = s.next_handle++;
        w.class_name = info.class_name;
        w.class_style = cls->second.cls.style;
        w.title = info.title;
        // WS_VISIBLE is held back, so the window stays hidden through WM_CREATE, WM_SIZE and
        // WM_MOVE. show_window applies it at the end.
        w.style = info.style & ~WS_VISIBLE;
        w.ex_style = info.ex_style;
        w.proc = cls->second.cls.procedure;
        w.extra_bytes = cls->second.cls.window_extra;
        // Storage is rounded up to whole pointer-sized slots. With window_extra 12 and 8-byte
        // slots, (12 + 7) / 8 gives 2 slots, yet extra_fits still checks extra_bytes, so offset 8
        // is refused (8 + 8 > 12).
        w.extra.assign((w.extra_bytes + sizeof(std::intptr_t) - 1) / sizeof(std::intptr_t), 0);
        // The `parent` field is set only for children. For a top-level window the given parent
        // becomes its owner.
        w.parent = child ? info.parent : 0;
        w.owner = child ? 0 : info.parent;
        // Defaults come from the parent's client area for a child and from the work area for a
        // top-level window.
        const Rect area =
            child ? Rect{0, 0, parent->rect.width(), parent->rect.height()} : s.work_area;
        // Both x and y default on info.x alone, and both sizes on info.width alone. With x =
        // CW_USEDEFAULT and y = 50, y still becomes area.top. Negative sizes clamp to 0.
        const int x = info.x == CW_USEDEFAULT ? area.left : info.x;
        const int y = info.x == CW_USEDEFAULT ? area.top : info.y;
        const int width = info.width == CW_USEDEFAULT ? area.width() : std::max(0, info.width);
        const int height = info.width == CW_USEDEFAULT ? area.height() : std::max(0, info.height);
        w.rect = Rect{x, y, x + width, y + height};
        // The window is bound to the creating thread's queue, which is_window_of_current_thread
        // compares against.
        w.queue = s.queue_of_current_thread();
        top_level = !child;
        ++cls->second.windows;
        s.windows.emplace(h, std::move(w));
        // New windows go to the front of their sibling list, so they start topmost.
        if (child)
            parent->children.insert(parent->children.begin(), h);
        else
            s.top_levels.insert(s.top_levels.begin(), h);
        display = s.display;
    }
    // Runs after the lock is released.
    if (top_level)
        detail::IpcServer::instance().ensure_running();
    if (display)
        display->window_created(h);

    // The handler gets a pointer to a copy that stays valid for the send, so its changes never
    // reach the caller's `info`.
    CreateInfo passed = info;
    if (send_message(h, WM_CREATE, 0, reinterpret_cast<LParam>(&passed)) == -1) {
        destroy_window(h);
        return 0;
    }
    // WM_SIZE and WM_MOVE are sent after WM_CREATE, so they report any move or resize the handler
    // made. A child's origin is converted to its parent's client coordinates.
    const Rect r = get_window_rect(h);
    const Rect c = get_client_rect(h);
    send_message(h, WM_SIZE, SIZE_RESTORED, make_lparam(c.width(), c.height()));
    const Point origin = is_child_window(h) ? screen_to_client(get_parent(h), Point{r.left, r.top})
                                            : Point{r.left, r.top};
    send_message(h, WM_MOVE, 0, make_lparam(origin.x, origin.y));
    // The window may already be gone if a handler destroyed it. A child is shown without
    // activation, since only top-level windows are activated.
    if ((info.style & WS_VISIBLE) && is_window(h))
        show_window(h, top_level ? SW_SHOW : SW_SHOWNA);
    // Returns 0 when a handler destroyed the window during creation.
    return is_window(h) ? h : 0;
}

bool destroy_window(WindowHandle window)
{
    WindowSystem& s = ws();
    std::vector<WindowHandle> owned;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        WindowRecord* w = s.find_local(window);
        if (!w || w->destroying)
            return false;
        // The flag turns a second, re-entrant destroy into a no-op. It also keeps the window from
        // taking the activation (can_take, set_active_window) while its messages are sent.
        w->destroying = true;
        for (WindowHandle t : s.top_levels) {
            WindowRecord* o = s.find_local(t);
            if (o && o->owner == window)
                owned.push_back(t);
        }
    }
    // Owned windows are collected under the lock but destroyed after it is released, because each
    // destroy sends messages. Chains of ownership recurse.
    for (WindowHandle o : owned)
        destroy_window(o);

    // Hiding first passes the activation and the focus out of the window before any WM_DESTROY
    // handler runs.
    hide(window);
    WindowHandle capture_inside = 0;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (s.capture != 0 && s.is_in_subtree(s.capture, window))
            capture_inside = s.capture;
    }
    if (capture_inside != 0)
        release_capture();

    // WM_DESTROY goes to the window, then its children, in the subtree's order.
    std::vector<WindowHandle> tree;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        s.subtree(window, tree);
    }
    for (WindowHandle h : tree)
        send_message(h, WM_DESTROY, 0, 0);

    bool was_top_level;
    DisplayEvents* display;
    {
        Lock lock(s.mutex);
        // The subtree is gathered again, because WM_DESTROY handlers may have created or destroyed
        // children.
        tree.clear();
        s.subtree(window, tree);
        WindowRecord* w = s.find_local(window);
        was_top_level = w && w->parent == 0;
        detail::forget_windows(lock, tree);
        display = s.display;
    }
    // Each destroyed handle is reported after the lock is released.
    if (display)
        for (WindowHandle h : tree)
            display->window_destroyed(h);
    if (was_top_level)
        detail::IpcServer::instance().stop_when_idle();
    return true;
}

bool is_window(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().find(window) != nullptr;
}

bool is_window_of_current_thread(WindowHandle window)
{
    // A record without a queue, or one created by another thread, answers false.
    return read_window(window, false, [](WindowRecord& w) {
        return w.queue && w.queue->thread == std::this_thread::get_id();
    });
}

// --- Procedures ------------------------------------------------------------------------------

WindowProc get_window_proc(WindowHandle window)
{
    return read_window(window, WindowProc{}, [](WindowRecord& w) { return w.proc; });
}

WindowProc set_window_proc(WindowHandle window, WindowProc procedure)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w)
        return nullptr;
    WindowProc old = w->proc;
    w->proc = procedure;
    return old;
}

LResult call_window_proc(WindowProc procedure, WindowHandle window, std::uint32_t message,
                         WParam wparam, LParam lparam)
{
    return procedure ? procedure(window, message, wparam, lparam) : 0;
}

LResult default_window_proc(WindowHandle window, std::uint32_t message, WParam wparam,
                            LParam lparam)
{
    switch (message) {
    case WM_CLOSE:
        destroy_window(window);
        return 0;
    case WM_PAINT:
        // begin_paint takes the update area and may send WM_ERASEBKGND; end_paint then reports the
        // area as drawn.
        end_paint(window, begin_paint(window));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATE:
        // A window whose own handling passed the activation on (by showing another window)
        // leaves it there: taking the focus would activate it again, and its handling would
        // pass the activation on again, without end.
        if ((wparam & 0xFFFF) != WA_INACTIVE && get_active_window() == get_top_level(window))
            set_focus(window);
        return 0;
    case WM_SETTEXT:
        return lparam && set_window_text(window, *reinterpret_cast<const std::u16string*>(lparam));
    case WM_GETTEXT: {
        // wparam is the capacity including the terminator. With wparam 4 and the title "Hello",
        // three characters and a 0 are written, and 3 is returned. A zero capacity or a null
        // buffer writes nothing.
        if (wparam == 0 || lparam == 0)
            return 0;
        const std::u16string text = get_window_text(window);
        const std::size_t n = std::min<std::size_t>(text.size(), wparam - 1);
        char16_t* out = reinterpret_cast<char16_t*>(lparam);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
        return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(get_window_text(window).size());
    case WM_IME_COMPOSITION:
        // Only a composition that carries a finished result string is dropped.
        if (lparam & GCS_RESULTSTR)
            detail::drop_composition_result(window);
        return 0;
    default:
        return 0;
    }
}

// --- Per-window data -------------------------------------------------------------------------

std::intptr_t get_window_user_data(WindowHandle window)
{
    return read_window(window, std::intptr_t{0}, [](WindowRecord& w) { return w.user_data; });
}

std::intptr_t set_window_user_data(WindowHandle window, std::intptr_t value)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w)
        return 0;
    return std::exchange(w->user_data, value);
}

namespace {
// The offset must be a non-negative multiple of the slot size, and the whole slot must lie within
// the class's window_extra bytes.
bool extra_fits(const WindowRecord& w, int offset)
{
    return offset >= 0 && offset % static_cast<int>(sizeof(std::intptr_t)) == 0 &&
           offset + static_cast<int>(sizeof(std::intptr_t)) <= w.extra_bytes;
}
} // namespace

std::intptr_t get_window_extra(WindowHandle window, int offset)
{
    return read_window(window, std::intptr_t{0}, [&](WindowRecord& w) {
        return extra_fits(w, offset) ? w.extra[offset / sizeof(std::intptr_t)] : 0;
    });
}

std::intptr_t set_window_extra(WindowHandle window, int offset, std::intptr_t value)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w || !extra_fits(*w, offset))
        return 0;
    return std::exchange(w->extra[offset / sizeof(std::intptr_t)], value);
}

// --- Names and the tree ------------------------------------------------------------------------

std::u16string get_class_name(WindowHandle window)
{
    return read_window(window, std::u16string{}, [](WindowRecord& w) { return w.class_name; });
}

std::u16string get_window_text(WindowHandle window)
{
    return read_window(window, std::u16string{}, [](WindowRecord& w) { return w.title; });
}

bool set_window_text(WindowHandle window, const std::u16string& text)
{
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w)
            return false;
        w->title = text;
    }
    tell_changed(window);
    detail::shell_changed();
    return true;
}

std::uint32_t get_window_style(WindowHandle window)
{
    return read_window(window, std::uint32_t{0}, [](WindowRecord& w) { return w.style; });
}

std::uint32_t get_window_ex_style(WindowHandle window)
{
    return read_window(window, std::uint32_t{0}, [](WindowRecord& w) { return w.ex_style; });
}

std::uint32_t get_class_style(WindowHandle window)
{
    return read_window(window, std::uint32_t{0}, [](WindowRecord& w) { return w.class_style; });
}

WindowHandle get_parent(WindowHandle window)
{
    // Gives the parent for a child and the owner for a top-level window.
    return read_window(window, WindowHandle{0},
                       [](WindowRecord& w) { return w.parent != 0 ? w.parent : w.owner; });
}

WindowHandle get_owner(WindowHandle window)
{
    return read_window(window, WindowHandle{0}, [](WindowRecord& w) { return w.owner; });
}

bool is_child_window(WindowHandle window)
{
    return read_window(window, false, [](WindowRecord& w) { return w.parent != 0; });
}

WindowHandle get_top_level(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    // A record marked remote is returned as its own top level, since it stands for another
    // process's top-level window.
    if (WindowRecord* w = ws().find(window); w && w->remote)
        return window;
    return ws().top_level_of(window);
}

std::vector<WindowHandle> get_children(WindowHandle window)
{
    return read_window(window, std::vector<WindowHandle>{},
                       [](WindowRecord& w) { return w.children; });
}

std::vector<WindowHandle> top_level_windows()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().top_levels;
}

void enum_windows(const std::function<bool(WindowHandle)>& visit)
{
    // The snapshot is taken under the lock, but `visit` runs without it. Local handles are checked
    // again because `visit` may have destroyed windows; remote ones are passed as the directory
    // lists them.
    for (WindowHandle h : top_level_windows())
        if (is_window(h) && !visit(h))
            return;
    for (WindowHandle h : detail::IpcClient::remote_windows())
        if (!visit(h))
            return;
}

WindowHandle find_window(const std::u16string& class_name, const std::u16string* title)
{
    WindowHandle found = 0;
    // The comparisons go through read_window's `find`, so they also match records marked remote.
    enum_windows([&](WindowHandle h) {
        if (get_class_name(h) != class_name)
            return true;
        if (title && get_window_text(h) != *title)
            return true;
        found = h;
        return false;
    });
    return found;
}

// --- Geometry and z-order ----------------------------------------------------------------------

void set_screen_size(int width, int height)
{
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        // The work area is refitted to the shell's bands under the same lock, so no reader sees
        // the new screen with the old work area.
        ws().screen = Point{width, height};
        ws().fit_work_area_to_bands();
    }
    // The shell's bands take their places on the new screen before any program hears of it.
    detail::shell_changed();
}

Point get_screen_size()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().screen;
}

void set_work_area(const Rect& area)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    ws().work_area = area;
}

Rect get_work_area()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().work_area;
}

Rect get_window_rect(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    // The size comes from the record and the position from client_origin, which gives the window's
    // origin in screen coordinates.
    WindowRecord* w = ws().find_local(window);
    if (!w)
        return Rect{};
    const Point o = ws().client_origin(window);
    return Rect{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}

Rect get_client_rect(WindowHandle window)
{
    return read_window(window, Rect{}, [](WindowRecord& w) {
        // Records marked remote give an empty rectangle.
        return w.remote ? Rect{} : Rect{0, 0, w.rect.width(), w.rect.height()};
    });
}

Point client_to_screen(WindowHandle window, Point point)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    const Point o = ws().client_origin(window);
    return Point{point.x + o.x, point.y + o.y};
}

Point screen_to_client(WindowHandle window, Point point)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    const Point o = ws().client_origin(window);
    return Point{point.x - o.x, point.y - o.y};
}

bool move_window(WindowHandle window, int x, int y, int width, int height, bool repaint)
{
    WindowSystem& s = ws();
    bool moved, sized;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        WindowRecord* w = s.find_local(window);
        if (!w)
            return false;
        const Point o = s.client_origin(window);
        // The old screen rectangle is taken before `rect` changes, so the exposed area is the one
        // being left.
        const Rect old_screen{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
        // Negative sizes clamp to 0: a width of -5 is stored as 0. For a child, x and y are stored
        // relative to the parent.
        const Rect next{x, y, x + std::max(0, width), y + std::max(0, height)};
        moved = next.left != w->rect.left || next.top != w->rect.top;
        sized = next.width() != w->rect.width() || next.height() != w->rect.height();
        w->rect = next;
        // Without `repaint`, nothing is invalidated or exposed, even though the window moved.
        if (repaint && s.visible(window) && (moved || sized)) {
            s.expose(old_screen);
            s.add_update(*w, Rect{0, 0, next.width(), next.height()}, true);
        }
    }
    detail::show_desktop_where_bare();
    // Messages go out only for what changed. A call with the same position and size sends nothing
    // and does not notify the display.
    if (moved)
        send_message(window, WM_MOVE, 0, make_lparam(x, y));
    if (sized)
        send_message(window, WM_SIZE, SIZE_RESTORED, make_lparam(width, height));
    if (moved || sized)
        tell_changed(window);
    return true;
}

bool bring_window_to_top(WindowHandle window)
{
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        if (!ws().find_local(window))
            return false;
        // raise puts the window on top of its siblings. The whole window is then invalidated,
        // because parts of it that were covered may now show.
        ws().raise(window);
        uncover(window);
    }
    tell_changed(window);
    return true;
}

bool send_window_to_bottom(WindowHandle window)
{
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        if (!ws().find_local(window))
            return false;
        ws().lower(window);
        // The window's screen area is exposed so that whatever now lies above it is drawn again.
        if (ws().visible(window))
            ws().expose(get_screen_rect_locked(window));
    }
    tell_changed(window);
    return true;
}

WindowHandle window_from_point(Point screen_point)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().hit_test(screen_point);
}

// --- Showing and enabling ----------------------------------------------------------------------

bool show_window(WindowHandle window, int command)
{
    WindowSystem& s = ws();
    bool was_visible, top_level;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        WindowRecord* w = s.find_local(window);
        if (!w)
            return false;
        was_visible = (w->style & WS_VISIBLE) != 0;
        top_level = w->parent == 0;
    }
    // Hiding an already hidden window returns false and sends nothing.
    if (command == SW_HIDE) {
        if (!was_visible)
            return false;
        send_message(window, WM_SHOWWINDOW, 0, 0);
        hide(window);
        return true;
    }
    // WM_SHOWWINDOW goes out while WS_VISIBLE is still clear. The record is then looked up again,
    // since the handler may have destroyed the window.
    if (!was_visible) {
        send_message(window, WM_SHOWWINDOW, 1, 0);
        {
            std::lock_guard<std::mutex> hold(s.mutex);
            WindowRecord* w = s.find_local(window);
            if (!w)
                return false;
            w->style |= WS_VISIBLE;
            draw_anew(s, window);
        }
        tell_changed(window);
    }
    // Activation happens even when the window was already visible, so SW_SHOW also brings a shown
    // window forward.
    const bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA;
    if (activate && top_level)
        set_active_window(window);
    return was_visible;
}

bool is_window_visible(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().visible(window);
}

bool cloak_window(WindowHandle window, bool cloak)
{
    WindowSystem& s = ws();
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        WindowRecord* w = s.find_local(window);
        // Only top-level windows can be cloaked. Asking for the state already held returns false.
        if (!w || w->parent != 0 || w->cloaked == cloak)
            return false;
        const bool was_visible = s.visible(window);
        w->cloaked = cloak;
        // Cloaking exposes what lies below only when the window was on the screen. Uncloaking
        // relies on draw_anew, which does nothing while the window is hidden.
        if (cloak && was_visible)
            expose_below(s, *w);
        else if (!cloak)
            draw_anew(s, window);
    }
    detail::show_desktop_where_bare();
    tell_changed(window);
    return true;
}

bool enable_window(WindowHandle window, bool enable)
{
    bool was_disabled;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w)
            return false;
        was_disabled = (w->style & WS_DISABLED) != 0;
        // When nothing changes, no message is sent. For example, disabling an already disabled
        // window returns true at once.
        if (was_disabled == !enable)
            return was_disabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    send_message(window, WM_ENABLE, enable ? 1 : 0, 0);
    return was_disabled;
}

bool is_window_enabled(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().enabled(window);
}

// --- Activation, focus, capture ----------------------------------------------------------------

WindowHandle set_active_window(WindowHandle window)
{
    WindowSystem& s = ws();
    WindowHandle top, old;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        top = s.top_level_of(window);
        // A window being destroyed, or a disabled one, cannot be activated.
        if (top == 0 || !s.enabled(top) || s.find_local(top)->destroying)
            return 0;
        old = s.active;
        // Re-activating the active window sends nothing.
        if (old == top)
            return old;
    }
    // The old window hears WA_INACTIVE while it is still s.active, before anything switches.
    if (old != 0)
        send_message(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(top));
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        // The old window's handler may have destroyed the new one.
        if (!s.find_local(top))
            return 0;
        s.active = top;
        s.raise(top);
        uncover(top);
    }
    tell_changed(top);
    // The default handling of WA_ACTIVE gives the window the focus.
    send_message(top, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(old));
    bool focus_outside;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        // The check is skipped when a handler activated some other window meanwhile, since that
        // window now governs the focus.
        focus_outside = s.focus != 0 && s.active == top && !s.is_in_subtree(s.focus, top);
    }
    if (focus_outside)
        set_focus(0);
    detail::shell_changed();
    return old;
}

WindowHandle get_active_window()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().active;
}

bool set_foreground_window(WindowHandle window)
{
    bool remote;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find(window);
        if (!w)
            return false;
        remote = w->remote;
    }
    if (remote)
        return detail::IpcClient::bring_to_front(window);
    set_active_window(window);
    return get_active_window() == get_top_level(window);
}

WindowHandle get_foreground_window()
{
    return get_active_window();
}

WindowHandle set_focus(WindowHandle window)
{
    WindowSystem& s = ws();
    if (window != 0) {
        WindowHandle top;
        {
            std::lock_guard<std::mutex> hold(s.mutex);
            if (!s.find_local(window))
                return 0;
            // The top-level window is activated first, outside the lock. Its WM_ACTIVATE handling
            // may already set the focus, which is why the window is checked again below.
            top = s.top_level_of(window);
            if (s.active == top)
                top = 0;
        }
        if (top != 0)
            set_active_window(top);
    }
    WindowHandle old;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (window != 0 && !s.find_local(window))
            return 0;
        old = s.focus;
        // Giving the focus to the window that has it sends nothing.
        if (old == window)
            return old;
        // The new focus is stored before WM_KILLFOCUS, so the old window's handler already sees
        // where the focus went.
        s.focus = window;
    }
    if (old != 0)
        send_message(old, WM_KILLFOCUS, window, 0);
    bool still_ours;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        // WM_SETFOCUS is skipped when the WM_KILLFOCUS handler moved the focus elsewhere or
        // destroyed the target.
        still_ours = window != 0 && s.focus == window;
    }
    if (still_ours)
        send_message(window, WM_SETFOCUS, old, 0);
    return old;
}

WindowHandle get_focus()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().focus;
}

WindowHandle set_capture(WindowHandle window)
{
    WindowHandle old;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        if (window != 0 && !ws().find_local(window))
            return 0;
        old = std::exchange(ws().capture, window);
    }
    // The window losing the capture hears nothing when the capture is unchanged or when there was
    // none.
    if (old != 0 && old != window)
        send_message(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(window));
    return old;
}

bool release_capture()
{
    WindowHandle old;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        old = std::exchange(ws().capture, 0);
    }
    if (old != 0)
        send_message(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle get_capture()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().capture;
}

// --- Painting ----------------------------------------------------------------------------------

bool invalidate_rect(WindowHandle window, const Rect* rect, bool erase)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w)
        return false;
    // The rectangle is in client coordinates and is merged into the window's one update rectangle
    // by add_update.
    ws().add_update(*w, rect ? *rect : Rect{0, 0, w->rect.width(), w->rect.height()}, erase);
    return true;
}

bool validate_rect(WindowHandle window, const Rect* rect)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w)
        return false;
    if (!w->has_update)
        return true;
    Rect& u = w->update;
    // A null rectangle, or one covering the whole update area, clears it, together with the erase
    // request.
    if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                  rect->bottom >= u.bottom)) {
        ws().clear_update(*w);
        w->erase = false;
        return true;
    }
    // The update area is one rectangle: only a band across its whole width or height can be
    // taken off its edge and leave a rectangle.
    const Rect& v = *rect;
    // With update (0,0,100,100), validating (0,0,100,30) leaves (0,30,100,100). Validating a
    // middle band such as (0,40,100,60), or a rectangle narrower than the area, changes nothing.
    if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top && v.bottom > u.top)
            u.top = v.bottom;
        else if (v.bottom >= u.bottom && v.top < u.bottom)
            u.bottom = v.top;
    } else if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left && v.right > u.left)
            u.left = v.right;
        else if (v.right >= u.right && v.left < u.right)
            u.right = v.left;
    }
    if (u.empty())
        ws().clear_update(*w);
    return true;
}

bool get_update_rect(WindowHandle window, Rect* rect)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    WindowRecord* w = ws().find_local(window);
    if (!w || !w->has_update) {
        if (rect)
            *rect = Rect{};
        return false;
    }
    if (rect)
        *rect = w->update;
    return true;
}

bool update_window(WindowHandle window)
{
    bool pending;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w)
            return false;
        // Only a visible window with an update area gets the immediate WM_PAINT.
        pending = w->has_update && ws().visible(window);
    }
    if (pending)
        send_message(window, WM_PAINT, 0, 0);
    return true;
}

PaintInfo begin_paint(WindowHandle window)
{
    PaintInfo info;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w || !w->has_update)
            return info;
        // The update area and the erase request are taken and cleared under the lock, before
        // WM_ERASEBKGND. An invalidation made during painting therefore starts a new update area.
        info.paint = w->update;
        info.erase = w->erase;
        ws().clear_update(*w);
        w->erase = false;
    }
    // A non-zero answer means the handler erased the background, so `erase` tells the painter no
    // erasing is left to do.
    if (info.erase && send_message(window, WM_ERASEBKGND, 0, 0) != 0)
        info.erase = false;
    return info;
}

void end_paint(WindowHandle window, const PaintInfo& info)
{
    DisplayEvents* d;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        if (!ws().find_local(window))
            return;
        d = ws().display;
    }
    // Nothing is reported for a destroyed window or an empty paint area.
    if (d && !info.paint.empty())
        d->window_painted(window, info.paint);
}

} // namespace platform
