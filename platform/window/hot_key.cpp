/*
 * Keeps a list of hot keys that windows registered. For each key event the input path hands to
 * take_hot_key, it picks the registration that gets it and posts WM_HOTKEY with the event's time.
 * The list has its own mutex, which is released before the window system's mutex is taken, so the
 * two are never held together.
 */
#include "platform/window/hot_key.h"

#include "platform/window/detail/window_system.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct HotKey {
    WindowHandle window;
    int id;
    unsigned modifiers;
    std::uint32_t virtual_key;
};

struct HotKeys {
    std::mutex mutex;
    std::vector<HotKey> keys; // oldest first
};

HotKeys& hot_keys()
{
    static HotKeys h;
    return h;
}

// A window that a modal box or form disabled, or one inside it, takes no hot key.
bool takes_keys(WindowHandle window)
{
    std::lock_guard<std::mutex> hold(detail::ws().mutex);
    return detail::ws().takes_input(window);
}

bool belongs_to_active(WindowHandle window)
{
    const WindowHandle active = get_active_window();
    if (active == 0)
        return false;
    // Walks from the window's top-level window up its chain of owners.
    for (WindowHandle at = get_top_level(window); at != 0; at = get_owner(at))
        if (at == active)
            return true;
    return false;
}

} // namespace

bool register_hot_key(WindowHandle window, int id, unsigned modifiers, std::uint32_t virtual_key)
{
    if (!is_window(window))
        return false;
    HotKeys& h = hot_keys();
    std::lock_guard<std::mutex> hold(h.mutex);
    // A (window, id) pair may appear once; several windows may still register the same key.
    for (const HotKey& key : h.keys)
        if (key.window == window && key.id == id)
            return false;
    h.keys.push_back(HotKey{window, id, modifiers, virtual_key});
    return true;
}

bool unregister_hot_key(WindowHandle window, int id)
{
    HotKeys& h = hot_keys();
    std::lock_guard<std::mutex> hold(h.mutex);
    return std::erase_if(h.keys,
                         [&](const HotKey& k) { return k.window == window && k.id == id; }) > 0;
}

namespace detail {

bool take_hot_key(std::uint32_t virtual_key, bool down, bool repeat, std::uint32_t time)
{
    std::vector<HotKey> candidates;
    {
        HotKeys& h = hot_keys();
        std::lock_guard<std::mutex> hold(h.mutex);
        // Collected newest first, so that when no candidate lies in the active window's owner
        // chain, the latest registration wins.
        for (auto key = h.keys.rbegin(); key != h.keys.rend(); ++key)
            if (key->virtual_key == virtual_key)
                candidates.push_back(*key);
    }
    std::erase_if(candidates, [](const HotKey& k) { return !takes_keys(k.window); });
    if (candidates.empty())
        return false;
    const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                     [](const HotKey& k) { return belongs_to_active(k.window); });
    const HotKey& key = chosen != candidates.end() ? *chosen : candidates.front();
    // A repeat, or a release the registration did not ask for with MOD_KEYUP, is still swallowed:
    // the answer is true and nothing is posted.
    if (repeat || (!down && !(key.modifiers & MOD_KEYUP)))
        return true;
    const unsigned modifiers = (key.modifiers & ~MOD_KEYUP) | (down ? 0 : MOD_KEYUP);
    // lparam holds the key in the high 16 bits and the modifiers in the low bits, with MOD_KEYUP
    // set only for a release.
    post_message_at(key.window, WM_HOTKEY, static_cast<WParam>(key.id),
                    static_cast<LParam>((virtual_key << 16) | modifiers), time);
    return true;
}

} // namespace detail
} // namespace platform
