#pragma once

// The in-process window manager: window classes, windows and their procedures, the window
// tree (parent, owner, z-order), visibility, enabling, activation, focus and capture.
//
// Every window belongs to the thread that created it; its procedure runs on that thread only
// (messages sent from other threads are delivered by that thread's get and peek calls, see
// message.h). The calls here are safe from any thread, but the ones that send messages
// (create, destroy, show, move, activation, focus, capture) are meant for the window's own
// thread, as on the device. No lock is held while a window procedure runs, so procedures may
// call anything here again.
//
// Top-level windows of other processes of this user are reached through the window directory
// (see `enum_windows`): they get handles of this process that answer `is_window`,
// `get_class_name`, `get_window_text` and `get_parent`, take WM_COPYDATA through
// `send_message` and can be brought to the front with `set_foreground_window`.

#include "platform/window/window_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// --- Window classes ----------------------------------------------------------------------

struct WindowClass {
    std::u16string name;
    WindowProc procedure = nullptr;
    std::uint32_t style = 0; // CS_...
    int window_extra = 0;    // bytes of per-window storage (`get_window_extra`)
};

// False when a class of that name is already registered in this process (the first one
// stays), the name is empty or there is no procedure.
bool register_class(const WindowClass& window_class);
// False when no such class exists or a window of it still exists.
bool unregister_class(const std::u16string& name);

// --- Creating and destroying -------------------------------------------------------------

// Creates a window of a registered class, or of the platform's own "EDIT" class (edit_window.h),
// on the calling thread. `parent` is the parent of a
// WS_CHILD window (required) and the owner of a top-level one (optional). CW_USEDEFAULT in x
// or width takes the work area's origin or size. Sends WM_CREATE (lparam: `CreateInfo*`; a
// result of -1 destroys the window and returns 0), then WM_SIZE and WM_MOVE; with WS_VISIBLE
// the window is shown as by `show_window` (SW_SHOW). Returns 0 on failure.
WindowHandle create_window(const CreateInfo& info);

// Destroys the window: first the top-level windows it owns, then hides it, sends WM_DESTROY to
// it and then to its children (depth first); then every handle of the subtree is gone with its
// timers, queued messages and pending sends (whose senders get 0). Focus, capture and
// activation leave the subtree (activation passes to the owner or the next top-level window).
bool destroy_window(WindowHandle window);

bool is_window(WindowHandle window);

// True when the window was created by the calling thread.
bool is_window_of_current_thread(WindowHandle window);

// --- Procedures ------------------------------------------------------------------------------

WindowProc get_window_proc(WindowHandle window);
// Returns the previous procedure, nullptr when the window does not exist.
WindowProc set_window_proc(WindowHandle window, WindowProc procedure);
// Calls `procedure` (or does nothing and returns 0 when it is nullptr).
LResult call_window_proc(WindowProc procedure, WindowHandle window, std::uint32_t message,
                         WParam wparam, LParam lparam);
// What a window does with a message it does not handle:
//   WM_CLOSE destroys the window; WM_PAINT validates the update area; WM_ERASEBKGND gives 1;
//   WM_ACTIVATE (activated) gives the window the focus while it is still the active one;
//   WM_SETTEXT sets the title (lparam: `const std::u16string*`), WM_GETTEXT copies it (wparam:
//   capacity in characters including the terminator, lparam: `char16_t*`) and gives the
//   characters copied, WM_GETTEXTLENGTH gives its length; WM_IME_COMPOSITION drops the
//   window's finished composition (input_method.h); everything else gives 0.
LResult default_window_proc(WindowHandle window, std::uint32_t message, WParam wparam,
                            LParam lparam);

// --- Per-window data -------------------------------------------------------------------------

std::intptr_t get_window_user_data(WindowHandle window);
// Returns the previous value.
std::intptr_t set_window_user_data(WindowHandle window, std::intptr_t value);
// A pointer-sized value at a byte offset of the class's `window_extra` bytes; 0 (and no
// change) when the offset does not fit.
std::intptr_t get_window_extra(WindowHandle window, int offset);
std::intptr_t set_window_extra(WindowHandle window, int offset, std::intptr_t value);

// --- Names and the tree ------------------------------------------------------------------------

std::u16string get_class_name(WindowHandle window);
std::u16string get_window_text(WindowHandle window);
bool set_window_text(WindowHandle window, const std::u16string& text);
std::uint32_t get_window_style(WindowHandle window);
std::uint32_t get_window_ex_style(WindowHandle window);
std::uint32_t get_class_style(WindowHandle window);

// The parent of a child window, the owner of a top-level one, 0 when neither.
WindowHandle get_parent(WindowHandle window);
// The owner of a top-level window (0 for children and unowned windows).
WindowHandle get_owner(WindowHandle window);
bool is_child_window(WindowHandle window);
// The top-level window that holds `window` (itself when it is top-level).
WindowHandle get_top_level(WindowHandle window);
// The children of a window, topmost first.
std::vector<WindowHandle> get_children(WindowHandle window);

// The top-level windows of this process, topmost first.
std::vector<WindowHandle> top_level_windows();

