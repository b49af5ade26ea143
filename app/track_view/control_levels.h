#pragma once

// The colour legend of the track view ("ctrlLevels"): the owner's colour list drawn as one bar
// along the control's longer side, low entries first (left, or at the bottom of an upright
// bar), neighbouring entries blended, so that entry 0 takes the first 1/n of the bar.
//
//   ControlLevels levels(panel, u"ctrlLevels", vestro::ControlMode::BY_ID);
//   levels.set_colours(&track.colours);   // the list must outlive the control's painting
//
// UI thread only.

#include <string>
#include <vector>

#include "ui/draw/color.h"
#include "ui/form/container.h"
#include "ui/form/control.h"

class ControlLevels : public vestro::Control {
public:
    ControlLevels(vestro::Container& container, const std::u16string& name,
                  vestro::ControlMode mode);
    ~ControlLevels() override;

    // Nothing is drawn without a list, with an empty one or on an empty rectangle.
    void paint(vestro::Canvas& canvas, vestro::Point clip_position,
               vestro::Size clip_size) override;

    // Not owned; null for none.
    void set_colours(const std::vector<vestro::Color>* colours);
    const std::vector<vestro::Color>* colours() const { return colours_; }

    // The colour of step `step` of a bar `length` steps long over the list.
    static vestro::Color colour_at(const std::vector<vestro::Color>& colours, int step, int length);

private:
    const std::vector<vestro::Color>* colours_ = nullptr;
};
