/*
 * Keeps a process-wide table that maps each native window to its saved window procedure and its
 * attached participants. attach installs shared_procedure only when a window's entry is new.
 * detach removes a participant, and when the last one leaves it puts the saved procedure back.
 * shared_procedure offers each message to the participants and then decides whether the saved
 * procedure runs.
 */
#include "ui/form/control_subclass.h"

#include "platform/window/window.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vestro {

namespace {

struct SubclassEntry {
    platform::WindowProc previous_procedure = nullptr;
    std::vector<ControlSubclass*> chain; // in attach order
};

std::map<platform::WindowHandle, SubclassEntry>& subclass_table()
{
    static std::map<platform::WindowHandle, SubclassEntry> table;
    return table;
}

// Looks in the live table rather than the caller's snapshot, so a participant detached during a
// walk counts as absent.
bool in_chain(platform::WindowHandle window, const ControlSubclass* participant)
{
    const auto it = subclass_table().find(window);
    return it != subclass_table().end() &&
           std::find(it->second.chain.begin(), it->second.chain.end(), participant) !=
               it->second.chain.end();
}

} // namespace

ControlSubclass::~ControlSubclass()
{
    detach();
}

platform::LResult ControlSubclass::on_message(std::uint32_t message, platform::WParam wparam,
                                              platform::LParam lparam, bool& call_default)
{
    return 0;
}

void ControlSubclass::attach(platform::WindowHandle window)
{
    hwnd_ = window;
    SubclassEntry& entry = subclass_table()[window];
    // An entry made just now by operator[] has no saved procedure yet. Installing only in that
    // case keeps a second participant from saving shared_procedure as the window's previous
    // procedure.
    if (entry.previous_procedure == nullptr)
        entry.previous_procedure =
            platform::set_window_proc(window, &ControlSubclass::shared_procedure);
    entry.chain.push_back(this);
}

void ControlSubclass::detach()
{
    // Zero marks a participant that is not attached, so a second detach, or the destructor after
    // WM_DESTROY, does nothing.
    if (hwnd_ == 0)
        return;
    const auto it = subclass_table().find(hwnd_);
    if (it != subclass_table().end()) {
        std::erase(it->second.chain, this);
        if (it->second.chain.empty()) {
            platform::set_window_proc(hwnd_, it->second.previous_procedure);
            subclass_table().erase(it);
        }
    }
    hwnd_ = 0;
}

platform::LResult ControlSubclass::shared_procedure(platform::WindowHandle window,
                                                    std::uint32_t message, platform::WParam wparam,
                                                    platform::LParam lparam)
{
    const auto it = subclass_table().find(window);
    if (it == subclass_table().end())
        return 0;
    // Read before the walk, because detaching at WM_DESTROY erases the entry while the saved
    // procedure must still run below.
    const platform::WindowProc previous = it->second.previous_procedure;
    const std::vector<ControlSubclass*> snapshot = it->second.chain;
    bool handled = false;
    platform::LResult result = 0;
    // Reverse order calls the newest participant first. Each handler overwrites result, so the
    // last one called that clears call_default (the earliest attached) decides it.
    for (auto p = snapshot.rbegin(); p != snapshot.rend(); ++p) {
        if (!in_chain(window, *p))
            continue;
        bool call_default = true;
        const platform::LResult r = (*p)->on_message(message, wparam, lparam, call_default);
        if (!call_default) {
            handled = true;
            result = r;
        }
    }
    if (message == platform::WM_DESTROY) {
        // Looks the entry up again after each detach, because removing the last participant erases
        // the entry.
        for (auto e = subclass_table().find(window);
             e != subclass_table().end() && !e->second.chain.empty();
             e = subclass_table().find(window))
            e->second.chain.back()->detach();
    }
    if (!handled)
        return platform::call_window_proc(previous, window, message, wparam, lparam);
    return result;
}

} // namespace vestro
