#include "platform/window/message.h"

#include "platform/ipc/detail/ipc_client.h"
#include "platform/window/detail/window_system.h"
#include "platform/window/window.h"

#include <algorithm>

namespace platform {

using detail::SentItem;
using detail::ThreadQueue;
using detail::WindowRecord;
using detail::WindowSystem;
using detail::WindowTimer;
using detail::ws;

namespace {

using Lock = std::unique_lock<std::mutex>;

struct Filter {
    WindowHandle window;
    std::uint32_t first;
    std::uint32_t last;

    // Requires the lock.
    bool passes_window(WindowHandle h) const
    {
        return window == 0 || (h != 0 && ws().is_in_subtree(h, window));
    }
    bool passes_number(std::uint32_t m) const
    {
        return (first == 0 && last == 0) || (m >= first && m <= last);
    }
    bool passes(const Message& m) const
    {
        return passes_window(m.window) && passes_number(m.message);
    }
};

Message make_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = tick_count();
    m.point = ws().pointer;
    return m;
}

// Delivers everything other threads sent to this thread. Requires the lock.
void deliver_incoming(Lock& lock, ThreadQueue& q)
{
    while (!q.incoming.empty()) {
        auto item = q.incoming.front();
        q.incoming.pop_front();
        detail::deliver_sent(lock, item);
    }
}

bool take_from(std::deque<Message>& d, const Filter& f, bool remove, Message& out)
{
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (!f.passes(*it))
            continue;
        out = *it;
        if (remove)
            d.erase(it);
        return true;
    }
    return false;
}

// The first window of this thread, in z-order, that waits to be painted.
WindowHandle paint_candidate(const ThreadQueue& q, const Filter& f)
{
    WindowSystem& s = ws();
    std::vector<WindowHandle> all;
    for (WindowHandle t : s.top_levels)
        s.subtree(t, all);
    for (WindowHandle h : all) {
        WindowRecord* w = s.find_local(h);
        if (w->queue.get() == &q && w->has_update && s.visible(h) && f.passes_window(h))
            return h;
    }
    return 0;
}

WindowTimer* due_timer(ThreadQueue& q, const Filter& f, std::uint64_t now)
{
    WindowTimer* best = nullptr;
    for (WindowTimer& t : q.timers)
        if (t.due <= now && f.passes_window(t.window) && (!best || t.due < best->due))
            best = &t;
    return best;
}

// When the next timer that the filter takes comes due; a timer the filter passes over must not
// wake a filtered wait again and again.
std::uint64_t next_timer_due(const ThreadQueue& q, const Filter& f)
{
    std::uint64_t next = UINT64_MAX;
    if (!f.passes_number(WM_TIMER))
        return next;
    for (const WindowTimer& t : q.timers)
        if (f.passes_window(t.window))
            next = std::min(next, t.due);
    return next;
}

// The input poll of this thread (see set_input_poll).
struct InputPoll {
    std::function<void()> poll;
    std::uint32_t interval_ms = 0;
};
thread_local InputPoll input_poll;

// Runs the poll with the lock released.
void run_input_poll(Lock& lock)
{
    if (!input_poll.poll)
        return;
    lock.unlock();
    input_poll.poll();
    lock.lock();
}

// Waits until the queue is woken or `deadline` passes; with an input poll installed, at most its
// interval of real time, so that the caller polls again.
void wait_for_wake(ThreadQueue& q, Lock& lock, std::uint64_t deadline)
{
    const std::uint64_t seen = q.seq;
    const auto woken = [&] { return q.seq != seen; };
    if (!input_poll.poll) {
        wait_until_ms(q.cv, lock, deadline, woken);
        return;
    }
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline)
        return;
    const std::uint64_t interval = input_poll.interval_ms;
    detail::wait_real_ms(q.cv, lock,
                         clock_is_fake() ? interval : std::min(deadline - now, interval));
}

enum class Found { nothing, message, quit };

enum class Looking { once, waiting };

// How far behind the precise clock the coarse one may be; a few kernel ticks with room to spare.
constexpr std::uint64_t coarse_clock_allowance_ms = 20;

// Whether a timer the filter takes may be due. A look that does not wait may run after every
// step of a long computation, so it reads the precise clock only when the cheap coarse reading
// puts a timer within the allowance.
bool timer_may_be_due(const ThreadQueue& q, const Filter& f, Looking look_at)
{
    const std::uint64_t next = next_timer_due(q, f);
    if (next == UINT64_MAX)
        return false;
    return look_at == Looking::waiting || next <= coarse_monotonic_ms() + coarse_clock_allowance_ms;
}

