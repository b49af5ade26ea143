#pragma once

// MarventoCommands: what the device's shortcuts and associations start. It hands its command
// line to a running Marvento, or else starts Marvento with it, showing the splash meanwhile when
// the command line is empty.

#include <string>

#include "base/os/application.h"

namespace launcher {

// The name the single-instance bracket is run under: the main program's, so the launcher meets
// the same mutex and looks for the same window class ("VestroClass_Marvento").
inline constexpr const char16_t* application_name = u"Marvento";
// The main program beside the launcher.
inline constexpr const char16_t* main_program = u"%app_path%/Marvento.exe";

// The launcher's run: hand over to a running main program and end, or start it (with the splash
// while the command line is empty) and wait for the splash to close. Returns 0.
int launcher_win_main(os::Application::InstanceHandle instance, const std::u16string& command_line,
                      int show_command);

// Starts the main program with the command line as its parameters, unchanged. A program that
// cannot be started is only logged: the splash still closes by its own timers.
void start_main_program(const std::u16string& command_line);

} // namespace launcher
