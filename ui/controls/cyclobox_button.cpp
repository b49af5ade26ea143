/*
 * Turns holding a cyclobox arrow into timed repeat clicks. A press starts repeat_timer_, and each
 * tick broadcasts a click with repeated 1, then restarts the timer with a shorter delay. The
 * release cancels the timer. If any tick fired, end_run broadcasts the closing click and sets
 * drop_release_click_ so that on_action swallows the release's own click.
 */
#include "ui/controls/cyclobox_button.h"

namespace vestro {

namespace {

constexpr double first_delay = 0.5;
constexpr double shortest_halved = 0.05;

} // namespace

CycloboxButton::CycloboxButton(Container& container, const std::u16string& name, ControlMode mode)
    : ControlButton(container, name, mode), repeat_timer_(this)
{}

CycloboxButton::~CycloboxButton()
{
    // Stops any pending tick before the button goes away.
    repeat_timer_.cancel();
}

void CycloboxButton::on_press_changed(bool pressed)
{
    if (!pressed) {
        repeat_timer_.cancel();
        if (repeated_)
            end_run();
        return;
    }
    // Each press clears a drop flag left over from an earlier run, even a press that is ignored
    // because the button is disabled.
    drop_release_click_ = false;
    if (!is_enabled())
        return;
    repeated_ = false;
    repeat_interval_ = first_delay;
    repeat_timer_.start(first_delay);
}

void CycloboxButton::end_run()
{
    // Cleared first: a later press while disabled must not end this run a second time.
    repeated_ = false;
    ending_run_ = true;
    on_click_broadcast(*this, ClickInfo{0, 0, 0});
    ending_run_ = false;
    drop_release_click_ = true;
}

void CycloboxButton::on_action(const ClickInfo& info)
{
    if (drop_release_click_) {
        drop_release_click_ = false;
        return;
    }
    ControlButton::on_action(info);
}

void CycloboxButton::on_timer_event(fundo::Timer* timer)
{
    // Returning here leaves the timer stopped, so disabling the button ends the repeats; repeated_
    // keeps its value for the release.
    if (!is_enabled())
        return;
    ticking_ = true;
    on_click_broadcast(*this, ClickInfo{1, 0, 0});
    ticking_ = false;
    repeated_ = true;
    // The delays run 0.5, 0.25, 0.125, 0.0625, then 0.03125 s: 0.0625 is above 0.05 and is halved
    // once more, while 0.03125 is not and stays.
    if (repeat_interval_ > shortest_halved)
        repeat_interval_ /= 2;
    repeat_timer_.start(repeat_interval_);
}

} // namespace vestro
