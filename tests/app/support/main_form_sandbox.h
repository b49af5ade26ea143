#pragma once

// The main form as start-up builds it, inside the test: a DocumentSandbox, the headless display
// for a device profile, the Document with the shipped skins of the stage folder and the English
// language file, and FormMain on the main skin. Fixes are handed to the Document directly, as
// the receiver would hand them.
//
//   MainFormSandbox sandbox("pocketpc:240x320");
//   sandbox.feed(walk(0.0));
//   sandbox.display().shown() ...

#include <memory>
#include <string>

#include "app/document/document.h"
#include "app/forms/form_main.h"
#include "gps/geo/point.h"
#include "platform/display/headless_display.h"
#include "tests/app/support/document_rig.h"

namespace app_test {

class MainFormSandbox {
public:
    // profile: as MARVENTO_DEVICE writes it, "pocketpc:240x320" or "smartphone:176x220".
    explicit MainFormSandbox(const std::string& profile);
    ~MainFormSandbox();

    // Builds the main form (after the test prepared the Document).
    void open_form();
    // The program started again on the same folders: the form and the Document go, and a new
    // Document reopens today's track under a new main form.
    void restart();
    // Hands the fix to the Document from the fake receiver a second after the one before, then
    // lets the form repaint.
    void feed(const gps::Point& fix);
    void pump();
    // The device's screen becomes the profile's (a rotation), and the form window hears of the
    // new display settings as the shell tells it.
    void turn_screen(const std::string& profile);
    // Moves the fake clock, then runs what became due (form timers among it).
    void advance(std::uint64_t ms);

    const DocumentSandbox& folders() const { return rig_.sandbox; }
    Document& document() { return *document_; }
    FormMain& form() { return *form_; }
    platform::HeadlessDisplay& display() { return *display_; }
    FakeDriver& driver() { return rig_.driver; }
    platform::FakeClock& clock() { return rig_.clock; }

private:
    void open_display(const std::string& profile);
    void make_document();

    DocumentRig rig_;
    std::unique_ptr<platform::HeadlessDisplay> display_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<FormMain> form_;
};

} // namespace app_test
