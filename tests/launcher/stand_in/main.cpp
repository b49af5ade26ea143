// A stand-in for the main program in the launcher's tests, installed as "Marvento" beside the
// launcher in a test program folder. It starts as the main program does (single-instance
// bracket, then a top-level window of the main class, then the mutex released) and writes down
// what it got, as UTF-16 files in the folder STAND_IN_RECORD names:
//   started    appended once per start: the command line it was started with, then "\n"
//   copydata   the last command line handed over by WM_COPYDATA
//   ended      appended once per start when it ends: "\n"
// STAND_IN_WINDOW_DELAY_MS delays its window; STAND_IN_HANG=1 makes it stop answering once its
// window exists. It ends when a file "quit" appears in that folder, on WM_CLOSE, or after
// STAND_IN_LIFETIME_MS (default 60 s).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "base/os/application.h"
#include "platform/device/command_line.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace {

std::string record_folder()
{
    const char* folder = std::getenv("STAND_IN_RECORD");
    return folder != nullptr ? folder : ".";
}

int number_from_environment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// "copydata" is written to a temporary name and renamed, so the test never reads half of it;
// "started" grows by whole lines, each ended by "\n".
void publish(const std::string& name, const std::u16string& text, bool append)
{
    const std::string path = record_folder() + "/" + name;
    const std::string target = append ? path : path + ".tmp";
    std::ofstream out(target, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size() * sizeof(char16_t)));
    out.close();
    if (!append) {
        std::rename(target.c_str(), path.c_str());
    }
}

bool told_to_quit()
{
    return std::ifstream(record_folder() + "/quit").good();
}

platform::LResult main_window_proc(platform::WindowHandle window, std::uint32_t message,
                                   platform::WParam wparam, platform::LParam lparam)
{
    if (message == platform::WM_COPYDATA) {
        const auto* data = reinterpret_cast<const platform::CopyData*>(lparam);
        publish("copydata",
                std::u16string(static_cast<const char16_t*>(data->bytes), data->size / 2), false);
        return 1;
    }
    if (message == platform::WM_DESTROY) {
        platform::post_quit_message(0);
        return 0;
    }
    return platform::default_window_proc(window, message, wparam, lparam);
}

platform::WindowHandle make_main_window(const std::u16string& class_name)
{
    platform::WindowClass main_class;
    main_class.name = class_name;
    main_class.procedure = &main_window_proc;
    platform::register_class(main_class);
    platform::CreateInfo info;
    info.class_name = class_name;
    info.title = u"Marvento";
    info.style = platform::WS_POPUP;
    return platform::create_window(info);
}

} // namespace

int main(int argc, char** argv)
{
    os::Application application(1);
    const std::u16string command_line = platform::command_line_text(argc, argv);
    if (application.show_running_instance_open_bracket(command_line, u"Marvento")) {
        return 0;
    }
    publish("started", command_line + u"\n", true);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(number_from_environment("STAND_IN_WINDOW_DELAY_MS", 0)));
    const platform::WindowHandle window = make_main_window(application.get_class_name());
    application.release_instance_mutex();
    const auto end =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(number_from_environment("STAND_IN_LIFETIME_MS", 60000));
    if (number_from_environment("STAND_IN_HANG", 0) != 0) {
        while (!told_to_quit() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        publish("ended", u"\n", true);
        return 0;
    }
    platform::set_timer(window, 1, 50);
    platform::Message message;
    while (platform::get_message(message) > 0) {
        if (message.message == platform::WM_TIMER) {
            if (told_to_quit() || std::chrono::steady_clock::now() >= end) {
                platform::destroy_window(window);
            }
            continue;
        }
        platform::dispatch_message(message);
    }
    publish("ended", u"\n", true);
    return 0;
}
