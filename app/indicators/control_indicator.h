#pragma once

// One picture of the indicator row: lit with an event's picture for a while,
// then empty. A new event restarts the time, so the indicator stays lit for the
// given time after the latest one.
//
// UI thread only.

#include "base/fundo/timer.h"
#include "ui/controls/control_picture.h"
#include "ui/draw/picture.h"

#include <string>

class ControlIndicator : public vestro::ControlPicture, public fundo::Timer::Listener {
public:
    ControlIndicator(vestro::Container& container, const std::u16string& name,
                     vestro::ControlMode mode);
    // The timer goes first, so that a pending expiry never reaches a
    // half-destroyed control.
    ~ControlIndicator() override;

    // Shows `picture` for `seconds` from now.
    void flash(const vestro::Picture& picture, double seconds);
    bool is_lit() const { return timer_.is_active(); }

    void on_timer_event(fundo::Timer* timer) override;

private:
    fundo::Timer timer_;
};
