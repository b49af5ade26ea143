// Every form of the shipped skins with the shipped English, on every screen of the edition this
// process runs as (the Smartphone screens in a run of their own, tests/app/CMakeLists.txt),
// drawn with the fonts the user sees: no frame, button, grid cell, cyclobox, bar or menu entry
// cuts a text. Only what can be too long for any place (a track's file name, a mark's name or
// note, a receiver's port) may end in an ellipsis. The forms that fill the work area use its
// width, a landscape main form has its preview beside the figures, a box grown with its text
// stays between the shell's bands, and the Smartphone shows no button that only a tap works.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/document/saved_receiver.h"
#include "app/forms/archive_box.h"
#include "app/forms/form_about.h"
#include "app/forms/form_gps_manual.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/form_progress.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/forms/gpx_save.h"
#include "app/track/gpx_export.h"
#include "app/track/track_folders.h"
#include "base/os/path.h"
#include "gps/geo/geodesy.h"
#include "platform/device/serial_port.h"
#include "platform/font/font_engine.h"
#include "platform/gdi/text_cuts.h"
#include "platform/image/png_encoder.h"
#include "platform/menu/detail/menu_window.h"
#include "platform/menu/menu_bar.h"
#include "platform/menu/popup_menu.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/edition.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/app/support/progress_watch.h"
#include "tests/app/support/serial_device_folder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"

