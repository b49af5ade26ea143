/*
 * Fans a driver's fixes and state changes out to a list of listeners that join and leave through
 * add and remove. Each event walks a copy of the list taken when the event arrives. The group must
 * outlive its members.
 */
#include "gps/receiver/control_group.h"

#include <algorithm>

#include "base/fatal/gluck.h"

namespace gps {

ControlGroup::~ControlGroup()
{
    // Members keep a pointer to the group and remove themselves on destruction, so a group that
    // dies first would leave them pointing at nothing; this is reported as a fatal error.
    if (!members_.empty())
        Gluck(u"ControlGroup::~ControlGroup()",
              u"ControlGroup is destroyed, but listeners are not empty");
}

void ControlGroup::on_gps_point(Driver& driver, const Point& point, const DateTime& time)
{
    // A member may leave while it is called; the copy keeps the walk valid.
    const std::vector<Driver::Listener*> members = members_;
    for (Driver::Listener* member : members)
        member->on_gps_point(driver, point, time);
}

void ControlGroup::on_gps_change(Driver& driver, GpsState previous)
{
    const std::vector<Driver::Listener*> members = members_;
    for (Driver::Listener* member : members)
        member->on_gps_change(driver, previous);
}

void ControlGroup::add(Driver::Listener* member)
{
    // There is no duplicate check: a listener added twice is called twice for each event and needs
    // two removals.
    members_.push_back(member);
}

void ControlGroup::remove(Driver::Listener* member)
{
    // Only the first match is erased, and a listener that is not a member is ignored.
    const auto found = std::find(members_.begin(), members_.end(), member);
    if (found != members_.end())
        members_.erase(found);
}

} // namespace gps
