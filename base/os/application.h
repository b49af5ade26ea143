#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/fundo/nocopy.h"
#include "platform/window/window_types.h"

class CActiveScheduler;

namespace platform {
class NamedMutex;
}

namespace os {

class ComInitializer;

// The process-wide application object of both programs: made first in the main entry on the
// UI thread, destroyed last. It keeps the component runtime initialised for the UI thread,
// owns the one CActiveScheduler and runs the single-instance bracket.
class Application : fundo::Nocopy {
public:
    // The module instance handle that window classes and resources are registered with.
    using InstanceHandle = std::uintptr_t;

    // Registers itself as the one instance (a second one is fatal: "instance != 0") and
    // creates the scheduler with its hidden window.
    explicit Application(InstanceHandle instance);
    // Deletes the scheduler (fatal while active objects live), releases the single-instance
    // mutex and ends the component runtime, logging each step.
    virtual ~Application();

    // The single-instance test. Waits for the mutex named like the window class ("VestroClass_"
    // + application_name; a class name over 38 characters is fatal), then looks for a running
    // instance: a top-level window of that class gets `command_line` by WM_COPYDATA, or a
    // dialog titled with the application name is brought to the front. True when a running
    // instance was found: the caller then ends without starting anything. A running instance
    // that does not take the message within the platform's time-out counts as found as well
    // (logged): it is alive, so a second instance must not start beside it. The mutex stays
    // held until release_instance_mutex or the destructor.
    bool show_running_instance_open_bracket(const std::u16string& command_line,
                                            const std::u16string& application_name);
    // Releases the single-instance mutex when held; safe to call again.
    void release_instance_mutex();

    // The one application object, null while none exists.
    static Application* instance();

    InstanceHandle get_hinstance() const { return instance_handle_; }
    CActiveScheduler& get_scheduler() const { return *scheduler_; }
    // "VestroClass_" followed by the application name: the main window's class and the
    // single-instance mutex's name.
    const std::u16string& get_class_name() const { return class_name_; }
    // The application name given to the bracket.
    const std::u16string& get_title() const { return title_; }

private:
    void hand_over_command_line(platform::WindowHandle window);

    std::unique_ptr<ComInitializer> com_;
    InstanceHandle instance_handle_;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::u16string class_name_;
    std::u16string title_;
    std::unique_ptr<CActiveScheduler> scheduler_;
    bool found_ = false;
    std::u16string command_line_;
};

} // namespace os
