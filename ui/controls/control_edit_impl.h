#pragma once

// The platform half of an edit control. Where the framework draws the edit itself and takes
// its keys and characters (Pocket PC), this plain implementation does nothing; on Smartphone a
// native edit window does the editing (ControlEditNativeImpl) and the control only mirrors its
// text. The control tells its implementation every change it makes.
//
// UI thread only.

#include "ui/draw/geometry.h"

#include <memory>
#include <string>

namespace vestro {

class ControlEdit;

class ControlEditImpl {
public:
    explicit ControlEditImpl(bool draws) : draws_(draws) {}
    virtual ~ControlEditImpl() = default;
    ControlEditImpl(const ControlEditImpl&) = delete;
    ControlEditImpl& operator=(const ControlEditImpl&) = delete;

    virtual void set_input_mode(const std::u16string& mode) {}
    virtual void set_text(const std::u16string& text) {}
    // True when a native window of the implementation took the keyboard focus.
    virtual bool take_native_focus() { return false; }
    virtual void set_selection(int anchor, int caret) {}
    virtual void set_readonly(bool readonly) {}
    virtual void set_visible(bool visible) {}
    virtual void focus_and_select_all() {}
    virtual void return_focus_to_form() {}
    virtual void set_rect(Point position, Size size) {}

    // The framework draws the control and handles its keys and text itself.
    bool draws() const { return draws_; }

    // The implementation of the running edition.
    static std::unique_ptr<ControlEditImpl> create(ControlEdit& edit);
    static std::unique_ptr<ControlEditImpl> create(ControlEdit& edit, bool smartphone);

private:
    bool draws_;
};

} // namespace vestro
