#include "base/os/application.h"

#include <atomic>

#include "base/active/c_active_scheduler.h"
#include "base/fatal/gluck.h"
#include "base/os/com_initializer.h"
#include "base/os/log.h"
#include "platform/device/clock.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/named_mutex.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace os {

namespace {

const char16_t class_prefix[] = u"VestroClass_";
const char16_t dialog_class[] = u"#32770";
// Window class names are read back into 39 characters, so a longer name could never match.
constexpr std::size_t max_class_name = 38;

// Reader threads reach the scheduler through it, so it is read from other threads.
std::atomic<Application*> the_instance{nullptr};

void log_destruction_step(const char16_t* step)
{
    log() << platform::tick_count() << step;
}

} // namespace

Application::Application(InstanceHandle instance)
    : com_(std::make_unique<ComInitializer>()), instance_handle_(instance),
      class_name_(class_prefix)
{
    if (the_instance.load())
        Gluck(u"Application::Application", u"instance != 0");
    the_instance.store(this);
    scheduler_ = std::make_unique<CActiveScheduler>();
}

Application::~Application()
{
    log_destruction_step(u" Application::~Application 1\n");
    scheduler_.reset();
    log_destruction_step(u" Application::~Application 2\n");
    release_instance_mutex();
    log_destruction_step(u" Application::~Application 3\n");
    com_.reset();
    log_destruction_step(u" Application::~Application 4\n");
    the_instance.store(nullptr);
}

bool Application::show_running_instance_open_bracket(const std::u16string& command_line,
                                                     const std::u16string& application_name)
{
    title_ = application_name;
    class_name_ = class_prefix + application_name;
    if (class_name_.size() > max_class_name)
        Gluck(u"Application::Application", u"Application name is too long. Sorry.");

    release_instance_mutex();
    mutex_ = std::make_unique<platform::NamedMutex>(class_name_);
    if (!mutex_->valid()) {
        log() << u"Application::show_running_instance_open_bracket mutex==0\n";
        mutex_.reset();
        return false;
    }
    // A starting instance holds the mutex until its window exists, so after this wait a
    // running instance can be found by its window.
    mutex_->lock();

    command_line_ = command_line;
    found_ = false;
    platform::WindowHandle running = 0;
    platform::WindowHandle dialog = 0;
    platform::enum_windows([&](platform::WindowHandle window) {
        const std::u16string window_class = platform::get_class_name(window);
        if (platform::get_parent(window) != 0)
            return true;
        if (window_class == class_name_) {
            running = window;
            return false;
        }
        if (window_class == dialog_class && platform::get_window_text(window) == title_) {
            dialog = window;
            return false;
        }
        return true;
    });
    if (running) {
        log() << u"Application::EnumProc window found\n";
        found_ = true;
        hand_over_command_line(running);
    } else if (dialog) {
        log() << u"Application::EnumProc window found 2\n";
        found_ = true;
        platform::set_foreground_window(dialog);
    }
    return found_;
}

void Application::release_instance_mutex()
{
    if (!mutex_)
        return;
    mutex_->unlock();
    mutex_.reset();
}

Application* Application::instance()
{
    return the_instance.load();
}

// The receiver copies the text before it answers, so it has the command line when this
// returns. A receiver that hangs costs the platform's time-out, not the caller's life.
void Application::hand_over_command_line(platform::WindowHandle window)
{
    platform::CopyData data;
    data.data = 0;
    data.size = static_cast<std::uint32_t>(command_line_.size() * sizeof(char16_t));
    data.bytes = command_line_.empty() ? nullptr : command_line_.data();
    platform::LResult result = 0;
    if (!platform::send_message_timeout(window, platform::WM_COPYDATA, 0,
                                        reinterpret_cast<platform::LParam>(&data),
                                        platform::ipc_timeout_ms(), &result)) {
        log() << u"Application::hand_over_command_line WM_COPYDATA not answered\n";
    }
}

} // namespace os
