/*
 * Lights the panel's five indicators from hints. load_pictures fills a hint-indexed picture table
 * from the skin properties listed below, and flash_indicator looks up the hint's indicator and
 * flashes that picture on it. The table is read at construction and again on each load_properties.
 */
#include "app/indicators/panel_indicator.h"

#include "app/document/hint.h"

namespace {

struct PictureProperty {
    int hint;
    const char16_t* property;
};

// Hints left out of this table keep an empty picture in pictures_.
constexpr PictureProperty picture_properties[] = {
    {Hint::pass, u"Pushpin"},       {Hint::stop, u"Break"}, {Hint::speed_up, u"SpeedUp"},
    {Hint::slow_down, u"SlowDown"}, {Hint::climb, u"Lift"}, {Hint::descent, u"Slope"},
    {Hint::fix, u"Point"},
};

} // namespace

PanelIndicator::PanelIndicator(vestro::Container& container, const std::u16string& name,
                               vestro::ControlMode mode)
    : ControlPanel(container, name, mode),
      pushpin_(*get_container(), u"picPushpin", vestro::ControlMode::BY_ID),
      stop_(*get_container(), u"picBreak", vestro::ControlMode::BY_ID),
      speed_(*get_container(), u"picSpeed", vestro::ControlMode::BY_ID),
      lift_(*get_container(), u"picLift", vestro::ControlMode::BY_ID),
      point_(*get_container(), u"picPoint", vestro::ControlMode::BY_ID)
{
    load_pictures();
    set_want_focus(false);
}

PanelIndicator::~PanelIndicator() = default;

void PanelIndicator::load_properties()
{
    ControlPanel::load_properties();
    load_pictures();
}

void PanelIndicator::flash_indicator(int hint, double seconds)
{
    // A hint with no indicator returns before pictures_ is indexed.
    if (ControlIndicator* indicator = indicator_for(hint))
        indicator->flash(pictures_[hint], seconds);
}

void PanelIndicator::load_pictures()
{
    for (const PictureProperty& entry : picture_properties)
        pictures_[entry.hint] = get_picture(entry.property, vestro::Picture());
}

ControlIndicator* PanelIndicator::indicator_for(int hint)
{
    switch (hint) {
    case Hint::pass:
        return &pushpin_;
    case Hint::stop:
        return &stop_;
    case Hint::speed_up:
    // Both speed hints share one indicator, so the later hint replaces the picture and restarts
    // the time; the same holds for climb and descent.
    case Hint::slow_down:
        return &speed_;
    case Hint::climb:
    case Hint::descent:
        return &lift_;
    case Hint::fix:
        return &point_;
    default:
        return nullptr;
    }
}
