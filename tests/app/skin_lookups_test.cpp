// What the forms really look up in the shipped skins is what the start-up check reads
// (app/program/skin_check): every form of both skins is built, shown and driven through its
// states on every screen of the edition this process runs as (the Smartphone screens in a run of
// their own, tests/app/CMakeLists.txt), while a recorder hears every section asked for. A form
// section, control or kind that the check does not name would pass a skin that lacks it, and
// the program would end at the form that asks for it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/document/saved_receiver.h"
#include "app/forms/form_about.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/program/skin_check.h"
#include "platform/text/utf8.h"
#include "tests/app/support/edition.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/app/support/serial_device_folder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"
#include "ui/skin/skin_lookup_observer.h"

namespace {

namespace fs = std::filesystem;
using T = SkinLookup::Type;

// One section asked for: a control of a form, a kind (no form) or a form itself (no control).
struct Section {
    std::u16string form;
    std::u16string control;
    auto operator<=>(const Section&) const = default;
};

std::string text_of(const Section& section)
{
    const std::string form = platform::utf16_to_utf8(section.form);
    const std::string control = platform::utf16_to_utf8(section.control);
    if (form.empty())
        return "kind " + control;
    return control.empty() ? "form " + form : "control " + control + " of " + form;
}

// A form or template section of the list, with every control it creates.
void insert_form(std::set<Section>& sections, const vestro::Properties& skin,
                 const std::u16string& form)
{
    sections.insert({form, u""});
    const int count = skin.get_auto_control_count(form);
    for (int i = 0; i < count; ++i)
        sections.insert({form, skin.get_auto_control(form, i).first});
}

// The sections that a list of the start-up check names, with the templates and kinds that its
// controls and kinds name in this skin, and the controls that its forms create.
std::set<Section> checked_sections(const vestro::Properties& skin,
                                   std::span<const SkinLookup> lookups)
{
    std::set<Section> sections;
    std::u16string form;
    std::u16string template_form;
    std::u16string kind;
    for (const SkinLookup& lookup : lookups) {
        switch (lookup.type) {
        case T::form:
            form = lookup.name;
            insert_form(sections, skin, form);
            break;
        case T::control:
        case T::auto_control:
            sections.insert({form, lookup.name});
            break;
        case T::template_of:
            sections.insert({form, lookup.name});
            template_form = skin.get_string(form, lookup.name, lookup.detail, u"");
            insert_form(sections, skin, template_form);
            break;
        case T::kind_of:
            sections.insert({form, lookup.name});
            kind = skin.get_string(form, lookup.name, lookup.detail, u"");
            sections.insert({u"", kind});
            break;
        case T::kind_of_kind:
            sections.insert({u"", skin.get_string(u"", kind, lookup.name, u"")});
            break;
        case T::template_control:
        case T::template_auto:
            sections.insert({template_form, lookup.name});
            break;
        case T::kind:
            sections.insert({u"", lookup.name});
            break;
        }
    }
    return sections;
}

// Every section asked of each skin while it is installed.
class LookupRecorder : public vestro::SkinLookupObserver {
public:
    LookupRecorder() : previous_(install(this)) {}
    ~LookupRecorder() { install(previous_); }
    LookupRecorder(const LookupRecorder&) = delete;
    LookupRecorder& operator=(const LookupRecorder&) = delete;

    void on_skin_lookup(const std::u16string& skin_path, const std::u16string& form,
                        const std::u16string& control) override
    {
        if (!form.empty() || !control.empty())
            asked[skin_path].insert({form, control});
    }

    std::map<std::u16string, std::set<Section>> asked;

private:
    vestro::SkinLookupObserver* previous_;
};

// 2009-01-05 10:00 UTC plus the seconds given, walking north.
gps::Point walk(int seconds)
{
    gps::Point point;
    point.latitude = 46.0 + 0.00002 * seconds;
    point.longitude = 7.0;
    point.altitude = 1500.0 + seconds % 300;
    point.time = test_support::seconds_after(test_support::utc(2009, 1, 5, 10), seconds);
    point.speed = 2.0;
    point.satellites = 8;
    point.hdop = 1.0;
    return point;
}

// Every form of both skins on one screen, each shown and driven through the states that build
// or draw something of their own.
class FormsOfOneScreen {
public:
    explicit FormsOfOneScreen(const std::string& device)
        : sandbox_(device), serial_devices_(sandbox_.folders().app() / "dev")
    {}

