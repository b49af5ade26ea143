// Marvento, the track recorder.

#include <cstdio>
#include <memory>
#include <string>

#include "app/program/marvento_main.h"
#include "platform/device/command_line.h"
#include "platform/device/signal_watcher.h"
#include "platform/display/display.h"
#include "platform/display/host_library_leaks.h"
#include "platform/menu/title_band.h"

int main(int argc, char** argv)
{
    // First, so that an interruption during start-up is held until the main form can end the
    // way "Exit" does.
    platform::SignalWatcher signals;
    std::string error;
    const std::unique_ptr<platform::Display> display = platform::open_display(&error);
    if (!display) {
        std::fprintf(stderr, "Marvento: no screen (%s)\n", error.c_str());
        return 1;
    }
    if (display->kind() == platform::DisplayKind::headless)
        std::fprintf(stderr, "Marvento: no display, running headless\n");
    // The shell's band at the top of the screen, where the forms' work area begins.
    const platform::TitleBand title_band;
    return marvento_main(1, platform::command_line_text(argc, argv), &signals);
}
