#pragma once

// Where the running program lives and where the user's special folders are.
//
// The program file is read from /proc/self/exe. Tests (and a staged run) can put the program's
// folder elsewhere: the environment variable MARVENTO_APP_PATH, read once at the first call,
// names the folder that stands in for the program's own; `set_app_path_for_tests` does the same
// at run time and wins over the variable. The program file's name stays the real one.
//
// Special folders follow the XDG base-directory and user-directory conventions and are read
// from the environment and the files at each call (nothing is cached here):
//   documents (CSIDL 5)      XDG_DOCUMENTS_DIR of "$XDG_CONFIG_HOME/user-dirs.dirs" (as
//                            `xdg-user-dir DOCUMENTS` reads it), else "$HOME/Documents"
//   windows (36)             "$XDG_DATA_HOME" (system-wide data of the user's desktop)
//   startup (7)              "$XDG_CONFIG_HOME/autostart"
//   programs (2)             "$XDG_DATA_HOME/applications"
//   start menu (11)          "$XDG_DATA_HOME/applications"
//   program files (38)       "$HOME/.local/bin"
// with XDG_CONFIG_HOME defaulting to "$HOME/.config" and XDG_DATA_HOME to "$HOME/.local/share"
// (relative values are ignored, as the convention says), and HOME to the user's home folder
// from the password database.

#include <string>

namespace platform {

// The full path of the running program file; "" when it cannot be read.
std::u16string app_full_name();

// Makes `folder` (without trailing separator) the program's folder for `app_full_name`; an
// empty folder goes back to the real one (or MARVENTO_APP_PATH).
void set_app_path_for_tests(const std::u16string& folder);

// The folder of a special-folder number (the table above), without trailing separator; "" for
// an unknown number or when the user's home folder is unknown.
std::u16string special_folder_path(int csidl);

} // namespace platform
