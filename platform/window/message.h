#pragma once

// Message queues: one per thread that uses them (created on first use).
//
// A thread's get and peek calls take, in this order of priority:
//   1. messages sent to its windows from other threads (delivered to the procedure inside the
//      call, never returned),
//   2. posted messages, in the order they were posted,
//   3. input (pointer and keys from the display backend, see input.h), in arrival order,
//   4. WM_QUIT once `post_quit_message` was called (whatever the filters),
//   5. WM_PAINT for a visible window with an update area,
//   6. WM_TIMER for a due window timer, the earliest due first.
// Filters: `window` 0 takes every window of the thread (and thread messages, window 0);
// otherwise only that window and its children. `first` and `last` both 0 take every message;
// otherwise only messages with first <= number <= last. Messages a filter passes over stay
// queued in their order.
//
// Waiting uses the replaceable clock of clock.h: with a fake clock, a wait for a timer or a
// time-out returns when the test moves the fake time past it.

#include "platform/window/window_types.h"

#include <cstdint>
#include <functional>

namespace platform {

// Posts to the queue of the window's thread and wakes it. Any thread. `window` 0 posts to
// the calling thread's own queue (a thread message). False when the window does not exist or
// belongs to another process.
bool post_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// Calls the window's procedure and returns its result. On the window's own thread the call is
// direct (re-entrant). From another thread the message waits in the target thread's queue until
// that thread's get or peek delivers it; the sender waits, and meanwhile still delivers what
// other threads send to its own windows, so two threads sending to each other do not block.
// A window destroyed before delivery answers 0.
// A window of another process takes only WM_COPYDATA (lparam: `const CopyData*`): the request
// goes through the window directory, bounded by `ipc_timeout_ms` and `ipc_max_copy_data`
// (ipc.h); the result is the receiver's, or 0 when it could not be delivered in time.
LResult send_message(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam);

// As `send_message`, but gives up after `timeout_ms` (clock.h time): a message not yet taken
// by the target thread is withdrawn. True, with `*result` set, when the procedure answered.
bool send_message_timeout(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam,
                          std::uint32_t timeout_ms, LResult* result);

// Waits for a message passing the filters and removes it (WM_PAINT stays until validated;
// a WM_TIMER restarts its timer's period). Returns 1 for a message, 0 for WM_QUIT (removed,
// `msg.wparam` = the exit code), -1 when `window` is not 0 and not a window of this thread.
int get_message(Message& msg, WindowHandle window = 0, std::uint32_t first = 0,
                std::uint32_t last = 0);

// As `get_message` without waiting: true when a message was found; `remove` PM_REMOVE takes it
// out of the queue, PM_NOREMOVE leaves it.
bool peek_message(Message& msg, WindowHandle window = 0, std::uint32_t first = 0,
                  std::uint32_t last = 0, unsigned remove = PM_REMOVE);

// Waits until a message (of any kind) is waiting for this thread or `timeout_ms` passed;
// delivers sent messages meanwhile. True when one is waiting.
bool wait_message(std::uint32_t timeout_ms);

// True when a message sent from another thread waits for this thread's get or peek; its
// sender's time-out counts from before it became visible here. Delivers nothing.
bool sent_message_waiting();

// Calls the procedure of the message's window (nothing for thread messages and windows that no
// longer exist) and returns its result.
LResult dispatch_message(const Message& msg);

// For WM_KEYDOWN and WM_SYSKEYDOWN with a `key_char`, queues its WM_CHAR (WM_SYSCHAR) to the same
// window ahead of every other message, so the next get or peek takes it. True when it did.
bool translate_message(const Message& msg);

// The calling thread's next get or peek returns WM_QUIT with this code once nothing posted or
// input is waiting.
void post_quit_message(int exit_code);

// --- Backends that are polled ----------------------------------------------------------------

// A display backend whose input arrives outside the window system (a host window's events)
// installs `poll` for the calling thread: that thread's get, peek and wait calls run it before
// each look at the queue, with no lock held, and while one is installed a wait lasts at most
// `interval_ms` of real time (also under a fake clock) before it polls again. An empty
// function removes it. Other threads are not affected.
void set_input_poll(std::function<void()> poll, std::uint32_t interval_ms);

// --- Window timers -----------------------------------------------------------------------------

// Starts (or restarts with the new period) timer `id` of the window: WM_TIMER (wparam id,
// lparam 0) becomes due every `period_ms` (at least 1) from now and is generated at the lowest
// priority; expiries that pile up while the thread is busy give one message. Any thread.
// Returns `id`, or 0 when the window does not exist or `id` is 0.
std::uintptr_t set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t period_ms);
// Stops the timer; a WM_TIMER not yet taken is not generated any more. False when there was no
// such timer.
bool kill_timer(WindowHandle window, std::uintptr_t id);

// --- Input helpers -----------------------------------------------------------------------------

// Two button-downs on the same window of a CS_DBLCLKS class within this many milliseconds and a
// few pixels make the second one WM_LBUTTONDBLCLK. Default 500.
void set_double_click_time(std::uint32_t ms);
std::uint32_t get_double_click_time();

} // namespace platform
