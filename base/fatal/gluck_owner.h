#pragma once

// Where the fatal reporter finds the window that owns its message box: the UI framework installs
// a function returning the window handle of its current form (0 when there is none). Without
// one, the box has no owner, as in the launcher.
using GluckOwnerSource = int (*)();

// Installs the source; nullptr removes it. Returns the previous one.
GluckOwnerSource set_gluck_owner_source(GluckOwnerSource source);
