#pragma once

// The box of a long piece of work on the dialogs skin (skin form "MessageProgress"): a caption,
// a text, a progress bar and Cancel. The work runs on the UI thread in steps: after each, the
// box shows how far it got and dispatches the window messages, so that the recording goes on,
// the box is drawn and Cancel is heard. Meanwhile every other form is disabled, as under a
// modal box.
//
//   FormProgress box(this, dialogs_skin, caption, text);
//   const bool whole = box.run([&](const FormProgress::Step& step) {
//       for (...) if (!step(done)) return;   // false: Cancel, Escape, Back or a close came
//   });
//
// Escape, the Smartphone's Back and any close of the box (the program's end included) cancel
// as Cancel does. UI thread only.
//
// A watch, when one is installed, sees the box each time it shows how far the work got: a test
// looks at the box there, where it certainly stands, instead of hoping that a message of its own
// is dispatched during the few steps of a short piece of work.

#include <functional>
#include <string>

#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_progress.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"

class FormProgress : public vestro::Form {
public:
    // Shows done (0 to 1) and dispatches the messages; false once the work is to stop.
    using Step = std::function<bool(double done)>;
    // Sees the box once it shows, before the work (done 0), and after each step, before the
    // messages are dispatched.
    using Watch = std::function<void(FormProgress& box, double done)>;

    FormProgress(vestro::Form* owner, vestro::Properties& skin, const std::u16string& caption,
                 const std::u16string& text);
    ~FormProgress() override;

    // Runs the work in the box, which is shown meanwhile and hidden afterwards. False when the
    // work was cancelled.
    bool run(const std::function<void(const Step& step)>& work);

    // Installs the watch of every box (an empty function removes it); returns the one before.
    static Watch set_watch(Watch watch);

    bool can_close() override;
    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;

    bool cancelled() const { return cancelled_; }
    const vestro::ControlProgress& progress() const { return progress_; }

private:
    bool show_step(double done);
    void tell_watch(double done);

    vestro::ControlMenuMain menu_main_;
    vestro::ControlButton caption_;
    vestro::ControlFrame text_;
    vestro::ControlProgress progress_;
    bool cancelled_ = false;
};
