#pragma once

// An arrow of a cyclobox: a button that, while held, clicks again and again, first after half
// a second and then twice as often each time down to every 1/32 s. Those repeat clicks carry
// `repeated` 1. When a held arrow that repeated is let go, it raises one more click with
// `repeated` 0 that ends the run (`is_ending_run` while it is raised), and the ordinary click
// of that release is dropped, so the value stays where the last repeat left it.
//
// An arrow raises no press-change event. UI thread only.

#include "base/fundo/timer.h"
#include "ui/controls/control_button.h"

namespace vestro {

class CycloboxButton : public ControlButton, public fundo::Timer::Listener {
public:
    CycloboxButton(Container& container, const std::u16string& name, ControlMode mode);
    ~CycloboxButton() override;

    void on_press_changed(bool pressed) override;
    void on_action(const ClickInfo& info) override;
    void on_timer_event(fundo::Timer* timer) override;

    // While the click that ends a run of repeats is being raised.
    bool is_ending_run() const { return ending_run_; }
    // While a repeat click is being raised.
    bool is_ticking() const { return ticking_; }
    double repeat_interval() const { return repeat_interval_; }

private:
    void end_run();

    fundo::Timer repeat_timer_;
    bool repeated_ = false;
    double repeat_interval_ = 0.5;
    bool ending_run_ = false;
    bool ticking_ = false;
    // The ordinary click of the release that ended a run is still to come.
    bool drop_release_click_ = false;
};

} // namespace vestro