namespace {

namespace fs = std::filesystem;

// Texts of the user's, which may be longer than any place for them.
const std::u16string long_note = u"The old stone hut with a red door below the second lift";
const std::u16string long_port =
    u"/dev/serial/by-id/usb-u-blox_AG_-_www.u-blox.com_u-blox_7_-_GPS_GNSS_Receiver-if00";
const std::u16string long_archive = u"2009-01-05 Glacier tour with the ski club.kmz";

// The least room in pixels between two figures side by side.
constexpr int min_figure_gap = 6;

// 2009-01-05 10:00 UTC plus the seconds given: 750 m up a lift in five minutes, then down.
gps::Point ski(int seconds)
{
    const double phase = std::fmod(seconds, 600.0);
    const double up = phase < 300.0 ? phase : 600.0 - phase;
    gps::Point point;
    point.latitude = 46.0 + 2.5 * up / gps::metres_per_degree_latitude;
    point.longitude = 7.0 + 0.0001 * (seconds / 600);
    point.altitude = 1500.0 + up;
    point.time =
        DateTime::from_ticks(test_support::utc(2009, 1, 5, 10).ticks() +
                             static_cast<std::uint64_t>(seconds) * DateTime::ticks_per_second);
    point.speed = phase < 300.0 ? 3.0 : 12.5;
    point.satellites = 8;
    point.hdop = 1.0;
    return point;
}

std::string narrow(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

// The forms of one screen, opened one after the other over the main form, with every text cut
// while they draw kept under the form's name.
class Screen {
public:
    explicit Screen(const std::string& device)
        : sandbox_(device), serial_devices_(sandbox_.folders().app() / "dev")
    {}

    // "<form>: <text> (<kind>, <width> px in <room>)" for every cut that may not happen.
    std::vector<std::string> faults;

    void open_main_form()
    {
        sandbox_.open_form();
        for (int second = 0; second <= 1200; second += 5)
            sandbox_.feed(ski(second));
        sandbox_.pump();
        take(u"FormMain");
        const vestro::Size screen = vestro::FormImpl::get_screen_size();
        const vestro::Control& speed = *main().find_control(u"frmSpeed");
        if (screen.x > screen.y &&
            main().find_control(u"ctrlTrack")->position().x < speed.position().x + speed.size().x)
            faults.push_back("FormMain: the preview is not right of the figures");
        expect_no_taps_only(main(), {u"btnPushpin", u"btnZoomIn", u"btnZoomOut"});
        expect_figures_told_apart();
        open_menus(sandbox_.form(), u"FormMain menu");
        // A clock set back makes the track end before it began.
        document().track->track.append(ski(-3599), false);
        document().update_all_views(Hint{Hint::track_changed});
        pump();
        take(u"FormMain with a negative duration");
    }

    void open_note()
    {
        FormNote note(&main(), skin(), translate(u"Pushpin"));
        show(note, u"FormNote");
    }

    void open_track_list()
    {
        fs::create_directories(sandbox_.folders().track_folder());
        test_support::ScratchFolder::write_file(
            sandbox_.folders().track_folder() / fs::path(long_archive), std::string(2000, 'k'));
        FormList list(&main(), skin());
        show(list, u"FormList");
        expect_full_width(list, u"lstTracks");
        open_menus(list, u"FormList menu", false);
        for (int row = 0; row < static_cast<int>(list.tracks().entries().size()); ++row) {
            list.tracks().select(row);
            open_popup(list, [&] { list.tracks().show_menu(vestro::Point{0, 0}); });
        }
        take(u"FormList row menus");
    }

    void open_boxes()
    {
        vestro::Properties& dialogs = document().dialogs_skin;
        {
            FormMessage none_other(&main(), dialogs, translate(u"Title_gps_search"),
                                   translate(u"No_other_GPS"), u"MessageOk");
            show(none_other, u"MessageOk of a search that found no other receiver");
        }
        FormMessage question(&main(), dialogs, translate(u"Delete"),
                             translate(u"Confirm_deleting") + u" 2009-01-05.kmz?", u"MessageYesNo");
        show(question, u"MessageYesNo");
        FormMessage box(&main(), dialogs, translate(u"Warning"),
                        translate(u"Bad_track") + u" notes.kmz", u"MessageOk");
        show(box, u"MessageOk");
        FormMessage found(&main(), dialogs, translate(u"GPSFoundCaption"),
                          translate(u"GPSFoundText1") + u" " +
                              gps::controls::port_text(gps::PortSettings{long_port, 4800, false}) +
                              translate(u"GPSFoundText2"),
                          u"MessageYesNo");
        show(found, u"MessageYesNo of a receiver found");
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
                   [&] {
                       pump();
                       take(u"MessageOk of an archive the track folder refused");
                       app_test::current<FormMessage>()->close();
                   });
        tell_archive_not_written(document(), &main());
        EXPECT_TRUE(pilot.finished());
    }

    // Save as GPX of today's track with its progress box and the box naming the file, then again
    // over that file (the Replace question), the boxes of a track with nothing to write and of a
    // file not written, for each reason, and the box of an archive whose GPX file stays; the
    // question, the progress box and the boxes of a file not written or kept also for an archive
    // of a long name.
    void open_gpx_boxes()
    {
        vestro::Properties& dialogs = document().dialogs_skin;
        StoredTrack& today = *document().track;
        const std::u16string archive = kmz_file_name(today);
        const std::u16string gpx = GpxExport::file_name(archive);
        {
            const app_test::ProgressWatch watch([&](FormProgress& box, double done) {
                if (done == 0.0) {
                    pump();
                    take(u"MessageProgress");
                    expect_within_work_area(box, u"MessageProgress");
                }
            });
            take_boxes(u"MessageOk of the GPX file written",
                       [&] { save_as_gpx(main(), document(), archive, &today); });
        }
        take_boxes(u"MessageYesNo to replace the GPX file",
                   [&] { save_as_gpx(main(), document(), archive, &today); });
        take_boxes(u"MessageOk of the GPX file kept",
                   [&] { tell_gpx_kept(&main(), document(), archive); });
        show_box(translate(u"Warning"), translate(u"Gpx_empty"),
                 u"MessageOk of nothing to write as GPX");
        const fs::path long_one = sandbox_.folders().track_folder() / fs::path(long_archive);
        const std::u16string long_gpx = GpxExport::file_name(long_one.u16string());
        for (const std::u16string& file : {gpx, long_gpx})
            for (const char16_t* why :
                 {u"Gpx_failed", u"Folder_missing", u"Folder_read_only", u"Folder_full"})
                show_box(translate(u"Warning"),
                         translate(u"Gpx_not_saved") + u"\n" + wrappable_path(file) + u"\n" +
                             translate(why),
                         u"MessageOk of a GPX file not written: " + translate(why) + u" " +
                             os::get_file_name(file));
        test_support::ScratchFolder::write_file(fs::path(long_gpx), "gpx");
        take_boxes(u"MessageYesNo to replace the GPX file of a long name",
                   [&] { save_as_gpx(main(), document(), long_one.u16string(), nullptr); });
        FormProgress progress(&main(), dialogs, translate(u"Save_gpx"),
                              translate(u"Saving_gpx") + u"\n\"" +
                                  fs::path(long_gpx).filename().u16string() + u"\"");
        show(progress, u"MessageProgress of a long name");
        expect_within_work_area(progress, u"MessageProgress of a long name");
        take_boxes(u"MessageOk of the GPX file kept of a long name",
                   [&] { tell_gpx_kept(&main(), document(), long_one.u16string()); });
    }

    void open_about()
    {
        dialogs::FormAbout about(&main(), document().dialogs_skin, u"FormAbout",
                                 u"Ostrel Marvento 1.0");
        show(about, u"FormAbout");
    }

    void open_track_view()
    {
        StoredTrack& track = *document().track;
        const std::int32_t count = track.track.get_count(0);
        // A mark of every kind: only the note may be cut, the kind's name and the time never.
        track.marks.emplace_back(u"", 0, mark_kind_track_begin, 0.0, true);
        track.marks.emplace_back(long_note, count / 6, mark_kind_pushpin, 0.0, true);
        track.marks.emplace_back(u"", count / 3, mark_kind_pushpin, 0.0, true);
        track.marks.emplace_back(u"", count / 2, mark_kind_pass, 10.0, false);
        track.marks.emplace_back(u"", 7 * count / 12, mark_kind_break, 600.0, false);
        track.marks.emplace_back(u"", 2 * count / 3, mark_kind_paused, 0.0, true);
        track.marks.emplace_back(u"", 5 * count / 6, mark_kind_disconnect, 0.0, true);
        FormView view(&main(), skin(), &track);
        show(view, u"FormView");
        expect_full_width(view, u"panelTrack");
        expect_no_taps_only(view.track_panel().panel_container(),
                            {u"btnMode", u"btnZoomIn", u"btnZoomOut"});
        view.compute_statistics();
        view.update_screen_track();
        pump();
        take(u"FormView with its legend");
        view.show_points_panel(true);
        for (std::size_t item = 0; item < view.points_panel().items.size(); ++item) {
            view.points_panel().set_selected(static_cast<int>(item));
            pump();
        }
        view.points_panel().set_selected(1);
        pump();
        take(u"FormView points");
        for (std::size_t item = 0; item < view.points_panel().items.size(); ++item) {
            view.points_panel().set_selected(static_cast<int>(item));
            open_menus(view, u"FormView menu");
        }
        view.points_panel().set_selected(1);
        view.on_menu_item_click_broadcast(u"Start_selection");
        view.points_panel().set_selected(3);
        open_menus(view, u"FormView menu with a selection");
        FormStatistics statistics(&view, skin(), view.totals());
        show(statistics, u"FormStatistics");
        expect_full_width(statistics, u"lstValues");
        for (std::size_t row = 0; row < statistics.values().rows().size(); ++row) {
            statistics.values().select(static_cast<int>(row));
            pump();
        }
        take(u"FormStatistics scrolled to its end");
    }

    void open_gps_forms()
    {
        save_gps_settings(gps::PortSettings{long_port, 4800, false});
        gps::controls::FormGPSScanner scanner(nullptr, &main(), document().dialogs_skin,
                                              u"GPSSettings");
        auto driver = std::make_unique<app_test::FakeDriver>();
        driver->state = GpsState::POSITION;
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<gps::controls::FormGPSScanner>() != nullptr; },
                   [&] {
                       pump();
                       take(u"GPSSettings");
                       show_receivers(scanner);
                       open_menus(scanner, u"GPSSettings menu", false);
                       scanner.on_menu_item_click_broadcast(u"Scan");
                       pump();
                       take(u"GPSSettings searching");
                       scanner.on_menu_item_click_broadcast(u"Cancel");
                       pump();
                       take(u"GPSSettings stopped");
                       gps::controls::FormGPSManual manual(&scanner, document().dialogs_skin,
                                                           u"GPSManual");
                       manual.offer({u"COM1:", u"/dev/ttyUSB0", long_port},
                                    gps::PortSettings{long_port, 4800, false});
                       show(manual, u"GPSManual");
                       expect_full_width(manual, u"listPorts");
                       open_menus(manual, u"GPSManual menu", false);
                       scanner.close();
                   });
        scanner.do_modal(std::move(driver));
        EXPECT_TRUE(pilot.finished());
    }

