/*
 * Holds the pause's last fix with a stopwatch of its age, and standing() drops it once stale.
 */
#include "app/document/paused_fix.h"

#include "gps/geo/recording_policy.h"

void PausedFix::take(const gps::Point& fix)
{
    fix_ = fix;
    age_.lap();
    recorded_ = false;
}

void PausedFix::forget()
{
    fix_.reset();
    recorded_ = false;
}

void PausedFix::set_recorded()
{
    recorded_ = fix_.has_value();
}

PausedFix::Standing PausedFix::standing() const
{
    // With no fix, or past the gap, the default Standing is returned, which is Where::unknown.
    if (!fix_ || age_.elapsed() > gps::disconnection_gap)
        return {};
    return {recorded_ ? Where::recorded : Where::fix, *fix_};
}
