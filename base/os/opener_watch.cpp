/*
 * Registers a window class and creates a hidden popup whose user data points at the watch, so the
 * shell's failure message, posted to that window, reaches on_failure on the UI thread. notice()
 * gives the shell the window, message number and within_ms; destroying the watch destroys the
 * window.
 */
#include "base/os/opener_watch.h"

#include "base/os/log.h"
#include "platform/window/window.h"

namespace os {

namespace {

constexpr char16_t class_name[] = u"OpenerWatchClass";
constexpr std::uint32_t failed_message = platform::WM_USER + 1;

} // namespace

OpenerWatch::OpenerWatch(std::function<void()> on_failure) : on_failure_(std::move(on_failure))
{
    platform::WindowClass window_class;
    window_class.name = class_name;
    window_class.procedure = &OpenerWatch::procedure;
    platform::register_class(window_class);
    platform::CreateInfo info;
    info.class_name = class_name;
    info.style = platform::WS_POPUP;
    window_ = platform::create_window(info);
    // Until this call the window has no watch; a message arriving earlier finds null user data and
    // goes to the default procedure.
    if (window_)
        platform::set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
}

OpenerWatch::~OpenerWatch()
{
    if (window_)
        platform::destroy_window(window_);
}

platform::OpenerFailureNotice OpenerWatch::notice() const
{
    return platform::OpenerFailureNotice{window_, failed_message, within_ms};
}

platform::LResult OpenerWatch::procedure(platform::WindowHandle window, std::uint32_t message,
                                         platform::WParam wparam, platform::LParam lparam)
{
    auto* watch = reinterpret_cast<OpenerWatch*>(platform::get_window_user_data(window));
    if (message != failed_message || watch == nullptr)
        return platform::default_window_proc(window, message, wparam, lparam);
    log() << u"OpenerWatch: the opener ended with " << static_cast<int>(wparam) << u"\n";
    watch->on_failure_();
    return 0;
}

} // namespace os
