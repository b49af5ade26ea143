#pragma once

// The KMZ archive of a stored track: its runs and stops as placemarks, and the track's own
// level and marks files, so that the track list can open the archive again.
//
// An archive is written under a temporary name and put in place only when complete, so an
// export that fails leaves the old archive, the track's files and the track object as they
// were; the failure is logged and returned.

#include <cstdint>
#include <memory>
#include <string>

#include "app/track/stored_track.h"
#include "base/fundo/translator.h"

// What the archive's texts need from the Document: its translation and unit system.
struct TrackTexts {
    fundo::Translator translate;
    std::int32_t unit_system = 0;
};

enum class ExportResult {
    exported,      // the archive is complete and in place; the track object was deleted
    nothing_to_do, // no track, no points or no date: nothing written, the track stays
    failed,        // logged; the old archive and the track's files are as they were
};

// Writes the track into a KMZ archive (file_name, or its own kmz_file_name when empty, which
// never names another track's archive; failed when every name of its date holds one):
// one line and one "golf" placemark per run (from a mark of kind 3 or higher to the next), a
// "coffee" placemark per stop, and the track's own level and marks files (saved and flushed
// first). A run's line reaches the next run's first point unless a gap lies between (a
// Disconnect mark, a pause, or more than a minute between the fixes, or back in time, see
// TrackSteps); a gap inside a run breaks its line in two, and no line has fewer than two
// points. A run's Distance is the length of its line, given once, in the run's "golf"
// placemark; each line tells the times of its own points. On success the track object is
// deleted (its level files closed) and the pointer cleared. After a failure the track stays with
// the owner, open and whole: the owner must not reset it or delete its files (a day change then
// keeps recording into it; the next export tries again).
// Run marks on one point (a pushpin where the recording resumed, or at the track's first fix)
// open one run between them, drawn once, and each keeps its "golf" placemark there.
// No mark the archive's recorder set stands past the track's last point: a pushpin set after it
// (its fix still recent) stands on it there, and the recorder's marks for a next point that never
// came (the Disconnect of a restart) are left out; today's own marks file stays as it was. Marks
// further on (a damaged file's) are kept as read.
ExportResult export_kmz(std::unique_ptr<StoredTrack>& track, const std::u16string& file_name,
                        const TrackTexts& texts);
