#pragma once

#include "gps/receiver/control_group.h"
#include "gps/receiver/driver.h"

namespace gps {

// An on-screen control that follows a driver through a ControlGroup: it joins the group when
// constructed and leaves it when destroyed. Derived controls override the events they show.
class Control : public virtual Driver::Listener {
public:
    // `group` may be null: the control then hears nothing.
    explicit Control(ControlGroup* group);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() override;

    void on_gps_point(Driver& driver, const Point& point, const DateTime& time) override {}
    void on_gps_change(Driver& driver, GpsState previous) override {}
    void on_nmea_sentence(Driver& driver, const std::u16string& text) override {}

    ControlGroup* group() const { return group_; }

private:
    ControlGroup* group_;
};

} // namespace gps
