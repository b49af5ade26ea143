#pragma once

// The main program's run: start-up in a fixed order with the duration of every step in the
// log ("load start", "load0" ... "load7", "load total"), the main form's modal loop as the
// program's main loop, then shutdown (settings saved, today's track exported, the main form and
// the Document deleted). A second start hands its command line to the running program and ends
// at once; a main or dialogs skin that does not fit the device, is cut short or lacks a form the
// program builds from it ends the program after telling the user, before anything is recorded.
// The recorder holds today's track folder from the skin check to its end; a start that finds it
// held by another recorder (a second start that the hand-over missed, with the runtime folder
// refused) logs why and ends at once like a second start, before its main form exists and
// without touching a track file.

#include <string>

#include "base/os/application.h"

namespace platform {
class SignalWatcher;
}

// The application name of the single-instance hand-over ("VestroClass_Marvento").
inline constexpr const char16_t* marvento_application_name = u"Marvento";
inline constexpr const char16_t* main_skin_path = u"%app_path%/skins/default/default.skin";
inline constexpr const char16_t* dialogs_skin_path = u"%app_path%/skins/settings/dialogs.skin";
inline constexpr const char16_t* marvento_skin_name = u"Marvento_1.0";

// Runs the program with the command line it was started with. Interruptions that the watcher
// takes (none when it is null) end the main loop as "Exit" does. Always returns 0.
int marvento_main(os::Application::InstanceHandle instance, const std::u16string& command_line,
                  platform::SignalWatcher* signals);
