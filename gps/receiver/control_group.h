#pragma once

#include <vector>

#include "gps/receiver/driver.h"

namespace gps {

// Lets several listeners follow one driver: installed as the driver's listener, it passes every
// fix and every change on to its members, in the order they joined. Sentences are not passed
// on. Members (gps::Control) join on construction and leave on destruction, and must be
// destroyed before the group: a group destroyed with members is a fatal error. UI thread only.
class ControlGroup : public virtual Driver::Listener {
public:
    ControlGroup() = default;
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;
    ~ControlGroup() override;

    void on_gps_point(Driver& driver, const Point& point, const DateTime& time) override;
    void on_gps_change(Driver& driver, GpsState previous) override;
    void on_nmea_sentence(Driver& driver, const std::u16string& text) override {}

    // Appends / removes a member (not owned).
    void add(Driver::Listener* member);
    void remove(Driver::Listener* member);

    const std::vector<Driver::Listener*>& members() const { return members_; }

private:
    std::vector<Driver::Listener*> members_;
};

} // namespace gps
