/*
 * Holds the single shared window table and the per-thread message queues behind one mutex; the
 * WindowSystem members take no lock themselves, so their callers hold it. Windows form trees
 * through parent and children, with sibling lists ordered from top to bottom, and each position is
 * an offset in the parent's client area that is summed up the chain for screen coordinates. A
 * cross-thread send puts a SentItem on the target thread's queue, wakes that thread and waits on
 * the sender's own queue, serving sends aimed at the sender meanwhile. A thread's queue is created
 * on first need and torn down when the thread ends.
 */
#include "platform/window/detail/window_system.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace platform::detail {
namespace {

// Ends a thread's queue with the thread: what was sent to it is answered with 0 so that no
// sender waits for a thread that is gone.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        WindowSystem& s = ws();
        std::lock_guard<std::mutex> hold(s.mutex);
        // Marking the queue dead makes send_and_wait refuse new sends to this thread's windows.
        queue->alive = false;
        for (auto& item : queue->incoming) {
            // Answered without being taken, so the waiting sender's send_and_wait returns false.
            item->done = true;
            if (item->sender)
                s.wake(*item->sender);
        }
        queue->incoming.clear();
        queue->timers.clear();
        queue->posted.clear();
        queue->input.clear();
    }
};

// Destroyed at thread exit, which runs the teardown above for this thread's queue.
thread_local QueueHolder t_queue;

// By `ShellPart`.
std::array<std::atomic<ShellWatcher>, 3> shell_watchers{};

// An empty intersection is normalised to Rect{}, so callers can test it with empty().
Rect intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty())
        return Rect{};
    return r;
}

} // namespace

// The clock watcher wakes every thread queue still alive, skipping expired weak pointers, so each
// waiting thread returns from its wait and re-checks its condition.
WindowSystem::WindowSystem()
    : clock_watch_([this] {
          std::lock_guard<std::mutex> hold(mutex);
          for (auto& weak : queues)
              if (auto q = weak.lock())
                  wake(*q);
      })
{}

WindowSystem& ws()
{
    // Never destroyed: threads and exit handlers may still post while statics go away.
    static WindowSystem* s = new WindowSystem;
    return *s;
}

WindowRecord* WindowSystem::find(WindowHandle h)
{
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
}

// Records marked remote count as absent in every lookup that goes through here.
WindowRecord* WindowSystem::find_local(WindowHandle h)
{
    WindowRecord* w = find(h);
    return (w && !w->remote) ? w : nullptr;
}

bool WindowSystem::is_in_subtree(WindowHandle h, WindowHandle root)
{
    // Walks up the parents; a broken chain, meaning a missing or remote ancestor, counts as
    // outside the subtree.
    while (h != 0) {
        if (h == root)
            return true;
        WindowRecord* w = find_local(h);
        if (!w)
            return false;
        h = w->parent;
    }
    return false;
}

WindowHandle WindowSystem::top_level_of(WindowHandle h)
{
    WindowRecord* w = find_local(h);
    while (w && w->parent != 0) {
        h = w->parent;
        w = find_local(h);
    }
    // Returns 0 when the chain reaches a parent that is not a local record.
    return w ? h : 0;
}

bool WindowSystem::visible(WindowHandle h)
{
    // Visible only when every window up to the top level has WS_VISIBLE and is not cloaked; a
    // chain that breaks before reaching a top level gives false.
    for (WindowRecord* w = find_local(h); w; w = find_local(w->parent)) {
        if (!(w->style & WS_VISIBLE) || w->cloaked)
            return false;
        if (w->parent == 0)
            return true;
    }
    return false;
}

bool WindowSystem::enabled(WindowHandle h)
{
    WindowRecord* w = find_local(h);
    return w && !(w->style & WS_DISABLED);
}

bool WindowSystem::takes_input(WindowHandle h)
{
    // Like visible, but checks only WS_DISABLED: a disabled ancestor blocks input to all its
    // descendants, whether or not they are visible.
    for (WindowRecord* w = find_local(h); w; w = find_local(w->parent)) {
        if (w->style & WS_DISABLED)
            return false;
        if (w->parent == 0)
            return true;
    }
    return false;
}

WindowHandle WindowSystem::key_target()
{
    // Focus is preferred over the active window; either one is skipped when it or an ancestor is
    // disabled.
    for (const WindowHandle candidate : {focus, active})
        if (candidate != 0 && takes_input(candidate))
            return candidate;
    return 0;
}

