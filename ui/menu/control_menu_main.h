#pragma once

// The control whose presence switches a form's menu on: while it exists the form's menu manager
// shows the bar or soft keys built from the form's menu items. It draws nothing, is never hit
// and never takes the focus. One per form; a second one is misuse and fatal.
//
// UI thread only.

#include "ui/form/control.h"

namespace vestro {

class ControlMenuMain : public Control {
public:
    ControlMenuMain(Container& container, const std::u16string& id,
                    ControlMode mode = ControlMode::BY_ID);
    ~ControlMenuMain() override;

    void paint(Canvas&, Point, Size) override {}
    bool contains(Point) const override { return false; }
};

} // namespace vestro
