#include "platform/window/input.h"

#include "platform/window/detail/desktop.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/hot_key.h"

#include <cstdlib>
#include <optional>

namespace platform {

using detail::WindowRecord;
using detail::WindowSystem;
using detail::ws;

namespace {

// How far (pixels, each axis) the second press of a double click may be from the first.
constexpr int double_click_slop = 4;

// Requires the lock.
void queue_input(WindowSystem& s, WindowHandle target, std::uint32_t message, WParam wparam,
                 LParam lparam, char16_t key_char, std::uint32_t time,
                 std::optional<std::uint32_t> first_tap_time = std::nullopt)
{
    WindowRecord* w = s.find_local(target);
    if (!w || !w->queue || !w->queue->alive)
        return;
    Message m;
    m.window = target;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = time;
    m.point = s.pointer;
    m.key_char = key_char;
    m.first_tap_time = first_tap_time;
    w->queue->input.push_back(m);
    s.wake(*w->queue);
}

// A press and, when it is the second tap of a double tap, when its first was given.
struct Press {
    bool double_click = false;
    std::optional<std::uint32_t> first_tap_time;
};

// A press soon after the last one and near it is the second tap of a double tap, whatever window
// took the first; on a CS_DBLCLKS window that took the first too it is a double click. A press
// after a double click starts anew. Requires the lock.
Press note_press(WindowSystem& s, WindowHandle target, Point p, std::uint32_t time)
{
    WindowRecord* w = s.find_local(target);
    const bool second_tap = s.pressed_yet && !s.last_down_was_double &&
                            time - s.last_down_time <= s.double_click_ms &&
                            std::abs(p.x - s.last_down_point.x) <= double_click_slop &&
                            std::abs(p.y - s.last_down_point.y) <= double_click_slop;
    Press press;
    press.double_click =
        second_tap && w && (w->class_style & CS_DBLCLKS) && s.last_down_window == target;
    if (second_tap)
        press.first_tap_time = s.last_down_time;
    s.last_down_window = target;
    s.pressed_yet = true;
    s.last_down_time = time;
    s.last_down_point = p;
    s.last_down_was_double = press.double_click;
    return press;
}

} // namespace

void inject_pointer(PointerAction action, Point screen_point, std::uint32_t time)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    s.pointer = screen_point;
    const WindowHandle target = s.capture != 0 ? s.capture : s.hit_test(screen_point);
    if (action == PointerAction::down)
        s.button_down = true;
    if (action == PointerAction::up)
        s.button_down = false;
    if (target == 0)
        return;
    const Point o = s.client_origin(target);
    const LParam at = make_lparam(screen_point.x - o.x, screen_point.y - o.y);
    switch (action) {
    case PointerAction::down: {
        const Press press = note_press(s, target, screen_point, time);
        queue_input(s, target, press.double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON,
                    at, 0, time, press.first_tap_time);
        break;
    }
    case PointerAction::move:
        queue_input(s, target, WM_MOUSEMOVE, s.button_down ? MK_LBUTTON : 0, at, 0, time);
        break;
    case PointerAction::up:
        queue_input(s, target, WM_LBUTTONUP, 0, at, 0, time);
        break;
    }
}

// Whether a press is the repeat of a key already down; a release lets go of it.
static bool note_key_held(std::uint32_t virtual_key, bool down)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    bool& held = ws().keys_held[virtual_key & 0xFF];
    const bool repeat = down && held;
    held = down;
    return repeat;
}

void inject_key(std::uint32_t virtual_key, bool down, char16_t character, bool system,
                std::uint32_t time)
{
    const bool repeat = note_key_held(virtual_key, down);
    if (detail::take_hot_key(virtual_key, down, repeat, time))
        return;
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    const WindowHandle target = s.key_target();
    if (target == 0)
        return;
    // Repeat count 1; a repeat carries the previous-state bit, a release also the transition
    // bit.
    const LParam flags = down ? (repeat ? key_previous_state | 1 : 1)
                              : static_cast<LParam>(key_previous_state | key_transition | 1);
    const std::uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    queue_input(s, target, message, virtual_key, flags, down ? character : 0, time);
}

std::uint16_t get_key_state(std::uint32_t virtual_key)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return virtual_key < ws().keys_down.size() && ws().keys_down[virtual_key] ? 0x8000 : 0;
}

bool last_input_was_key()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().queue_of_current_thread()->last_input_was_key;
}

void inject_char(char16_t character, std::uint32_t time)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    const WindowHandle target = s.key_target();
    if (target != 0)
        queue_input(s, target, WM_CHAR, character, 1, 0, time);
}

void invalidate_screen(const Rect& screen_rect)
{
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        ws().expose(screen_rect);
    }
    detail::show_desktop_where_bare();
}

void set_display_events(DisplayEvents* events)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    ws().display = events;
    // A display that comes or goes holds no key down, nor a tap that a later one would double.
    ws().keys_held.fill(false);
    ws().pressed_yet = false;
}

} // namespace platform
