#pragma once

// The Smartphone's edit: a native edit window over the control's rectangle does the editing.
// The implementation forwards the control's requests to the window, hands the window's keys
// to the form as well (so Up and Down still move the focus), follows the window's focus, and
// copies the window's text into the control at every change, which a monitor of the form
// window learns from the window's EN_CHANGE notification.
//
// UI thread only.

#include "platform/window/window_types.h"
#include "ui/controls/control_edit_impl.h"
#include "ui/form/control_subclass.h"

namespace vestro {

class ControlEdit;

class ControlEditNativeImpl : public ControlEditImpl, public ControlSubclass {
public:
    // Watches the form window for the edit window's change notifications.
    class ControlEditParentMonitor : public ControlSubclass {
    public:
        explicit ControlEditParentMonitor(ControlEditNativeImpl& impl) : impl_(&impl) {}
        platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                     platform::LParam lparam, bool& call_default) override;

    private:
        ControlEditNativeImpl* impl_;
    };

    explicit ControlEditNativeImpl(ControlEdit& edit);
    // Destroys the window.
    ~ControlEditNativeImpl() override;

    void set_input_mode(const std::u16string& mode) override;
    void set_text(const std::u16string& text) override;
    bool take_native_focus() override;
    void set_selection(int anchor, int caret) override;
    void set_readonly(bool readonly) override;
    void set_visible(bool visible) override;
    void focus_and_select_all() override;
    void return_focus_to_form() override;
    void set_rect(Point position, Size size) override;

    platform::LResult on_message(std::uint32_t message, platform::WParam wparam,
                                 platform::LParam lparam, bool& call_default) override;

    // The window's text changed: the control takes it when it differs from its own.
    void on_en_change();

    platform::WindowHandle window() const { return window_; }

private:
    platform::WindowHandle form_window() const;
    void on_set_focus(platform::WindowHandle previous);
    void on_kill_focus(platform::WindowHandle next);
    // Whether a window is the form window or one of its children.
    bool is_ours(platform::WindowHandle other) const;

    ControlEdit* edit_;
    ControlEditParentMonitor monitor_;
    platform::WindowHandle window_ = 0;
};

} // namespace vestro