private:
    // The status line names the receiver in use whole, a port's name of a usual length with its
    // speed: the demo receiver of `make run`, a numbered and a Bluetooth port, at the widest
    // speeds.
    void show_receivers(gps::controls::FormGPSScanner& scanner)
    {
        const std::u16string demo = (sandbox_.folders().app() / "demo-receiver").u16string();
        for (const gps::PortSettings& receiver :
             {gps::PortSettings{demo, 4800, false}, gps::PortSettings{demo, 57600, false},
              gps::PortSettings{u"COM10:", 57600, false},
              gps::PortSettings{u"BTC1:", 38400, false}}) {
            save_gps_settings(receiver);
            scanner.load_settings();
            scanner.show_status();
            pump();
            take(u"GPSSettings with " + gps::controls::port_text(receiver));
        }
        save_gps_settings(gps::PortSettings{long_port, 4800, false});
        scanner.load_settings();
        scanner.show_status();
    }

    Document& document() { return sandbox_.document(); }
    vestro::Properties& skin() { return document().main_skin; }
    FormMain& main() { return sandbox_.form(); }
    std::u16string translate(const std::u16string& key) { return skin().translate(key); }
    void pump() { sandbox_.pump(); }

    void show_box(const std::u16string& caption, const std::u16string& text,
                  const std::u16string& name)
    {
        FormMessage box(&main(), document().dialogs_skin, caption, text, u"MessageOk");
        show(box, name);
        expect_within_work_area(box, name);
    }

    // Every message box that `opens` shows, each drawn and taken under the name, then closed.
    void take_boxes(const std::u16string& name, const std::function<void()>& opens)
    {
        int boxes = 0;
        app_test::ModalPilot pilot;
        const auto box_open = [] {
            const FormMessage* box = app_test::current<FormMessage>();
            return box && platform::is_window_visible(box->window());
        };
        for (int box = 0; box < 4; ++box)
            pilot.when(box_open, [&] {
                ++boxes;
                FormMessage& shown = *app_test::current<FormMessage>();
                pump();
                take(name);
                expect_within_work_area(shown, name);
                shown.close();
            });
        opens();
        if (boxes == 0)
            faults.push_back(narrow(name) + ": no box");
    }

    // A box grows with its text: all of it stays on the screen, between the shell's bands.
    void expect_within_work_area(const vestro::Form& form, const std::u16string& name)
    {
        const vestro::FormImpl::Area work = vestro::FormImpl::get_work_area(false);
        const vestro::Point at = form.get_window_position();
        const vestro::Size size = form.get_size();
        if (at.x < work.origin.x || at.y < work.origin.y ||
            at.x + size.x > work.origin.x + work.size.x ||
            at.y + size.y > work.origin.y + work.size.y)
            faults.push_back(narrow(name) + ": the box (" + std::to_string(at.y) + " to " +
                             std::to_string(at.y + size.y) + ") leaves the work area (" +
                             std::to_string(work.origin.y) + " to " +
                             std::to_string(work.origin.y + work.size.y) + ")");
    }

    // A form that fills the work area uses its width: the control reaches near its right edge.
    void expect_full_width(const vestro::Form& form, const std::u16string& id)
    {
        const vestro::Control* control = form.find_control(id);
        const int right = control ? control->position().x + control->size().x : 0;
        if (right < vestro::FormImpl::get_work_area(false).size.x * 9 / 10)
            faults.push_back(narrow(id) + " ends at " + std::to_string(right));
    }

    // Altitude and distance are both lengths: each figure has a label of its own, and two
    // figures side by side leave room between them, however wide their texts.
    void expect_figures_told_apart()
    {
        for (const auto& [figure, label] :
             {std::pair{u"frmHeight", u"lblHeight"}, std::pair{u"frmDistance", u"lblDistance"},
              std::pair{u"frmDuration", u"lblDuration"}}) {
            const auto* frame =
                dynamic_cast<const vestro::ControlFrame*>(main().find_control(label));
            if (!frame || !frame->is_visible() || frame->text().empty() || frame->size().x == 0)
                faults.push_back("FormMain: " + narrow(figure) + " has no label");
        }
        const vestro::Control& height = *main().find_control(u"frmHeight");
        const vestro::Control& distance = *main().find_control(u"frmDistance");
        const bool one_row = height.position().y < distance.position().y + distance.size().y &&
                             distance.position().y < height.position().y + height.size().y;
        const int gap = distance.position().x - (height.position().x + height.size().x);
        if (one_row && gap < min_figure_gap)
            faults.push_back("FormMain: altitude and distance " + std::to_string(gap) +
                             " px apart");
    }

    // The Smartphone has no stylus: a button that only a tap works is not shown.
    void expect_no_taps_only(const vestro::Container& container,
                             std::initializer_list<const char16_t*> ids)
    {
        if (!vestro::FormImpl::is_smartphone())
            return;
        for (const char16_t* id : ids) {
            const vestro::Control* control = container.find_control(id);
            if (control && control->is_visible() && control->size().x > 0 && control->size().y > 0)
                faults.push_back(narrow(id) + " is shown for taps only");
        }
    }

    void show(vestro::Form& form, const std::u16string& name)
    {
        form.set_active(true);
        pump();
        take(name);
    }

    // Every level of every drop-down menu of the form's bar, opened as the shell opens them. On
    // the Smartphone the right soft key opens the form's menu, when `menu_key` says it has one
    // there (a key of a single command would run it).
    void open_menus(vestro::Form& form, const std::u16string& name, bool menu_key = true)
    {
        if (vestro::FormImpl::is_smartphone()) {
            if (menu_key)
                open_soft_key_menu(form);
            take(name);
            return;
        }
        const platform::WindowHandle bar = bar_of(form);
        if (!bar)
            return;
        for (int i = 0; i < platform::menu_bar_button_count(bar); ++i) {
            const auto button = platform::get_menu_bar_button(bar, i);
            if (!button || button->menu == platform::MenuHandle::none)
                continue;
            platform::send_message(form.window(), platform::WM_INITMENUPOPUP,
                                   static_cast<platform::WParam>(button->menu),
                                   static_cast<platform::LParam>(button->command & 0xFFFF));
            open_levels(form, std::make_unique<platform::detail::MenuWindow>(
                                  button->menu, platform::Point{0, 0}, 0));
        }
        take(name);
    }

    void open_soft_key_menu(vestro::Form& form)
    {
        open_popup(form, [&] {
            platform::send_message(form.window(), platform::WM_COMMAND,
                                   platform::soft_key_right_command, 0);
        });
    }

    // Every level of the popup menu that `opens` shows, none of its entries chosen.
    void open_popup(vestro::Form& form, const std::function<void()>& opens)
    {
        const platform::PopupMenuAnswer previous =
            platform::set_popup_menu_hook([&](const platform::PopupMenuRequest& request) {
                open_levels(form, std::make_unique<platform::detail::MenuWindow>(
                                      request.menu, request.point, request.flags));
                return std::uintptr_t{0};
            });
        opens();
        pump();
        platform::set_popup_menu_hook(previous);
    }

    void open_levels(vestro::Form& form, std::unique_ptr<platform::detail::MenuWindow> level)
    {
        for (int i = 0; i < level->count(); ++i) {
            const platform::MenuHandle sub = level->entry(i).sub_menu;
            if (sub == platform::MenuHandle::none)
                continue;
            platform::send_message(form.window(), platform::WM_INITMENUPOPUP,
                                   static_cast<platform::WParam>(sub), i);
            if (platform::get_menu_item_count(sub) > 0)
                open_levels(form, std::make_unique<platform::detail::MenuWindow>(sub, *level, i));
        }
    }

    static platform::WindowHandle bar_of(const vestro::Form& form)
    {
        for (platform::WindowHandle w : platform::top_level_windows())
            if (platform::is_menu_bar(w) && platform::get_owner(w) == form.window())
                return w;
        return 0;
    }

    bool may_end_in_ellipsis(const std::u16string& text) const
    {
        for (const std::u16string& own : {long_note, long_port, long_archive})
            if (text.find(own) != std::u16string::npos ||
                text.find(fs::path(own).filename().u16string()) != std::u16string::npos ||
                text.find(fs::path(own).stem().u16string()) != std::u16string::npos)
                return true;
        return false;
    }

    // The cuts drawn since the last call, under the name of what was drawn.
    void take(const std::u16string& name)
    {
        for (const platform::TextCut& cut : cuts_.cuts()) {
            const bool ellipsis = cut.kind == platform::TextCutKind::ellipsis;
            if (ellipsis && may_end_in_ellipsis(cut.text))
                continue;
            std::string fault = narrow(name) + ": \"" + narrow(cut.text) + "\" (" +
                                (ellipsis ? "ellipsis" : "clipped") + ", " +
                                std::to_string(cut.width) + " px in " + std::to_string(cut.room) +
                                ")";
            if (std::find(faults.begin(), faults.end(), fault) == faults.end())
                faults.push_back(fault);
        }
        cuts_.clear();
    }

    app_test::MainFormSandbox sandbox_;
    app_test::SerialDeviceFolder serial_devices_;
    platform::TextCutRecorder cuts_;
};

