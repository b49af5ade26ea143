#pragma once

// The main form's row of indicators ("panelIndicator"): a panel whose form
// template holds five pictures, "picPushpin", "picBreak", "picSpeed", "picLift"
// and "picPoint", lit by the Document's hints:
//
//   hint 1 pass mark        picPushpin  "Pushpin"
//   hint 4 stop             picBreak    "Break"
//   hint 5 / 6 faster/slower picSpeed   "SpeedUp" / "SlowDown"
//   hint 7 / 8 climb/descent picLift    "Lift" / "Slope"
//   hint 9 fix accepted     picPoint    "Point"
//
// The pictures are the panel's own skin properties (empty when missing, so the
// event shows nothing). Hints 0, 2, 3, 10 and any other light nothing. The
// panel never takes the focus.
//
// UI thread only.

#include "app/indicators/control_indicator.h"
#include "ui/controls/control_panel.h"
#include "ui/draw/picture.h"

#include <array>
#include <string>

class PanelIndicator : public vestro::ControlPanel {
public:
    static constexpr int hint_count = 11;

    PanelIndicator(vestro::Container& container, const std::u16string& name,
                   vestro::ControlMode mode);
    ~PanelIndicator() override;

    // The panel's properties, then the pictures again; lit indicators keep what
    // they show until their next event or expiry.
    void load_properties() override;

    // Lights the hint's indicator with the hint's picture for `seconds` after
    // now.
    void flash_indicator(int hint, double seconds);

    const vestro::Picture& picture(int hint) const { return pictures_[hint]; }
    ControlIndicator& pushpin() { return pushpin_; }
    ControlIndicator& stop() { return stop_; }
    ControlIndicator& speed() { return speed_; }
    ControlIndicator& lift() { return lift_; }
    ControlIndicator& point() { return point_; }

private:
    void load_pictures();
    // The indicator that shows the hint; null for hints without one.
    ControlIndicator* indicator_for(int hint);

    std::array<vestro::Picture, hint_count> pictures_;
    ControlIndicator pushpin_;
    ControlIndicator stop_;
    ControlIndicator speed_;
    ControlIndicator lift_;
    ControlIndicator point_;
};
