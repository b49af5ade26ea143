#pragma once

// The platform half of a skinned button: whether the skin draws it (and the pointer can hit
// it), whether it may take the focus, and what a click does besides the button's own event.
// The factory picks the class from the button's action and the edition, so that one skin's
// OK, Cancel, Close and caption buttons appear as each edition shows them natively.
//
// UI thread only.

#include "platform/window/window_types.h"
#include "ui/controls/click_info.h"
#include "ui/draw/geometry.h"

#include <memory>
#include <string>

namespace vestro {

class ControlButtonBase;

// What the factory decides by: the edition and whether the system is above version 4.
struct ButtonEdition {
    bool smartphone = false;
    bool os_after_4 = false;
    // The running program's.
    static ButtonEdition running();
};

class ControlButtonImpl {
public:
    ControlButtonImpl(ControlButtonBase& owner, bool draws, bool can_focus)
        : owner_(&owner), draws_(draws), can_focus_(can_focus)
    {}
    virtual ~ControlButtonImpl() = default;
    ControlButtonImpl(const ControlButtonImpl&) = delete;
    ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;

    virtual void on_text_changed(const std::u16string& text) {}
    // The button's effective visibility changed.
    virtual void on_visible_changed(bool visible) {}
    virtual void on_enabled_changed(bool enabled) {}
    virtual void on_checked_changed(bool checked) {}
    // The button is clicking; called before its click event.
    virtual void on_action(const ClickInfo& info) {}
    virtual void on_pointer_down(Point point, bool double_tap) {}
    virtual void on_pointer_move(Point point) {}
    virtual void on_pointer_up(Point point, bool double_tap) {}

    // The skin paints the button and `contains` can hit it.
    bool draws() const { return draws_; }
    bool can_focus() const { return can_focus_; }
    ControlButtonBase& owner() const { return *owner_; }

    // The implementation for the button's action in the running edition.
    static std::unique_ptr<ControlButtonImpl> create(ControlButtonBase& button);
    static std::unique_ptr<ControlButtonImpl> create(ControlButtonBase& button,
                                                     const ButtonEdition& edition);

protected:
    // The native window of the owner's form; 0 for a button outside any form.
    platform::WindowHandle form_window() const;

private:
    ControlButtonBase* owner_;
    bool draws_;
    bool can_focus_;
};

} // namespace vestro