// Calls `visit` for every top-level window, hidden ones included: first this process's,
// topmost first, then those of the other running processes of this user that the window
// directory reaches (see ipc.h). Stops when `visit` returns false.
void enum_windows(const std::function<bool(WindowHandle)>& visit);

// The first top-level window (this process first, then the others) whose class is
// `class_name` and, unless `title` is null, whose title is `*title`. 0 when none.
WindowHandle find_window(const std::u16string& class_name, const std::u16string* title = nullptr);

// --- Geometry and z-order ----------------------------------------------------------------------

// Size of the screen; CW_USEDEFAULT windows take the work area. Defaults: 240x320, whole screen.
// A new size (a rotation) moves the shell's title band and menu bars to their places on the new
// screen at once, and the work area with them; the program's windows stay where they are until
// the program places them again.
void set_screen_size(int width, int height);
Point get_screen_size();
void set_work_area(const Rect& area);
Rect get_work_area();

// In screen coordinates.
Rect get_window_rect(WindowHandle window);
// (0, 0, width, height): windows have no frame of their own.
Rect get_client_rect(WindowHandle window);
Point client_to_screen(WindowHandle window, Point point);
Point screen_to_client(WindowHandle window, Point point);

// Moves and sizes (x, y relative to the parent's client area for children); sends WM_MOVE
// and WM_SIZE when they change; `repaint` invalidates the window and what it uncovered.
bool move_window(WindowHandle window, int x, int y, int width, int height, bool repaint);

// Puts the window on top of its siblings (top-level windows: of all top-level windows).
bool bring_window_to_top(WindowHandle window);
// Puts the window at the bottom of its siblings.
bool send_window_to_bottom(WindowHandle window);

// The visible, enabled window under a screen point, descending into children; 0 when none.
WindowHandle window_from_point(Point screen_point);

// --- Showing and enabling ----------------------------------------------------------------------

// SW_HIDE hides (a hidden active window passes activation on); SW_SHOWNOACTIVATE and SW_SHOWNA
// show without activating; every other command shows, and activates a top-level window.
// Sends WM_SHOWWINDOW when the visibility changes. Returns whether it was visible before.
bool show_window(WindowHandle window, int command);
// The window and all its ancestors have WS_VISIBLE, and none is cloaked.
bool is_window_visible(WindowHandle window);
// The shell keeps a cloaked top-level window of its own (one that never takes the activation)
// from the screen: not drawn, not hit, not activated. Its show state stays as its program sets
// it: showing and hiding it go on as usual and take effect once it is uncloaked. False when
// nothing changed.
bool cloak_window(WindowHandle window, bool cloak);

// Sends WM_ENABLE when the state changes. Returns whether it was disabled before.
bool enable_window(WindowHandle window, bool enable);
bool is_window_enabled(WindowHandle window);

// --- Activation, focus, capture ----------------------------------------------------------------

// Activates the top-level window that holds `window`: WM_ACTIVATE (WA_INACTIVE, lparam the new
// one) to the one losing activation, the new one on top of the z-order, WM_ACTIVATE
// (WA_ACTIVE, lparam the old one) to it; its default handling takes the focus, and when the
// focus is still outside it afterwards the focus is removed. Disabled windows are not
// activated. Returns the previously active window (0 also on failure).
WindowHandle set_active_window(WindowHandle window);
WindowHandle get_active_window();
// As `set_active_window` for windows of this process; for a window of another process, asks
// that process (through the window directory) to activate it on its own thread. True when the
// window is then the active one.
bool set_foreground_window(WindowHandle window);
WindowHandle get_foreground_window();

// Gives the keyboard focus: activates the window's top-level window first when needed, sends
// WM_KILLFOCUS (wparam the new focus) to the old and WM_SETFOCUS (wparam the old) to the new.
// 0 removes the focus. Returns the previous focus.
WindowHandle set_focus(WindowHandle window);
WindowHandle get_focus();

// Pointer input goes to the capture window until released. The window losing the capture gets
// WM_CAPTURECHANGED (lparam the new capture window). Returns the previous capture window.
WindowHandle set_capture(WindowHandle window);
bool release_capture();
WindowHandle get_capture();

// --- Painting ----------------------------------------------------------------------------------

// The update area of a window is one rectangle (the union of what was invalidated), in client
// coordinates. A visible window with a non-empty update area gets WM_PAINT from its thread's
// get and peek calls when no other message is waiting. `rect` null means the whole window.
bool invalidate_rect(WindowHandle window, const Rect* rect, bool erase);
bool validate_rect(WindowHandle window, const Rect* rect);
// False when the update area is empty.
bool get_update_rect(WindowHandle window, Rect* rect);
// Sends WM_PAINT at once when the update area is not empty.
bool update_window(WindowHandle window);

struct PaintInfo {
    Rect paint;         // the update area being painted, client coordinates
    bool erase = false; // an invalidation asked for the background to be erased
};
// Takes the update area (the window is then valid); `end_paint` tells the display backend the
// area was drawn.
PaintInfo begin_paint(WindowHandle window);
void end_paint(WindowHandle window, const PaintInfo& info);

} // namespace platform
