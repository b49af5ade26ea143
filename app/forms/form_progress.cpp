/*
 * Runs a caller's work on the UI thread inside a progress box while every other form is disabled.
 * run shows the box, tells the watch and dispatches messages once, then gives the work a step
 * callback that goes through show_step each time. cancelled_ is set by a close or by a click on
 * btnCancel, both of which arrive while messages are dispatched. Each step returns the negation of
 * cancelled_, so the work can stop.
 */
#include "app/forms/form_progress.h"

#include <utility>

#include "ui/form/form_impl.h"
#include "ui/form/other_forms_disabled.h"

namespace {

FormProgress::Watch& installed_watch()
{
    // One watch for all boxes, made on first use; set_watch swaps into it.
    static FormProgress::Watch watch;
    return watch;
}

} // namespace

FormProgress::FormProgress(vestro::Form* owner, vestro::Properties& skin,
                           const std::u16string& caption, const std::u16string& text)
    : Form(owner, skin, u"MessageProgress"),
      menu_main_(*this, u"MenuMain", vestro::ControlMode::BY_ID),
      caption_(*this, u"btnCaption", vestro::ControlMode::BY_ID),
      text_(*this, u"frmText", vestro::ControlMode::BY_ID),
      progress_(*this, u"pbProgress", vestro::ControlMode::BY_ID)
{
    caption_.set_want_focus(false);
    caption_.set_text(caption);
    text_.set_text(text);
    progress_.set_progress(0.0);
    // The skin lets the text's frame grow with its lines: the box is placed for them.
    update_position();
    auto* cancel = dynamic_cast<vestro::ControlButtonBase*>(find_control(u"btnCancel"));
    set_cancel_button(cancel);
    set_default_button(cancel);
}

FormProgress::~FormProgress() = default;

bool FormProgress::run(const std::function<void(const Step& step)>& work)
{
    {
        const vestro::OtherFormsDisabled others(*this);
        set_active(true);
        if (menu_main())
            impl().menu_manager().update(*this);
        tell_watch(0.0);
        vestro::FormImpl::pump_messages();
        // A Cancel or close heard during that first dispatch keeps the work from starting at all.
        if (!cancelled_)
            work([this](double done) { return show_step(done); });
    }
    set_active(false);
    return !cancelled_;
}

bool FormProgress::show_step(double done)
{
    progress_.set_progress(done);
    tell_watch(done);
    vestro::FormImpl::pump_messages();
    return !cancelled_;
}

FormProgress::Watch FormProgress::set_watch(Watch watch)
{
    std::swap(installed_watch(), watch);
    return watch;
}

void FormProgress::tell_watch(double done)
{
    // A copy: the watch may install another while it runs.
    if (const Watch watch = installed_watch())
        watch(*this, done);
}

bool FormProgress::can_close()
{
    // Any close of the box stops the work at its next step; the close itself is always allowed.
    cancelled_ = true;
    return true;
}

void FormProgress::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (sender.id() == u"btnCancel")
        cancelled_ = true;
}
