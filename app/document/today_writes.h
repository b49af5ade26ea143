#pragma once

// Whether today's folder takes what the recorder writes there. A folder on a write-protected
// card, or on a volume the system remounted read-only after an error, takes no fix: the recorder
// finds that at the start and when a write of today's track first fails, records nothing from
// then on (a fix stored nowhere is never shown as recorded), and the main form tells the user
// once which folder and what follows. What the folder holds is still read: today's track goes
// into its archive at the end as always.
//
//   today_writes.check(track.get());          // at the start, and after a failed write
//   if (today_writes.refused()) ... record nothing ...
//   if (const auto refusal = today_writes.take_untold()) ... the box ...
//
// UI thread only.

#include <optional>

#include "app/track/stored_track.h"
#include "platform/files/file_system.h"

class TodayWrites {
public:
    // Tries today's folder with a file of its own (platform::folder_refusal) and looks at the
    // track's level files, when there is a track: refused when the folder is there and refuses
    // the file (read-only, or another failure of the device) or when a level file takes no
    // writes. A folder that is not there yet is made by the first fix, and a full volume and
    // level files at their largest size are the track's own concern (gps::Track::volume_full,
    // levels_full): none of them is a refusal, and the last two are not probed for. Once
    // refused, it stays so for the run; the refusal is logged once.
    void check(const StoredTrack* track);
    bool refused() const { return refusal_ != platform::FolderRefusal::none; }
    // none while today's folder takes writes.
    platform::FolderRefusal refusal() const { return refusal_; }
    // The refusal, the first time it is asked for after it was found.
    std::optional<platform::FolderRefusal> take_untold();

private:
    platform::FolderRefusal refusal_ = platform::FolderRefusal::none;
    bool told_ = false;
};
