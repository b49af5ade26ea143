// The title every form of the shipped skins gives itself, at every screen and scale of both
// editions: once a form is built, its window's title and the shell's title band show the
// form's name (the main form "Marvento", each dialog what it is, a message box its caller's
// caption) instead of the "Loading..." a form window starts with, and the band goes back to
// the main form's title when a dialog is gone.
//
// A process keeps the edition it first answered with, so each screen is checked in a child
// process (a death test that must exit with 0); its findings come back on stderr.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/forms/form_about.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/statistics/track_statistics.h"
#include "platform/font/font_engine.h"
#include "platform/menu/title_band.h"
#include "platform/text/utf8.h"
#include "platform/window/window.h"
#include "tests/app/support/main_form_sandbox.h"
#include "ui/form/form_impl.h"

namespace {

std::string u8(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

// What the title band and the form windows show while the main form and each dialog over it
// are open, one finding a line.
class TitleChecker {
public:
    explicit TitleChecker(const std::string& device) : sandbox_(device) {}

    std::string run()
    {
        sandbox_.open_form();
        FormMain& main = sandbox_.form();
        check("FormMain", main, u"Marvento");
        vestro::Properties& main_skin = sandbox_.document().main_skin;
        vestro::Properties& dialogs_skin = sandbox_.document().dialogs_skin;
        {
            FormNote note(&main, main_skin, u"");
            check("FormNote", note, u"Pushpin note");
        }
        {
            FormList list(&main, main_skin);
            check("FormList", list, u"Tracks");
        }
        {
            const TrackStatistics none;
            FormStatistics statistics(&main, main_skin, none);
            check("FormStatistics", statistics, u"Statistics");
        }
        {
            FormView view(&main, main_skin, nullptr);
            check("FormView", view, u"Track");
        }
        for (const char16_t* form : {u"MessageOk", u"MessageYesNo"}) {
            FormMessage message(&main, dialogs_skin, u"Delete track", u"Go on?", form);
            check(u8(form).c_str(), message, u"Delete track");
        }
        {
            dialogs::FormAbout about(&main, dialogs_skin, u"FormAbout", u"Marvento 1.0");
            check("FormAbout", about, u"About");
        }
        {
            gps::controls::FormGPSScanner search(nullptr, &main, dialogs_skin, u"GPSSettings");
            check("GPSSettings", search, u"GPS receiver");
        }
        {
            gps::controls::FormGPSManual manual(&main, dialogs_skin, u"GPSManual");
            check("GPSManual", manual, u"GPS receiver by hand");
        }
        pump();
        if (band_.title() != u"Marvento")
            findings_ << "with the dialogs gone the title band shows \"" << u8(band_.title())
                      << "\"\n";
        return findings_.str();
    }

private:
    static void pump() { vestro::FormImpl::pump_messages(); }

    void check(const char* name, const vestro::Form& form, const std::u16string& title)
    {
        pump();
        const std::u16string window = platform::get_window_text(form.window());
        if (window != title)
            findings_ << name << ": the window's title is \"" << u8(window) << "\"\n";
        if (band_.title() != title)
            findings_ << name << ": the title band shows \"" << u8(band_.title()) << "\"\n";
    }

    app_test::MainFormSandbox sandbox_;
    const platform::TitleBand band_;
    std::ostringstream findings_;
};

std::string findings_at(const std::string& device)
{
    TitleChecker checker(device);
    return checker.run();
}

void report_and_exit(const std::string& findings)
{
    std::fputs(findings.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(findings.empty() ? 0 : 1);
}

class FormTitles : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        platform::use_fixed_metric_fonts(true);
    }
    void TearDown() override { platform::use_fixed_metric_fonts(false); }
};

TEST_P(FormTitles, EveryFormNamesItselfInTheTitleBand)
{
    EXPECT_EXIT(report_and_exit(findings_at(GetParam())), ::testing::ExitedWithCode(0), "^$")
        << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Screens, FormTitles,
                         ::testing::Values("pocketpc:240x320", "pocketpc:320x240",
                                           "pocketpc:480x640", "pocketpc:640x480",
                                           "smartphone:176x220", "smartphone:240x320",
                                           "smartphone:352x440", "smartphone:480x640"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
