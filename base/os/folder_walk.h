#pragma once

// Folder walks and the storage-card search, reported to an os::Finder.

#include <string>

#include "base/os/finder.h"

// Lists the files of folder (macro expanded) whose names match file_mask, then its sub-folders
// whose names match folder_mask, each group in name order. Masks follow the platform's rules:
// "*" any run of characters, "?" one character, case ignored, "*.*" everything. Every file goes
// to on_file, every sub-folder to on_folder, as the folder as passed joined with the name
// ("%app_path%/English.lng"); "." and ".." are never reported. With recurse, the walk goes into
// each reported sub-folder (not into linked ones) before the next entry. A false from a
// callback ends the listing of the folder being listed; a walk of a parent that recursed into
// it goes on with its next entry. A folder that does not exist calls nothing. An empty folder
// lists the current folder and reports the names alone. Returns true.
bool walk_folder(os::Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                 const std::u16string& folder_mask, bool recurse);

// Reports each mounted storage card (a removable volume mounted for the user, see
// platform/file_system.h) to on_folder by its mount point without trailing separator; a card
// that holds the documents folder ("%my_documents%") is logged as skipped and not reported.
// A false from on_folder ends the search. Logs "find_drives: mydoc={<documents>}" and
// "returning result={<card>}" or "skipping result={<card>}" per card. Returns true.
bool find_drives(os::Finder& finder);