// Many archives of one day (the names the exports take, and long names the user gave that begin
// alike), more than the list shows without its scroll bar: on every screen, the names drawn in
// the rows, cut or not, tell every row from every other. The 176x220 list is kept as a
// screenshot beside the build's test data, for a person to look at.
TEST(TextsFit, TheTrackListTellsEveryRowApartOnEveryScreen)
{
    platform::use_fixed_metric_fonts(false);
    std::vector<std::u16string> names = {u"2026-12-18"};
    for (int n = 1; n <= 12; ++n)
        names.push_back(u"2026-12-18_" + platform::utf8_to_utf16(std::to_string(n)));
    for (const char16_t* renamed :
         {u"2026-12-18 Glacier tour with the ski club",
          u"2026-12-18 Glacier tour with the ski school", u"Ski day at the glacier with Anna",
          u"Ski day at the glacier with Ben and friends",
          u"Ski day at the glacier with Ben and family", u"2026-12-18_12 Lift", u"2026-12-1"})
        names.push_back(renamed);
    for (const std::string& device : app_test::screens_of_every_form()) {
        SCOPED_TRACE(device);
        app_test::MainFormSandbox sandbox(device);
        sandbox.open_form();
        for (int second = 0; second <= 60; second += 5)
            sandbox.feed(ski(second));
        fs::create_directories(sandbox.folders().track_folder());
        for (const std::u16string& name : names)
            test_support::ScratchFolder::write_file(sandbox.folders().track_folder() /
                                                        fs::path(name + u".kmz"),
                                                    std::string(2000, 'k'));
        platform::TextCutRecorder cuts;
        FormList list(&sandbox.form(), sandbox.document().main_skin);
        list.set_active(true);
        sandbox.pump();
        ListTracks& tracks = list.tracks();
        ASSERT_EQ(tracks.entries().size(), names.size() + 1);
        EXPECT_TRUE(tracks.v_scroll_bar().is_visible()) << "the rows need a scroll bar";
        std::map<std::u16string, std::set<std::u16string>> shown; // what each name was drawn as
        for (int row = 0; row < static_cast<int>(tracks.entries().size()); ++row) {
            tracks.select(row);
            sandbox.pump();
            if (device == "smartphone:176x220" && (row == 9 || row == 20)) {
                const fs::path shot =
                    fs::path(MARVENTO_BINARY_DIR) /
                    ("tests/data/track_list_one_day_176x220_" + std::to_string(row) + ".png");
                fs::create_directories(shot.parent_path());
                EXPECT_TRUE(platform::write_png(sandbox.display().shown(), shot.string(),
                                                platform::PngChannels::rgb));
            }
            for (const platform::TextCut& cut : cuts.cuts())
                shown[cut.text].insert(cut.shown);
            cuts.clear();
        }
        std::map<std::u16string, std::u16string> named_by; // a drawn text and the name it shows
        for (const TrackEntry& entry : tracks.entries()) {
            const std::u16string name = os::get_file_title(entry.path);
            std::set<std::u16string> drawn = shown[name];
            if (drawn.empty())
                drawn.insert(name);
            for (const std::u16string& text : drawn) {
                const auto [at, added] = named_by.try_emplace(text, name);
                EXPECT_TRUE(added || at->second == name)
                    << narrow(name) << " and " << narrow(at->second) << " are both drawn as "
                    << narrow(text);
            }
        }
    }
}

TEST(TextsFit, EveryFormOfTheShippedSkinsShowsItsTextsWholeOnEveryScreen)
{
    platform::use_fixed_metric_fonts(false);
    const std::vector<std::string> devices = app_test::screens_of_every_form();
    EXPECT_EQ(devices.size(), 3u);
    for (const std::string& device : devices) {
        Screen screen(device);
        screen.open_main_form();
        screen.open_note();
        screen.open_track_list();
        screen.open_boxes();
        screen.open_gpx_boxes();
        screen.open_about();
        screen.open_track_view();
        screen.open_gps_forms();
        std::string all;
        for (const std::string& fault : screen.faults)
            all += "\n  " + fault;
        EXPECT_TRUE(screen.faults.empty()) << device << ":" << all;
    }
}

} // namespace
