#pragma once

// A two-state button: a click toggles it, and while checked it shows a second set of looks
// (the six button looks under keys prefixed with "Checked") and, when the skin gives one, a
// second text ("CheckedText"). On Smartphone a check box that would take the focus becomes a
// checkable entry of the soft-key menu.
//
// A change of the state is reported as `on_change_broadcast` to the container.
//
// UI thread only.

#include "ui/controls/control_button_base.h"

#include <string>

namespace vestro {

class ControlCheckBox : public ControlButtonBase {
public:
    ControlCheckBox(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlCheckBox() override;

    void load_properties() override;
    // Both texts become `text`.
    void set_text(const std::u16string& text) override;
    // Toggles, then clicks as a button does.
    void on_action(const ClickInfo& info) override;
    const StateSkins& get_state_skins() const override;

    virtual void set_checked(bool checked);
    virtual void on_checked_changed();
    // The text of one state; the shown text follows the current state.
    virtual void set_state_text(const std::u16string& text, bool checked);

    bool is_checked() const { return checked_; }
    const std::u16string& unchecked_text() const { return unchecked_text_; }
    const std::u16string& checked_text() const { return checked_text_; }

    // The implementation a check box has in `edition`.
    static std::unique_ptr<ControlButtonImpl> create_impl(ControlCheckBox& box,
                                                          const ButtonEdition& edition);

private:
    void read_check_box_properties();

    std::u16string unchecked_text_;
    std::u16string checked_text_;
    bool checked_ = false;
    StateSkins checked_skins_;
};

} // namespace vestro