    void open_every_form()
    {
        sandbox_.open_form();
        for (int second = 0; second <= 600; second += 10)
            sandbox_.feed(walk(second));
        sandbox_.pump();
        open_note_and_list();
        open_boxes();
        open_track_view();
        open_gps_forms();
    }

    // What the check's lists name, and what the forms asked, of each skin.
    std::set<Section> checked(bool main)
    {
        return main ? checked_sections(skin(), main_skin_lookups())
                    : checked_sections(dialogs(), dialogs_skin_lookups());
    }
    const std::set<Section>& asked(bool main)
    {
        static const std::set<Section> none;
        const auto found =
            recorder_.asked.find(main ? skin().get_skin_path() : dialogs().get_skin_path());
        return found == recorder_.asked.end() ? none : found->second;
    }

private:
    Document& document() { return sandbox_.document(); }
    vestro::Properties& skin() { return sandbox_.document().main_skin; }
    vestro::Properties& dialogs() { return sandbox_.document().dialogs_skin; }
    FormMain& main() { return sandbox_.form(); }

    void show(vestro::Form& form)
    {
        form.set_active(true);
        sandbox_.pump();
    }

    void open_note_and_list()
    {
        FormNote note(&main(), skin(), u"Pushpin");
        show(note);
        fs::create_directories(sandbox_.folders().track_folder());
        test_support::ScratchFolder::write_file(sandbox_.folders().track_folder() / "a.kmz",
                                                std::string(100, 'k'));
        FormList list(&main(), skin());
        show(list);
    }

    void open_boxes()
    {
        FormMessage question(&main(), dialogs(), u"Delete", u"a.kmz?", u"MessageYesNo");
        show(question);
        FormMessage box(&main(), dialogs(), u"Warning", u"Bad track", u"MessageOk");
        show(box);
        dialogs::FormAbout about(&main(), dialogs(), u"FormAbout", u"Ostrel Marvento 1.0");
        show(about);
    }

    void open_track_view()
    {
        StoredTrack& track = *document().track;
        const std::int32_t count = track.track.get_count(0);
        track.marks.emplace_back(u"Hut", count / 3, mark_kind_pushpin, 0.0, true);
        track.marks.emplace_back(u"", count / 2, mark_kind_pass, 10.0, false);
        FormView view(&main(), skin(), &track);
        show(view);
        view.compute_statistics();
        view.update_screen_track();
        view.show_points_panel(true);
        sandbox_.pump();
        FormStatistics statistics(&view, skin(), view.totals());
        show(statistics);
    }

    void open_gps_forms()
    {
        save_gps_settings(gps::PortSettings{u"/dev/ttyUSB0", 4800, false});
        gps::controls::FormGPSScanner scanner(nullptr, &main(), dialogs(), u"GPSSettings");
        auto driver = std::make_unique<app_test::FakeDriver>();
        driver->state = GpsState::POSITION;
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<gps::controls::FormGPSScanner>() != nullptr; },
                   [&] {
                       sandbox_.pump();
                       scanner.on_menu_item_click_broadcast(u"Scan");
                       sandbox_.pump();
                       scanner.on_menu_item_click_broadcast(u"Cancel");
                       sandbox_.pump();
                       gps::controls::FormGPSManual manual(&scanner, dialogs(), u"GPSManual");
                       manual.offer({u"COM1:", u"/dev/ttyUSB0"},
                                    gps::PortSettings{u"/dev/ttyUSB0", 4800, false});
                       show(manual);
                       scanner.close();
                   });
        scanner.do_modal(std::move(driver));
        EXPECT_TRUE(pilot.finished());
    }

    LookupRecorder recorder_;
    app_test::MainFormSandbox sandbox_;
    app_test::SerialDeviceFolder serial_devices_;
};

TEST(SkinLookups, TheStartUpCheckNamesEverySectionTheFormsAskFor)
{
    const std::vector<std::string> devices = app_test::screens_of_every_form();
    EXPECT_EQ(devices.size(), 3u);
    for (const std::string& device : devices) {
        FormsOfOneScreen screen(device);
        screen.open_every_form();
        for (const bool main : {true, false}) {
            const std::set<Section> checked = screen.checked(main);
            const std::set<Section>& asked = screen.asked(main);
            EXPECT_FALSE(asked.empty()) << device;
            std::string unchecked;
            for (const Section& section : asked)
                if (!checked.contains(section))
                    unchecked += "\n  " + text_of(section);
            EXPECT_TRUE(unchecked.empty())
                << device << (main ? ", main skin:" : ", dialogs skin:") << unchecked;
        }
    }
}

} // namespace
