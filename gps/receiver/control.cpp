/*
 * Ties a control's life to its group: construction joins a non-null group, and destruction leaves
 * it.
 */
#include "gps/receiver/control.h"

namespace gps {

Control::Control(ControlGroup* group) : group_(group)
{
    if (group_)
        group_->add(this);
}

Control::~Control()
{
    if (group_)
        group_->remove(this);
}

} // namespace gps
