/*
 * Builds the main form inside a test the way start-up does, in a fixed order: the device profile
 * and headless display first, then the Document with skins sized to that display's screen, then
 * FormMain once the test calls open_form. Teardown runs in the reverse order, so each object goes
 * before what it was built on. Every call that drives the program ends in pump(), so the form has
 * handled what it caused before the test looks.
 */
#include "tests/app/support/main_form_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/device/device_profile.h"
#include "platform/font/font_engine.h"
#include "platform/window/message.h"
#include "tests/app/support/edition.h"
#include "tests/support/stage_folder.h"
#include "ui/form/form_impl.h"

namespace app_test {

namespace fs = std::filesystem;

MainFormSandbox::MainFormSandbox(const std::string& profile)
{
    open_display(profile);
    // The check is non-fatal, so construction goes on in a process of the wrong edition and the
    // test reports it.
    EXPECT_TRUE(runs_as(profile)) << profile << " in a process of the other edition";
    rig_.driver.state = GpsState::POSITION;
    fs::copy_file(stage_folder() / "English.lng", rig_.sandbox.app() / "English.lng");
    make_document();
}

void MainFormSandbox::make_document()
{
    document_ = std::make_unique<Document>();
    // The screen size comes from the display that open_display set up, so the display must exist
    // before the Document is made.
    const vestro::Size screen = vestro::FormImpl::get_screen_size();
    document_->main_skin.load_skin(shipped_skin("default/default.skin"), screen, {0, 0});
    document_->dialogs_skin.load_skin(shipped_skin("settings/dialogs.skin"), screen, {0, 0});
    document_->load_settings();
}

void MainFormSandbox::restart()
{
    // The form goes before the Document because it was built on the Document's main skin.
    form_.reset();
    document_.reset();
    make_document();
    document_->open_today_track();
    open_form();
}

MainFormSandbox::~MainFormSandbox()
{
    form_.reset();
    document_.reset();
    display_.reset();
    // Undoes the set_device_profile of open_display, after the display that used it is gone.
    platform::reset_device_profile();
}

void MainFormSandbox::open_display(const std::string& profile)
{
    platform::set_device_profile(*platform::parse_device_profile(profile));
    auto display = platform::open_display(platform::DisplayKind::headless);
    // The display was asked for as headless, so the general pointer is narrowed to
    // HeadlessDisplay.
    display_.reset(static_cast<platform::HeadlessDisplay*>(display.release()));
}

void MainFormSandbox::turn_screen(const std::string& profile)
{
    // The old display is closed before the new profile opens another.
    display_.reset();
    open_display(profile);
    // Needs form_, so turn_screen only works after open_form.
    platform::send_message(form_->window(), platform::WM_SETTINGCHANGE,
                           vestro::SETTING_DISPLAY_RESOLUTION, 0);
    pump();
}

void MainFormSandbox::open_form()
{
    form_ = std::make_unique<FormMain>(nullptr, document_->main_skin);
    pump();
}

void MainFormSandbox::feed(const gps::Point& fix)
{
    rig_.deliver(*document_, fix);
    pump();
}

void MainFormSandbox::advance(std::uint64_t ms)
{
    rig_.clock.advance(ms);
    pump();
}

void MainFormSandbox::pump()
{
    vestro::FormImpl::pump_messages();
}

} // namespace app_test
