#pragma once

// Where a pushpin set while the recording is paused stands: the receiver's last fix of the pause,
// while it still tells where the receiver is. That is no longer than a gap between fixes lasts
// (gps::disconnection_gap) and only until the receiver reports that it lost its position (or is
// switched off); a pause or a resume starts afresh. The first pushpin has the fix recorded as a
// point of its own; a pushpin after it, before the next fix, stands on that point.
//
//   paused_fix.take(fix);                     // a fix left out while paused
//   if (const PausedFix::Standing at = paused_fix.standing(); at.where == ...) ...
//   paused_fix.set_recorded();                // a pushpin had it recorded
//
// UI thread only.

#include <optional>

#include "base/time/stopwatch.h"
#include "gps/geo/point.h"

class PausedFix {
public:
    enum class Where {
        unknown,  // no fix of the pause tells where the receiver is
        fix,      // at the fix, not recorded yet
        recorded, // at the track's last point, which the fix became
    };
    struct Standing {
        Where where = Where::unknown;
        gps::Point fix;
    };

    // The receiver's newest fix, not recorded.
    void take(const gps::Point& fix);
    // No fix tells the position any longer.
    void forget();
    // The fix became the track's last point.
    void set_recorded();
    Standing standing() const;

private:
    std::optional<gps::Point> fix_;
    Stopwatch age_;
    bool recorded_ = false;
};
