#include "app/program/signal_exit.h"

#include <algorithm>
#include <vector>

#include "base/os/log.h"
#include "ui/form/form.h"

SignalExit::SignalExit(platform::WindowHandle main_window)
{
    attach(main_window);
}

platform::LResult SignalExit::on_message(std::uint32_t message, platform::WParam wparam,
                                         platform::LParam lparam, bool& call_default)
{
    if (message == SignalExit::message) {
        os::log() << u"SignalExit: signal " << static_cast<int>(wparam) << u"\n";
    } else if (message == close_message) {
        os::log() << u"SignalExit: the window's close request\n";
        close_requested_ = true;
    } else {
        return 0;
    }
    call_default = false;
    close_every_form();
    return 0;
}

// A dialog's loop runs inside the main loop: each form ends its own loop, the innermost first,
// and closing one may destroy others, so the list is walked over a copy.
void SignalExit::close_every_form()
{
    const std::vector<vestro::Form*> forms = vestro::Form::all_forms();
    for (auto form = forms.rbegin(); form != forms.rend(); ++form) {
        const auto& live = vestro::Form::all_forms();
        if (std::find(live.begin(), live.end(), *form) != live.end())
            (*form)->close();
    }
}
