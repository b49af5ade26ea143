#pragma once

// Internal state of the window system, shared by window.cpp, message.cpp, input.cpp and the
// window directory. One mutex guards all of it: windows, classes, every thread's queue and the
// input state. Window procedures and display events are always called with it released.

#include "platform/device/clock.h"
#include "platform/gdi/detail/clip_region.h"
#include "platform/window/input.h"
#include "platform/window/screen_band.h"
#include "platform/window/window.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace platform::detail {

struct ThreadQueue;

// A message sent from another thread (or a task run on the window's thread for the window
// directory), waiting for the target thread to deliver it.
struct SentItem {
    Message msg;
    std::function<LResult()> task;    // run instead of a procedure when set
    std::shared_ptr<const void> keep; // keeps what lparam points to alive
    std::shared_ptr<ThreadQueue> sender;
    LResult result = 0;
    bool taken = false;
    bool done = false;
};

struct WindowTimer {
    WindowHandle window = 0;
    std::uintptr_t id = 0;
    std::uint32_t period = 1;
    std::uint64_t due = 0;
};

struct ThreadQueue {
    std::thread::id thread;
    std::condition_variable cv;
    std::uint64_t seq = 0; // bumped by every wake, so a waiter never misses one
    std::deque<Message> posted;
    std::deque<Message> input;
    std::deque<std::shared_ptr<SentItem>> incoming;
    std::vector<WindowTimer> timers;
    bool quit = false;
    int quit_code = 0;
    bool alive = true;
    // Windows of this thread whose update flag is set, so that a look at an empty queue need
    // not walk every window for one to paint.
    std::size_t windows_to_paint = 0;
    // The input this thread took last was a key (`last_input_was_key`).
    bool last_input_was_key = false;
};

struct WindowRecord {
    WindowHandle handle = 0;
    std::u16string class_name;
    std::uint32_t class_style = 0;
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    WindowProc proc = nullptr;
    WindowHandle parent = 0; // children only
    WindowHandle owner = 0;  // top-level only
    Rect rect;               // relative to the parent's client area; screen for top-level
    std::vector<WindowHandle> children; // topmost first
    std::intptr_t user_data = 0;
    std::vector<std::intptr_t> extra;
    int extra_bytes = 0;
    std::shared_ptr<ThreadQueue> queue;
    bool has_update = false;
    bool erase = false;
    Rect update;
    bool destroying = false;
    bool cloaked = false; // kept from the screen by the shell (window.h `cloak_window`)
    // A top-level window of another process, reached through the window directory.
    bool remote = false;
    pid_t pid = 0;
    WindowHandle remote_handle = 0;
    WindowHandle remote_owner = 0;
};

// A band of the screen held by the shell (screen_band.h).
struct BandRecord {
    std::uint32_t id = 0;
    ScreenEdge edge = ScreenEdge::top;
    int height = 0;
};

struct ClassRecord {
    WindowClass cls;
    int windows = 0;
};

class WindowSystem {
public:
    WindowSystem();

    std::mutex mutex;
    std::map<WindowHandle, WindowRecord> windows;
    std::map<std::u16string, ClassRecord> classes;
    std::vector<WindowHandle> top_levels; // local ones, topmost first
    std::vector<std::weak_ptr<ThreadQueue>> queues;
    WindowHandle next_handle = 1;
    WindowHandle active = 0;
    WindowHandle focus = 0;
    WindowHandle capture = 0;
    Point screen{240, 320};
    Rect work_area{0, 0, 240, 320};
    std::vector<BandRecord> bands; // in the order they were taken
    std::uint32_t next_band = 1;
    std::uint32_t double_click_ms = 500;
    // Input state of the pointer.
    bool button_down = false;
    WindowHandle last_down_window = 0; // 0 also once that window is gone
    bool pressed_yet = false;          // the last down's time and point hold
    std::uint32_t last_down_time = 0;  // tick count
    Point last_down_point;
    bool last_down_was_double = false;
    Point pointer;
    // Keys held down as of the key input last taken from a queue (`get_key_state`).
    std::array<bool, 256> keys_down{};
    // Keys held down as the display reports them: a press of a key already down is the key's
    // repeat.
    std::array<bool, 256> keys_held{};
    DisplayEvents* display = nullptr;
    // Screen uncovered since it was last shown as the desktop, with no window beneath to draw
    // it again (desktop.h `show_desktop_where_bare`).
    ClipRegion bare_desktop;

