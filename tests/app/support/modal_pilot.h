#pragma once

// Drives the program from inside whatever modal loop runs innermost, as a user would: a list
// of steps, each run once the state it waits for holds, and a fake clock moved on while the
// program only waits for time to pass. A thread of the pilot knocks at a window of its own so
// that every loop, however deeply nested, lets the pilot look at the state again; what it
// does is decided on the UI thread only, by the state, never by the real time.
//
//   ModalPilot pilot([&](std::uint64_t ms) { clock.advance(ms); });
//   pilot.when([&] { return current<FormGPSScanner>(); },
//              [&] { current<FormGPSScanner>()->on_menu_item_click_broadcast(u"Scan"); });
//   pilot.advance_clock_while([&] { return ...; });
//   form.do_modal();                        // or a tap that opens a dialog
//   EXPECT_TRUE(pilot.finished());
//
// Steps run in order, one at a time in each loop: a step that opens a dialog runs the later
// steps from inside the dialog's loop.
// When the steps have not finished after a generous real time, the test fails and the pilot
// closes the innermost form at every knock, so that nothing waits for ever.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <string>

#include "platform/display/headless_display.h"
#include "platform/window/window_types.h"
#include "ui/form/control.h"
#include "ui/form/form.h"

namespace app_test {

// The form whose modal loop runs innermost, when it is of the given class.
template <class F>
F* current()
{
    return dynamic_cast<F*>(vestro::Form::current_form());
}

// A tap at the centre of a control of the form, and what it makes happen.
void tap(platform::HeadlessDisplay& display, const vestro::Form& form,
         const vestro::Control& control);
// Presses and releases the left (F1) or the right (F2) soft key of the bar as it shows the
// form's state, and what it makes happen; when the key opens a menu, the entry showing
// `entry` is chosen (none when it has none).
void press_soft_key(platform::HeadlessDisplay& display, bool left,
                    const std::u16string& entry = u"");

class ModalPilot {
public:
    // How the pilot moves the fake clock on; none: the pilot never moves time.
    using Advance = std::function<void(std::uint64_t ms)>;
    explicit ModalPilot(Advance advance = {});
    ~ModalPilot();
    ModalPilot(const ModalPilot&) = delete;
    ModalPilot& operator=(const ModalPilot&) = delete;

    void when(std::function<bool()> ready, std::function<void()> action);
    // While no step is ready and the condition holds, every knock moves the clock by `step_ms`.
    void advance_clock_while(std::function<bool()> condition, std::uint64_t step_ms = 250);

    bool finished() const { return next_ == steps_.size(); }
    // Steps done so far, for the failure message of a test that stopped half-way.
    std::size_t steps_done() const { return next_; }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };

    static platform::LResult procedure(platform::WindowHandle window, std::uint32_t message,
                                       platform::WParam wparam, platform::LParam lparam);
    // True when a knock was sent.
    bool knock();
    void on_knock();

    Advance advance_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    // The innermost form of each action running now.
    std::vector<vestro::Form*> acting_in_;
    std::function<bool()> advance_while_;
    std::uint64_t step_ms_ = 250;
    bool timed_out_ = false;
    std::chrono::steady_clock::time_point limit_;
    platform::WindowHandle window_ = 0;
    std::atomic<bool> pending_{false};
    std::atomic<bool> stop_{false};
    std::thread knocker_;
};

} // namespace app_test