// One look at the queue in priority order. Requires the lock.
Found look(ThreadQueue& q, const Filter& f, Looking look_at, bool remove, Message& out,
           bool* from_input = nullptr)
{
    if (take_from(q.posted, f, remove, out))
        return Found::message;
    if (take_from(q.input, f, remove, out)) {
        if (from_input)
            *from_input = true;
        return Found::message;
    }
    if (q.quit) {
        out = make_message(0, WM_QUIT, static_cast<WParam>(q.quit_code), 0);
        if (remove)
            q.quit = false;
        return Found::quit;
    }
    if (q.windows_to_paint != 0 && f.passes_number(WM_PAINT)) {
        if (WindowHandle h = paint_candidate(q, f)) {
            out = make_message(h, WM_PAINT, 0, 0);
            return Found::message;
        }
    }
    if (timer_may_be_due(q, f, look_at)) {
        const std::uint64_t now = monotonic_ms();
        if (WindowTimer* t = due_timer(q, f, now)) {
            out = make_message(t->window, WM_TIMER, t->id, 0);
            if (remove)
                t->due = now + t->period;
            return Found::message;
        }
    }
    return Found::nothing;
}

bool is_button_down(std::uint32_t m)
{
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK;
}

// A press on a window whose top-level window is not active activates it first, unless that
// window never takes the activation from a tap.
void activate_for_click(const Message& m)
{
    const WindowHandle top = get_top_level(m.window);
    if (top != 0 && get_active_window() != top && !(get_window_ex_style(top) & WS_EX_NOACTIVATE))
        set_active_window(top);
}

// The key state follows the key input as the thread takes it, so that a handler reading it
// sees the modifiers as they were when its key was pressed. Requires the lock.
void note_key_state(WindowSystem& s, const Message& msg)
{
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (down || up)
        s.keys_down[msg.wparam & 0xFF] = down;
}

// Whether the thread's last input was a key follows the keys, the hot keys among them, and the
// pointer's presses as the thread takes them; a move of the pointer opens nothing and leaves it.
// Requires the lock.
void note_input_kind(ThreadQueue& q, const Message& msg, bool from_input)
{
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (msg.message == WM_HOTKEY || (from_input && key))
        q.last_input_was_key = true;
    else if (from_input && msg.message != WM_MOUSEMOVE)
        q.last_input_was_key = false;
}

// Shared by get and peek. `wait` false returns at once when nothing is there.
Found retrieve(Message& msg, const Filter& f, bool remove, bool wait)
{
    WindowSystem& s = ws();
    Lock lock(s.mutex);
    ThreadQueue& q = *s.queue_of_current_thread();
    for (;;) {
        run_input_poll(lock);
        deliver_incoming(lock, q);
        bool from_input = false;
        const Found found =
            look(q, f, wait ? Looking::waiting : Looking::once, remove, msg, &from_input);
        if (found != Found::nothing) {
            if (found == Found::message && remove)
                note_input_kind(q, msg, from_input);
            if (found == Found::message && remove && from_input)
                note_key_state(s, msg);
            if (found == Found::message && remove && from_input && is_button_down(msg.message)) {
                lock.unlock();
                activate_for_click(msg);
            }
            return found;
        }
        if (!wait)
            return Found::nothing;
        wait_for_wake(q, lock, next_timer_due(q, f));
    }
}

bool filter_window_ok(WindowHandle window)
{
    return window == 0 || is_window_of_current_thread(window);
}

} // namespace

bool post_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    return detail::post_message_at(window, message, wparam, lparam, tick_count());
}

bool detail::post_message_at(WindowHandle window, std::uint32_t message, WParam wparam,
                             LParam lparam, std::uint32_t time)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    std::shared_ptr<ThreadQueue> q;
    if (window == 0) {
        q = s.queue_of_current_thread();
    } else {
        WindowRecord* w = s.find_local(window);
        if (!w || !w->queue || !w->queue->alive)
            return false;
        q = w->queue;
    }
    Message m = make_message(window, message, wparam, lparam);
    m.time = time;
    q->posted.push_back(m);
    s.wake(*q);
    return true;
}

LResult send_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    WindowSystem& s = ws();
    {
        Lock lock(s.mutex);
        WindowRecord* w = s.find(window);
        if (!w)
            return 0;
        if (w->remote) {
            lock.unlock();
            if (message != WM_COPYDATA || lparam == 0)
                return 0;
            return detail::IpcClient::send_copy_data(window,
                                                     *reinterpret_cast<const CopyData*>(lparam));
        }
        if (w->queue && w->queue->thread == std::this_thread::get_id()) {
            WindowProc proc = w->proc;
            lock.unlock();
            return proc ? proc(window, message, wparam, lparam) : 0;
        }
    }
    auto item = std::make_shared<SentItem>();
    item->msg = Message{window, message, wparam, lparam, tick_count(), {}, 0, {}};
    detail::send_and_wait(item, nullptr);
    return item->result;
}