Point WindowSystem::client_origin(WindowHandle h)
{
    Point p;
    // Each rect is relative to its parent's client area, so the offsets add up: a child at (10,
    // 20) in a top level at (100, 50) has its origin at (110, 70).
    for (WindowRecord* w = find_local(h); w; w = find_local(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        if (w->parent == 0)
            break;
    }
    return p;
}

void WindowSystem::subtree(WindowHandle root, std::vector<WindowHandle>& out)
{
    WindowRecord* w = find_local(root);
    if (!w)
        return;
    // Pre-order: the root comes before its children, and the children follow their list order, top
    // first.
    out.push_back(root);
    for (WindowHandle child : w->children)
        subtree(child, out);
}

std::vector<WindowHandle>& WindowSystem::siblings(WindowRecord& w)
{
    // A parent that is not a local record leaves the window in the top levels' list.
    if (w.parent != 0) {
        if (WindowRecord* p = find_local(w.parent))
            return p->children;
    }
    return top_levels;
}

void WindowSystem::raise(WindowHandle h)
{
    WindowRecord* w = find_local(h);
    if (!w)
        return;
    auto& list = siblings(*w);
    // Index 0 is the top of the stack.
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    list.insert(list.begin(), h);
    if (w->parent != 0)
        return;
    // Owned windows stay above their owner.
    std::vector<WindowHandle> owned;
    for (WindowHandle t : top_levels) {
        WindowRecord* o = find_local(t);
        if (o && o->owner == h)
            owned.push_back(t);
    }
    // Raising the owned windows from last to first keeps their order: with owned [A, B], B is
    // raised and then A, leaving A, B, h at the front.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        raise(*it);
}

void WindowSystem::lower(WindowHandle h)
{
    WindowRecord* w = find_local(h);
    if (!w)
        return;
    auto& list = siblings(*w);
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    // The back of the list is the bottom; unlike raise, this does not move owned windows.
    list.push_back(h);
}

void WindowSystem::add_update(WindowRecord& w, const Rect& client_rect, bool erase_background)
{
    // The update rect is kept in client coordinates and clipped to the window's size.
    Rect r = intersect(client_rect, Rect{0, 0, w.rect.width(), w.rect.height()});
    if (r.empty())
        return;
    if (w.has_update) {
        // Updates merge into one bounding box: {0,0,10,10} followed by {20,5,30,15} gives
        // {0,0,30,15}.
        w.update = Rect{std::min(w.update.left, r.left), std::min(w.update.top, r.top),
                        std::max(w.update.right, r.right), std::max(w.update.bottom, r.bottom)};
    } else {
        w.update = r;
        w.has_update = true;
        // windows_to_paint counts windows, so it rises only when a window first gains an update;
        // clear_update lowers it only for a window that has one.
        if (w.queue)
            ++w.queue->windows_to_paint;
    }
    // Erasing is sticky: one request to erase is kept even when later additions do not ask for it.
    w.erase = w.erase || erase_background;
    if (w.queue)
        wake(*w.queue);
}

void WindowSystem::clear_update(WindowRecord& w)
{
    if (!w.has_update)
        return;
    w.has_update = false;
    if (w.queue)
        --w.queue->windows_to_paint;
}

void WindowSystem::expose(const Rect& screen_rect)
{
    // Collects every local window in pre-order, then gives each visible window the rect touches an
    // erasing update in its own client coordinates.
    std::vector<WindowHandle> all;
    for (WindowHandle t : top_levels)
        subtree(t, all);
    for (WindowHandle h : all) {
        if (!visible(h))
            continue;
        WindowRecord* w = find_local(h);
        Point o = client_origin(h);
        Rect on_screen{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
        Rect hit = intersect(on_screen, screen_rect);
        if (hit.empty())
            continue;
        add_update(*w, Rect{hit.left - o.x, hit.top - o.y, hit.right - o.x, hit.bottom - o.y},
                   true);
    }
    // What no visible top level covers joins bare_desktop, which show_desktop_where_bare later
    // fills.
    const ClipRegion bare = bare_part(screen_rect);
    for (const Rect& part : bare.rects())
        bare_desktop.unite(part);
}

ClipRegion WindowSystem::bare_part(const Rect& screen_rect)
{
    // Top-level rects are already in screen coordinates because they have no parent; once nothing
    // is left, the remaining top levels are skipped.
    ClipRegion bare(intersect(screen_rect, Rect{0, 0, screen.x, screen.y}));
    for (WindowHandle t : top_levels)
        if (!bare.empty() && visible(t))
            bare.subtract(find_local(t)->rect);
    return bare;
}

void WindowSystem::wake(ThreadQueue& q)
{
    // The sequence number lets a waiter tell a real wake from a spurious one.
    ++q.seq;
    q.cv.notify_all();
}

const std::shared_ptr<ThreadQueue>& WindowSystem::queue_of_current_thread()
{
    // Created on a thread's first call. Registering it also prunes queues whose threads have
    // ended. The queues list is shared with the clock watcher, so this runs under the mutex.
    if (!t_queue.queue) {
        t_queue.queue = std::make_shared<ThreadQueue>();
        t_queue.queue->thread = std::this_thread::get_id();
        queues.erase(
            std::remove_if(queues.begin(), queues.end(),
                           [](const std::weak_ptr<ThreadQueue>& q) { return q.expired(); }),
            queues.end());
        queues.push_back(t_queue.queue);
    }
    return t_queue.queue;
}

WindowHandle WindowSystem::hit_test(Point p)
{
    // Top levels are tested from the top of the stack down, and the first visible one containing
    // the point wins.
    for (WindowHandle t : top_levels) {
        WindowHandle h = t;
        if (!visible(t) || !find_local(t)->rect.contains(p))
            continue;
        // Descend into the topmost visible child under the point, level by level.
        for (bool deeper = true; deeper;) {
            deeper = false;
            Point o = client_origin(h);
            for (WindowHandle c : find_local(h)->children) {
                WindowRecord* cw = find_local(c);
                // Child rects are in the parent's client coordinates, so the point is shifted by
                // the parent's origin.
                if ((cw->style & WS_VISIBLE) && cw->rect.contains(Point{p.x - o.x, p.y - o.y})) {
                    h = c;
                    deeper = true;
                    break;
                }
            }
        }
        // A hit on a window that does not take input returns 0 instead of trying the windows
        // beneath it.
        return takes_input(h) ? h : 0;
    }
    return 0;
}

void deliver_sent(std::unique_lock<std::mutex>& lock, const std::shared_ptr<SentItem>& item)
{
    WindowSystem& s = ws();
    // Marked taken so that the sender can tell a delivered item from one that teardown answered.
    item->taken = true;
    WindowProc proc = nullptr;
    if (!item->task) {
        WindowRecord* w = s.find_local(item->msg.window);
        proc = w ? w->proc : nullptr;
    }
    // The procedure, looked up while still locked, or the task runs without the mutex, so it can
    // send, post or lock in turn.
    lock.unlock();
    LResult result = 0;
    if (item->task)
        result = item->task();
    else if (proc)
        result = proc(item->msg.window, item->msg.message, item->msg.wparam, item->msg.lparam);
    lock.lock();
    item->result = result;
    item->done = true;
    if (item->sender)
        s.wake(*item->sender);
}

bool send_and_wait(std::shared_ptr<SentItem> item, const std::uint32_t* timeout_ms)
{
    WindowSystem& s = ws();
    std::unique_lock<std::mutex> lock(s.mutex);
    WindowRecord* w = s.find_local(item->msg.window);
    if (!w || !w->queue || !w->queue->alive)
        return false;
    std::shared_ptr<ThreadQueue> target = w->queue;
    std::shared_ptr<ThreadQueue> self = s.queue_of_current_thread();
    item->sender = self;
    target->incoming.push_back(item);
    s.wake(*target);
    // With no timeout the deadline is UINT64_MAX, so the wait ends only on an answer.
    const std::uint64_t deadline = timeout_ms ? monotonic_ms() + *timeout_ms : UINT64_MAX;
    while (!item->done) {
        // Serving sends aimed at this thread while it waits stops two threads that send to each
        // other from blocking forever.
        if (!self->incoming.empty()) {
            auto mine = self->incoming.front();
            self->incoming.pop_front();
            deliver_sent(lock, mine);
            continue;
        }
        // Snapshotting seq makes the wait end on any wake of this queue, not only on the answer.
        const std::uint64_t seen = self->seq;
        wait_until_ms(self->cv, lock, deadline, [&] { return item->done || self->seq != seen; });
        if (!item->done && monotonic_ms() >= deadline) {
            // On timeout, an item not yet picked up is withdrawn; one already being delivered is
            // left to finish with nobody waiting for it.
            auto& in = target->incoming;
            auto it = std::find(in.begin(), in.end(), item);
            if (it != in.end())
                in.erase(it);
            item->sender.reset();
            return false;
        }
    }
    item->sender.reset();
    // False when the item was answered by queue teardown or window removal rather than delivered.
    return item->taken;
}

bool run_on_window_thread(WindowHandle window, std::function<LResult()> task,
                          std::uint32_t timeout_ms, LResult* result)
{
    {
        std::unique_lock<std::mutex> lock(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w)
            return false;
        // A call on the window's own thread runs directly, because queuing it would make the
        // thread wait for itself.
        if (w->queue && w->queue->thread == std::this_thread::get_id()) {
            lock.unlock();
            *result = task();
            return true;
        }
    }
    auto item = std::make_shared<SentItem>();
    item->msg.window = window;
    item->task = std::move(task);
    if (!send_and_wait(item, &timeout_ms))
        return false;
    *result = item->result;
    return true;
}

bool send_kept_alive(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam,
                     std::shared_ptr<const void> keep, std::uint32_t timeout_ms, LResult* result)
{
    auto item = std::make_shared<SentItem>();
    item->msg.window = window;
    item->msg.message = message;
    item->msg.wparam = wparam;
    item->msg.lparam = lparam;
    // keep lives as long as the item does, so data the message points into survives even while a
    // timed-out send is still being delivered.
    item->keep = std::move(keep);
    {
        std::unique_lock<std::mutex> lock(ws().mutex);
        WindowRecord* w = ws().find_local(window);
        if (!w)
            return false;
        if (w->queue && w->queue->thread == std::this_thread::get_id()) {
            WindowProc proc = w->proc;
            lock.unlock();
            *result = proc ? proc(window, message, wparam, lparam) : 0;
            return true;
        }
    }
    if (!send_and_wait(item, &timeout_ms))
        return false;
    *result = item->result;
    return true;
}

void forget_windows(std::unique_lock<std::mutex>& lock, const std::vector<WindowHandle>& gone)
{
    WindowSystem& s = ws();
    auto is_gone = [&](WindowHandle h) {
        return std::find(gone.begin(), gone.end(), h) != gone.end();
    };
    // Runs with the mutex held through lock. The first pass unlinks each window while every
    // record, parents included, still exists, because siblings() needs the parent to find the
    // right list; the second pass clears updates and erases the records.
    for (WindowHandle h : gone) {
        WindowRecord* w = s.find_local(h);
        if (!w)
            continue;
        auto& list = s.siblings(*w);
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
        auto cls = s.classes.find(w->class_name);
        if (cls != s.classes.end())
            --cls->second.windows;
        // Drops the window's posted messages, input messages and timers, and answers pending sends
        // to it so that their senders stop waiting.
        if (auto q = w->queue) {
            auto drop = [&](std::deque<Message>& d) {
                d.erase(std::remove_if(d.begin(), d.end(),
                                       [&](const Message& m) { return m.window == h; }),
                        d.end());
            };
            drop(q->posted);
            drop(q->input);
            q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                           [&](const WindowTimer& t) { return t.window == h; }),
                            q->timers.end());
            for (auto it = q->incoming.begin(); it != q->incoming.end();) {
                if ((*it)->msg.window == h) {
                    (*it)->done = true;
                    if ((*it)->sender)
                        s.wake(*(*it)->sender);
                    it = q->incoming.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (s.active == h)
            s.active = 0;
        if (s.focus == h)
            s.focus = 0;
        if (s.capture == h)
            s.capture = 0;
        if (s.last_down_window == h)
            s.last_down_window = 0;
    }
    for (WindowHandle h : gone) {
        // Clearing the update before erasing the record keeps the queue's windows_to_paint count
        // right.
        if (WindowRecord* w = s.find_local(h))
            s.clear_update(*w);
        s.windows.erase(h);
    }
    // Owners that are gone leave their owned windows unowned.
    for (auto& [h, w] : s.windows)
        if (!w.remote && is_gone(w.owner))
            w.owner = 0;
}

int WindowSystem::bands_height(ScreenEdge edge)
{
    // The tallest band on that edge, or 0 when there is none.
    int highest = 0;
    for (const BandRecord& band : bands)
        if (band.edge == edge)
            highest = std::max(highest, band.height);
    return highest;
}

void WindowSystem::fit_work_area_to_bands()
{
    // Example: a screen 600 high with a 30 top band and a 40 bottom band gives {0, 30, width,
    // 560}; bands taller than the screen leave an empty area instead of an inverted one.
    const int top = std::min(bands_height(ScreenEdge::top), screen.y);
    const int bottom = std::max(top, screen.y - bands_height(ScreenEdge::bottom));
    work_area = Rect{0, top, screen.x, bottom};
}

void set_shell_watcher(ShellPart part, ShellWatcher watcher)
{
    // Each part has its own atomic slot, so watchers can be set and run without the window
    // system's mutex.
    shell_watchers[static_cast<std::size_t>(part)].store(watcher);
}

void shell_changed()
{
    // Calls each watcher that is set, in ShellPart index order.
    for (const std::atomic<ShellWatcher>& slot : shell_watchers)
        if (const ShellWatcher watcher = slot.load())
            watcher();
}

} // namespace platform::detail
