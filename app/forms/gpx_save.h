#pragma once

// "Save as GPX" of the track list: a row's track written as "<archive's name>.gpx" beside its
// archive (GpxExport), today's track beside the archive its export will write.
//   1. When that file exists, a question ("Replace the file ...?", No ready); only Yes goes on.
//   2. An archive is opened through the import folder (TrackImport); one that holds no track is
//      told as the track list's Open tells it. Today's track is written as it is, held for the
//      write (Document::TrackHold), while the recording goes on into it.
//   3. The file is written in a progress box (FormProgress) with Cancel.
//   4. A box names the file written, its path broken at the separators; or says that the track
//      has nothing to write (no line, no pushpin), or that the file could not be written, with
//      the folder's refusal (missing, read-only, full). Nothing half written stays; a cancel
//      says nothing and keeps the old file.
//
//   save_as_gpx(list, document, row.path, today_track_or_null);
//
// UI thread only.

#include <string>

#include "app/document/document.h"
#include "app/track/gpx_export.h"
#include "app/track/stored_track.h"
#include "ui/form/form.h"

// today: the Document's track when archive is the row of today's track, else null.
GpxExport::Result save_as_gpx(vestro::Form& owner, Document& document,
                              const std::u16string& archive, StoredTrack* today);

// The box that tells that an archive's GPX file stayed where it was when the archive was
// deleted or renamed; nothing when the archive has none.
void tell_gpx_kept(vestro::Form* owner, Document& document, const std::u16string& archive);