bool send_message_timeout(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam,
                          std::uint32_t timeout_ms, LResult* result)
{
    bool remote;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find(window);
        if (!w)
            return false;
        remote = w->remote;
    }
    if (remote) {
        if (message != WM_COPYDATA || lparam == 0)
            return false;
        return detail::IpcClient::send_copy_data(window, *reinterpret_cast<const CopyData*>(lparam),
                                                 timeout_ms, result);
    }
    LResult r = 0;
    if (!detail::send_kept_alive(window, message, wparam, lparam, nullptr, timeout_ms, &r))
        return false;
    if (result)
        *result = r;
    return true;
}

int get_message(Message& msg, WindowHandle window, std::uint32_t first, std::uint32_t last)
{
    if (!filter_window_ok(window))
        return -1;
    return retrieve(msg, Filter{window, first, last}, true, true) == Found::quit ? 0 : 1;
}

bool peek_message(Message& msg, WindowHandle window, std::uint32_t first, std::uint32_t last,
                  unsigned remove)
{
    if (!filter_window_ok(window))
        return false;
    return retrieve(msg, Filter{window, first, last}, (remove & PM_REMOVE) != 0, false) !=
           Found::nothing;
}

bool wait_message(std::uint32_t timeout_ms)
{
    WindowSystem& s = ws();
    Lock lock(s.mutex);
    std::shared_ptr<ThreadQueue> q = s.queue_of_current_thread();
    const std::uint64_t deadline = monotonic_ms() + timeout_ms;
    const Filter all{0, 0, 0};
    for (;;) {
        run_input_poll(lock);
        deliver_incoming(lock, *q);
        Message m;
        if (look(*q, all, Looking::waiting, false, m) != Found::nothing)
            return true;
        if (monotonic_ms() >= deadline)
            return false;
        wait_for_wake(*q, lock, std::min(deadline, next_timer_due(*q, all)));
    }
}

bool sent_message_waiting()
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    return !s.queue_of_current_thread()->incoming.empty();
}

LResult dispatch_message(const Message& msg)
{
    if (msg.window == 0)
        return 0;
    WindowProc proc;
    {
        std::lock_guard<std::mutex> hold(ws().mutex);
        WindowRecord* w = ws().find_local(msg.window);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc ? proc(msg.window, msg.message, msg.wparam, msg.lparam) : 0;
}

bool translate_message(const Message& msg)
{
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || msg.key_char == 0)
        return false;
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    WindowRecord* w = s.find_local(msg.window);
    if (!w || !w->queue)
        return false;
    Message c = make_message(msg.window, msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                             msg.key_char, msg.lparam);
    c.time = msg.time;
    w->queue->posted.push_front(c);
    s.wake(*w->queue);
    return true;
}

void post_quit_message(int exit_code)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    std::shared_ptr<ThreadQueue> q = s.queue_of_current_thread();
    q->quit = true;
    q->quit_code = exit_code;
    s.wake(*q);
}

void set_input_poll(std::function<void()> poll, std::uint32_t interval_ms)
{
    input_poll.poll = std::move(poll);
    input_poll.interval_ms = std::max<std::uint32_t>(interval_ms, 1);
}

std::uintptr_t set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t period_ms)
{
    if (id == 0)
        return 0;
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    WindowRecord* w = s.find_local(window);
    if (!w || !w->queue)
        return 0;
    const std::uint32_t period = std::max<std::uint32_t>(period_ms, 1);
    auto& timers = w->queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const WindowTimer& t) { return t.window == window && t.id == id; });
    const WindowTimer timer{window, id, period, monotonic_ms() + period};
    if (it != timers.end())
        *it = timer;
    else
        timers.push_back(timer);
    s.wake(*w->queue);
    return id;
}

bool kill_timer(WindowHandle window, std::uintptr_t id)
{
    WindowSystem& s = ws();
    std::lock_guard<std::mutex> hold(s.mutex);
    WindowRecord* w = s.find_local(window);
    if (!w || !w->queue)
        return false;
    auto& timers = w->queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const WindowTimer& t) { return t.window == window && t.id == id; });
    if (it == timers.end())
        return false;
    timers.erase(it);
    return true;
}

void set_double_click_time(std::uint32_t ms)
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    ws().double_click_ms = ms;
}

std::uint32_t get_double_click_time()
{
    std::lock_guard<std::mutex> hold(ws().mutex);
    return ws().double_click_ms;
}

} // namespace platform
