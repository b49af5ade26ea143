/*
 * Runs the launcher, which passes its command line to a program that is already running or else
 * starts the main program itself. It first asks the application's
 * show_running_instance_open_bracket whether a running instance took the command line. If not, and
 * only when the command line is empty, it shows the splash. Then it starts the main program,
 * releases the instance mutex, and pumps messages until the splash goes away. The splash lives in
 * a local std::optional, so it is destroyed when launcher_win_main returns, after the message loop
 * has ended.
 */
#include "launcher/launcher.h"

#include <memory>
#include <optional>

#include "base/active/c_active_scheduler.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "launcher/splash_window.h"
#include "platform/device/shell.h"
#include "platform/window/message.h"

namespace launcher {

namespace {

// Pumps messages for every window of the thread until get_message returns 0 or less. The splash's
// window_proc posts the quit message when the splash is destroyed by itself, and that is what ends
// the loop here.
void run_until_splash_closes()
{
    platform::Message message;
    while (platform::get_message(message) > 0) {
        platform::translate_message(message);
        platform::dispatch_message(message);
    }
}

} // namespace

void start_main_program(const std::u16string& command_line)
{
    const std::u16string program = os::expand_path(main_program);
    os::log() << u"start_main_program(" << program << u", " << command_line << u")\n";
    if (!platform::shell_open(program, command_line)) {
        os::log() << u"start_main_program: " << program << u" could not be started\n";
    }
}

int launcher_win_main(os::Application::InstanceHandle instance, const std::u16string& command_line,
                      int show_command)
{
    auto application = std::make_unique<os::Application>(instance);
    application->get_scheduler().set_trace_log(true);
    // A true result means the launcher has nothing more to do and ends with 0, without a splash
    // and without starting the program.
    if (application->show_running_instance_open_bracket(command_line, application_name)) {
        return 0;
    }
    std::optional<SplashWindow> splash;
    if (command_line.empty()) {
        // The application's class name becomes the splash's main_class. The splash's watch timer
        // closes it once a window of that class exists.
        splash.emplace(application->get_class_name());
        if (!splash->show(show_command)) {
            // Destroys the partly made splash at once. The loop below runs only while a splash
            // exists, because without one nothing would post the quit message that ends it.
            splash.reset();
        }
    }
    start_main_program(command_line);
    application->release_instance_mutex();
    if (splash) {
        run_until_splash_closes();
    }
    return 0;
}

} // namespace launcher
