#pragma once

// The box that tells the user today's archive was not written (at the menu's Exit, or when
// "New" could not close the track), naming the track folder and why it refused the archive
// (missing, read-only, full). The track stays in today's folder either way.
//
//   if (document.close_track() == ExportResult::failed)
//       tell_archive_not_written(document, this);
//
// UI thread only.

#include <string>
#include <vector>

#include "app/document/document.h"
#include "platform/files/file_system.h"
#include "ui/form/form.h"

// Shows the box over owner (none at the program's end, when no form runs any more).
void tell_archive_not_written(Document& document, vestro::Form* owner);

// The box that tells the user where today's track went when the receiver's times came to lie
// behind it at a restart: the archive of its own, named in the box.
void tell_track_set_aside(Document& document, vestro::Form* owner, const std::u16string& archive);

// The box that tells the user that today's folder takes no writes (a write-protected card): which
// folder, why, and what follows (no fix is recorded; what it holds goes into its archive at the
// end). Logged as told.
void tell_today_not_writable(Document& document, vestro::Form* owner,
                             platform::FolderRefusal refusal);
// The box that tells the user which level files of today's track were set aside when it opened,
// since they held more than a track can reach, and that the recording goes on without them.
void tell_levels_set_aside(Document& document, vestro::Form* owner,
                           const std::vector<std::u16string>& levels);

// Why the folder refused an archive that would hold needed_bytes: what a file of its own meets
// there, or full when that goes in but its volume has less room than the archive needs.
platform::FolderRefusal archive_refusal(const std::u16string& folder, double needed_bytes);

// The language key that tells a refusal ("Folder_missing", "Folder_read_only", "Folder_full"),
// "Archive_failed" for none.
const char16_t* folder_refusal_key(platform::FolderRefusal refusal);

// The path with a line break allowed after each separator, and after the hyphens, underscores
// and dots that break a long name within it, so that a box wraps a long folder instead of
// cutting it: the text reads the same.
std::u16string wrappable_path(const std::u16string& path);
