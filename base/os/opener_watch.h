#pragma once

// Hears of the desktop's opener failing soon after it started, when it found nothing to show
// a document or page with ("xdg-open" on a machine without a browser ends with 3). The end
// comes back through the UI thread's message queue to a hidden window of the watch, so the
// form that asked goes on meanwhile, and `on_failure` runs on the UI thread. A failure that
// comes after the watch is destroyed is dropped.
//
//   os::OpenerWatch watch([this] { warn(u"Help_not_opened"); });
//   if (!execute_file(u"%app_path%/help.html", u"", &watch))
//       warn(u"Help_not_opened");              // not even started
//
// UI thread only.

#include <cstdint>
#include <functional>

#include "base/fundo/nocopy.h"
#include "platform/device/shell.h"
#include "platform/window/window_types.h"

namespace os {

class OpenerWatch : fundo::Nocopy {
public:
    // An opener's end this long after its start is no failure to show the page: by then the
    // opener is the browser itself, or has handed the page over.
    static constexpr std::uint64_t within_ms = 5000;

    explicit OpenerWatch(std::function<void()> on_failure);
    ~OpenerWatch();

    // Where the shell tells the opener's early failure.
    platform::OpenerFailureNotice notice() const;

private:
    static platform::LResult procedure(platform::WindowHandle window, std::uint32_t message,
                                       platform::WParam wparam, platform::LParam lparam);

    std::function<void()> on_failure_;
    platform::WindowHandle window_ = 0;
};

} // namespace os