    // --- Everything below requires `mutex` held. ---
    WindowRecord* find(WindowHandle h);
    WindowRecord* find_local(WindowHandle h);
    bool is_in_subtree(WindowHandle h, WindowHandle root);
    WindowHandle top_level_of(WindowHandle h);
    bool visible(WindowHandle h);
    bool enabled(WindowHandle h);
    // The window and every window it lies in are enabled: a window that a modal box or form
    // disabled takes no input, nor do its children.
    bool takes_input(WindowHandle h);
    // Where keys and typed text go: the focus window, else the active one, but never a window
    // that a modal box or form disabled (takes_input); 0 when neither takes them.
    WindowHandle key_target();
    Point client_origin(WindowHandle h); // screen position of the client area
    void subtree(WindowHandle root, std::vector<WindowHandle>& out); // pre-order
    std::vector<WindowHandle>& siblings(WindowRecord& w);
    void raise(WindowHandle h);
    void lower(WindowHandle h);
    void add_update(WindowRecord& w, const Rect& client_rect, bool erase);
    void clear_update(WindowRecord& w);
    // Every visible window under the screen area draws its part again; what no window covers
    // joins `bare_desktop`.
    void expose(const Rect& screen_rect);
    // The part of the screen area that lies on the screen and under no visible top-level window.
    ClipRegion bare_part(const Rect& screen_rect);
    void wake(ThreadQueue& q);
    // The thread keeps its queue until it ends, so the reference outlives any unlock.
    const std::shared_ptr<ThreadQueue>& queue_of_current_thread();
    // The deepest visible window under the point; 0 when it takes no input (takes_input).
    WindowHandle hit_test(Point screen_point);
    int bands_height(ScreenEdge edge);
    // The work area becomes the screen without the bands.
    void fit_work_area_to_bands();

private:
    ClockWatch clock_watch_;
};

WindowSystem& ws();

// Delivers a sent item on the calling thread (which owns the target) and completes it.
// Requires the lock held in `lock`; releases it while the procedure runs.
void deliver_sent(std::unique_lock<std::mutex>& lock, const std::shared_ptr<SentItem>& item);

// Queues `item` for the thread of `target` and waits for it, delivering what is sent to the
// calling thread meanwhile; gives up after `timeout_ms` unless it is null. True when answered.
bool send_and_wait(std::shared_ptr<SentItem> item, const std::uint32_t* timeout_ms);

// `post_message` of a message that keeps `time` (a tick count) as the time it was given: input
// that reaches its window as a posted message, such as a hot key.
bool post_message_at(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam,
                     std::uint32_t time);

// Runs `task` on the thread that owns `window` (directly when that is the calling thread) and
// returns its result; false when the window went away or the time ran out.
bool run_on_window_thread(WindowHandle window, std::function<LResult()> task,
                          std::uint32_t timeout_ms, LResult* result);

// Sends a message to a local window with what lparam points to kept alive by `keep`, so that a
// sender that gives up never leaves the receiver with a dangling pointer.
bool send_kept_alive(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam,
                     std::shared_ptr<const void> keep, std::uint32_t timeout_ms, LResult* result);

// The shell's title band, its menu bars and its open menus follow the active window, its title,
// what it asked of the shell (full screen, the OK button) and which top-level windows show:
// `shell_changed` calls the watchers that they set, on the calling thread with no lock held;
// nothing for a part that set none.
enum class ShellPart { menu_bars, title_band, menus };
using ShellWatcher = void (*)();
void set_shell_watcher(ShellPart part, ShellWatcher watcher);
void shell_changed();

// Removes a window subtree's traces from queues and state (the records themselves too).
void forget_windows(std::unique_lock<std::mutex>& lock, const std::vector<WindowHandle>& gone);

} // namespace platform::detail
