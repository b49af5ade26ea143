/*
 * Keeps each finished composition in a per-window queue until the default window procedure drops
 * it. `inject_composition_result` finds the key target under the window system's lock, appends the
 * text under its own lock, and only then posts WM_IME_COMPOSITION, so the handler already finds
 * the text. `InputContext::result_string` reads the oldest text without removing it, and
 * `drop_composition_result` pops it.
 */
#include "platform/window/input_method.h"

#include "platform/window/detail/window_system.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <deque>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Texts wait per window in arrival order, so compositions posted before the first one is handled
// are read and dropped one by one, in step with their messages.
struct Results {
    std::mutex mutex;
    std::map<WindowHandle, std::deque<std::u16string>> waiting;
};

Results& results()
{
    static Results r;
    return r;
}

} // namespace

bool inject_composition_result(std::u16string text)
{
    if (text.empty())
        return false;
    WindowHandle target = 0;
    {
        std::lock_guard<std::mutex> hold(detail::ws().mutex);
        target = detail::ws().key_target();
    }
    if (target == 0)
        return false;
    {
        Results& r = results();
        std::lock_guard<std::mutex> hold(r.mutex);
        r.waiting[target].push_back(std::move(text));
    }
    return post_message(target, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
}

std::u16string InputContext::result_string() const
{
    Results& r = results();
    std::lock_guard<std::mutex> hold(r.mutex);
    const auto found = r.waiting.find(window_);
    // A window's deque is never empty here, because dropping erases the entry once it empties;
    // reading twice gives the same text.
    return found == r.waiting.end() ? std::u16string{} : found->second.front();
}

namespace detail {

void drop_composition_result(WindowHandle window)
{
    Results& r = results();
    std::lock_guard<std::mutex> hold(r.mutex);
    const auto found = r.waiting.find(window);
    if (found == r.waiting.end())
        return;
    found->second.pop_front();
    if (found->second.empty())
        r.waiting.erase(found);
}

} // namespace detail
} // namespace platform
