#pragma once

// Today's track goes into its date's archive as the program ends. An archive that cannot be
// written leaves the track in today's folder for the next start, and the log says so. When the
// user ended the program by the menu's Exit or by closing its window, a box on the dialogs skin
// tells them too, naming the track folder and why it refused the archive (missing, read-only,
// full): they would otherwise leave believing the day is saved. An end by signal only logs, as
// nobody may be there to answer a box.
//
//   form.do_modal();
//   document.save_settings();
//   export_at_exit(document, form.exit_chosen());
//
// The box has no owner: the main form has ended, and a dialog of an ending form never runs.
//
// UI thread only.

#include <string>

#include "app/document/document.h"
#include "app/track/track_export.h"

ExportResult export_at_exit(Document& document, bool tell_user);
