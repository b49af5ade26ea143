// MarventoCommands, the launcher program.

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/launcher.h"
#include "platform/device/command_line.h"
#include "platform/display/display.h"
#include "platform/display/host_library_leaks.h"
#include "platform/window/window_types.h"

int main(int argc, char** argv)
{
    // Filled by open_display only when no display can be opened. It is printed with the failure.
    std::string error;
    const std::unique_ptr<platform::Display> display = platform::open_display(&error);
    if (!display) {
        std::fprintf(stderr, "MarventoCommands: no screen (%s)\n", error.c_str());
        // Without a screen the launcher stops with exit status 1, before any launcher code runs.
        return 1;
    }
    // Passes instance handle 1 and SW_SHOW, and joins the process arguments into one command-line
    // text.
    return launcher::launcher_win_main(1, platform::command_line_text(argc, argv),
                                       platform::SW_SHOW);
}
