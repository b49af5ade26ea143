// The main form over a live Document: its keys, zoom limits, idle-timer reset, menu commands and
// the track preview, with fixes handed to the Document as the receiver hands them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/form_statistics.h"
#include "app/program/signal_exit.h"
#include "app/statistics/track_statistics.h"
#include "app/track/track_steps.h"
#include "app/units/unit_system.h"
#include "base/os/log.h"
#include "base/os/registry.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/time_line.h"
#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/main_form_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/app/support/zoom_walk.h"
#include "tests/gps/kmz_support.h"
#include "tests/support/log_reader.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"
#include "tests/ui/support/golden.h"

namespace {

using app_test::MainFormSandbox;

namespace fs = std::filesystem;

// 2009-01-05 10:00:00 UTC plus the seconds given, walking east at 2 m/s from 46 N 7 E.
gps::Point walk(double seconds)
{
    gps::Point point;
    point.latitude = 46.0;
    point.longitude =
        7.0 + 2.0 * seconds /
                  (gps::metres_per_degree_longitude * std::cos(46.0 * gps::radians_per_degree));
    point.altitude = 500.0 + seconds;
    point.time =
        DateTime::from_ticks(test_support::utc(2009, 1, 5, 10).ticks() +
                             static_cast<std::uint64_t>(seconds * DateTime::ticks_per_second));
    point.speed = 2.0;
    point.satellites = 7;
    point.course = std::acos(0.0);
    point.hdop = 1.0;
    return point;
}

class MainForm : public testing::Test {
protected:
    void SetUp() override { sandbox_.open_form(); }

    void walk_for(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            sandbox_.feed(walk(i));
    }

    // The pilot reads the next message box that shows and closes it with OK, as the user would.
    void read_box_then_ok(app_test::ModalPilot& pilot, std::vector<std::u16string>& texts)
    {
        pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
                   [&] {
                       FormMessage& box = *app_test::current<FormMessage>();
                       texts.push_back(app_test::dialog_text(box));
                       app_test::tap(sandbox_.display(), box, *box.find_control(u"btnOk"));
                   });
    }

    // A key pressed and released as the form window hands it to the form.
    void press(vestro::KeyCode key)
    {
        form().on_key_down(key);
        form().on_key_up(key);
    }

    FormMain& form() { return sandbox_.form(); }
    Document& document() { return sandbox_.document(); }

    static vestro::KeyCode digit(int n)
    {
        return static_cast<vestro::KeyCode>(static_cast<int>(vestro::KeyCode::digit_0) + n);
    }

    MainFormSandbox sandbox_{"pocketpc:240x320"};
};

TEST_F(MainForm, TheIdleTimerHoldsOffTheScreenSaverEverySecond)
{
    const int before = sandbox_.display().screen_saver_hold_offs();
    sandbox_.advance(1000);
    EXPECT_EQ(sandbox_.display().screen_saver_hold_offs(), before + 1);
    sandbox_.advance(1000);
    EXPECT_EQ(sandbox_.display().screen_saver_hold_offs(), before + 2);
}

TEST_F(MainForm, DigitOneZoomsOutAndThreeZoomsInOnceWhenTheKeyIsReleased)
{
    const double start = form().scale();
    EXPECT_TRUE(form().on_key_down(digit(1)));
    EXPECT_TRUE(form().on_key_down(digit(1))) << "a held key repeats its key-down";
    EXPECT_EQ(form().scale(), start) << "nothing happens before the release";
    EXPECT_TRUE(form().on_key_up(digit(1)));
    const double out = form().scale();
    EXPECT_GT(out, start * 1.5);
    EXPECT_LT(out, start * 3.0) << "one zoom, however long the key was held";

    press(digit(3));
    EXPECT_LT(form().scale(), out);
    EXPECT_FALSE(form().on_key_down(digit(2)));
}

TEST_F(MainForm, ZoomingStopsAtAMillionAndAtOneHundredthOfAMetrePerPixel)
{
    double previous = 0.0;
    for (int i = 0; i < 80 && form().scale() != previous; ++i) {
        previous = form().scale();
        press(digit(1));
    }
    EXPECT_GE(form().scale(), FormMain::coarsest_scale);
    press(digit(1));
    EXPECT_EQ(form().scale(), previous);

    previous = 0.0;
    for (int i = 0; i < 80 && form().scale() != previous; ++i) {
        previous = form().scale();
        press(digit(3));
    }
    EXPECT_LE(form().scale(), FormMain::finest_scale);
    EXPECT_GT(form().scale(), 0.0);
}

// From the opening scale, then at other widths of the scale frame and in each unit system, every
// press of a zoom key moves the scale until it reaches its bound.
TEST_F(MainForm, EveryZoomStepMovesTheScaleAtAnyFrameWidth)
{
    vestro::ControlFrame& frame = form().scale_bar();
    app_test::expect_zoom_moves_at_every_width(
        frame, {frame.size().x, 20, 37, 60, 99, 140, 176, 233, 317, 480}, document().unit_system,
        [&] { return form().scale(); }, [&] { press(digit(3)); }, [&] { press(digit(1)); },
        FormMain::finest_scale, FormMain::coarsest_scale);
}

TEST_F(MainForm, ZoomOutAfterZoomInComesBackToTheScaleBeforeAndTheOtherWayRound)
{
    vestro::ControlFrame& frame = form().scale_bar();
    app_test::expect_zoom_round_trips_at_every_width(
        frame, {frame.size().x, 20, 37, 60, 99, 140, 176, 233, 317, 480}, document().unit_system,
        [&] { return form().scale(); }, [&] { press(digit(3)); }, [&] { press(digit(1)); },
        FormMain::finest_scale, FormMain::coarsest_scale);
}

TEST_F(MainForm, PauseResumeAndNewDriveTheDocument)
{
    walk_for(5);
    form().on_menu_item_click_broadcast(u"Pause");
    EXPECT_TRUE(document().paused);
    form().on_menu_item_click_broadcast(u"Resume");
    EXPECT_FALSE(document().paused);

    form().on_menu_item_click_broadcast(u"Pause");
    form().on_menu_item_click_broadcast(u"New");
    EXPECT_FALSE(document().paused) << "a new track records at once";
    EXPECT_TRUE(fs::exists(sandbox_.folders().archive("2009-01-05")));
}

TEST_F(MainForm, AUnitsCommandStoresTheNumberItCarriesAndIgnoresAnyOtherTail)
{
    form().on_menu_item_click_broadcast(u"Units_2");
    EXPECT_EQ(document().unit_system, 2);
    const std::string settings =
        test_support::ScratchFolder::read_file(sandbox_.folders().app() / "Settings.xml");
    EXPECT_NE(settings.find("2"), std::string::npos) << settings;
    for (const char16_t* id : {u"Units_", u"Units_x1", u"units_1", u"Units"})
        form().on_menu_item_click_broadcast(id);
    EXPECT_EQ(document().unit_system, 2);
}

// The help document is named by the language file; only a file of the program folder opens.
TEST_F(MainForm, HelpOpensOnlyAFileInsideTheProgramFolder)
{
    os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1);
    test_support::ScopedEnvironment opener("MARVENTO_OPENER", "true");
    test_support::ScratchFolder::write_file(sandbox_.folders().app() / "help.html", "<html/>");
    const struct {
        const char* link;
        bool opened;
    } cases[] = {
        {"help.html", true},     {"../help.html", false},     {"/bin/sh", false},
        {"docs/../../x", false}, {"%windows%/x.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        test_support::ScratchFolder::write_file(sandbox_.folders().app() / "Test.lng",
                                                std::string("Help_link ") + c.link + "\r\n");
        form().on_menu_item_click_broadcast(u"Language_Test");
        ASSERT_EQ(document().language, u"Test");
        const std::size_t before = test_support::log_text_utf8().size();
        form().on_menu_item_click_broadcast(u"Help");
        os::log().flush();
        const std::string added = test_support::log_text_utf8().substr(before);
        EXPECT_EQ(added.find("execute_file(") != std::string::npos, c.opened) << added;
    }
}

// Without a program to show the help, the user hears so instead of nothing happening, with the
// help's file to open some other way: an opener that cannot start is told at once, and one that
// starts and then finds nothing to show the help with ("xdg-open" without a browser ends with 3)
// is told when it ends, the form going on meanwhile.
TEST_F(MainForm, HelpThatNoProgramOpensIsToldInABox)
{
    test_support::ScratchFolder::write_file(sandbox_.folders().app() / "help.html", "<html/>");
    const std::u16string help_file = (sandbox_.folders().app() / "help.html").u16string();
    const fs::path failing = sandbox_.folders().app() / "failing-opener";
    test_support::ScratchFolder::write_file(failing, "#!/bin/sh\nexit 3\n");
    fs::permissions(failing, fs::perms::owner_all);
    const struct {
        std::string opener;
        bool told;
    } cases[] = {{"true", false}, {"/nonexistent/xdg-open", true}, {failing.string(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        test_support::ScopedEnvironment opener("MARVENTO_OPENER", c.opener);
        std::vector<std::u16string> texts;
        std::optional<app_test::ModalPilot> pilot;
        if (c.told) {
            pilot.emplace();
            read_box_then_ok(*pilot, texts);
        }
        form().on_menu_item_click_broadcast(u"Help");
        for (int i = 0; i < 1000 && pilot && !pilot->finished(); ++i) {
            platform::wait_message(5);
            sandbox_.pump();
        }
        EXPECT_TRUE(!pilot || pilot->finished());
        EXPECT_EQ(texts, c.told
                             ? std::vector<std::u16string>{u"The help could not be opened: "
                                                           u"no program to show it is installed. "
                                                           u"It is the file\n" +
                                                           help_file}
                             : std::vector<std::u16string>{});
    }
}

TEST_F(MainForm, ThePreviewFollowsTheTrackAndEndsAtTheNewestFixWithThePointer)
{
    EXPECT_TRUE(form().preview().points.empty()) << "no track yet";
    walk_for(20);
    const ScreenPointList& points = form().preview().points;
    ASSERT_GE(points.size(), 2u);
    EXPECT_TRUE(points.back().style.pointer);
    EXPECT_FALSE(points.back().joined);
    EXPECT_EQ(points.back().index, document().track->point_count());
    EXPECT_NEAR(points.back().x, 0.0, 1e-6) << "the newest fix is the centre";
    EXPECT_LT(points.front().x, 0.0) << "the walk came from the west";
    for (const ScreenPoint& point : points)
        EXPECT_TRUE(point.style.on_top) << "one run, drawn wide";
}

} // namespace

namespace {

// The preview joins no two points that the track's lines keep apart (a run of the archive
// ends there): whatever left the gap, at every scale. Before and after it the walk is drawn
// (at ten metres a pixel, where both lie in sight).
struct PreviewGapCase {
    const char* name;
    std::function<void(MainFormSandbox&)> leave_gap;
};

void PrintTo(const PreviewGapCase& c, std::ostream* out)
{
    *out << c.name;
}

void walk_from(MainFormSandbox& sandbox, int first, int seconds)
{
    for (int i = first; i < first + seconds; ++i)
        sandbox.feed(walk(i));
}

void erase_disconnects(Document& document)
{
    MarkList& marks = document.track->marks;
    std::erase_if(marks, [](const Mark& mark) { return mark.kind == mark_kind_disconnect; });
}

class PreviewGap : public testing::TestWithParam<PreviewGapCase> {};

TEST_P(PreviewGap, ThePreviewDrawsNoStepThatTheTrackLinesLeaveOut)
{
    MainFormSandbox sandbox("pocketpc:240x320");
    sandbox.open_form();
    walk_from(sandbox, 0, 30);
    GetParam().leave_gap(sandbox);
    StoredTrack& track = *sandbox.document().track;
    const TrackSteps steps(track.marks);
    gps::TrackReader reader(track.track, 64);
    ASSERT_FALSE(track.line_breaks().empty()) << "the case leaves a gap";
    const auto joins_all = [&](std::int32_t from, std::int32_t to) {
        bool joined_all = true;
        steps.walk(reader, from, std::min(to + 1, track.point_count()),
                   [&](std::int32_t index, const gps::Point&, bool joined, double) {
                       joined_all = joined_all && (index == from || joined);
                       return joined_all;
                   });
        return joined_all;
    };
    for (const double scale : {1.0, 10.0, 100.0, 1000.0, 100000.0, 10000000.0}) {
        SCOPED_TRACE(scale);
        sandbox.form().set_zoom(scale);
        sandbox.form().update_track_preview();
        const ScreenPointList& points = sandbox.form().preview().points;
        ASSERT_GE(points.size(), 2u);
        bool before = false;
        bool after = false;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (!points[i].joined)
                continue;
            const std::int32_t from = points[i].index;
            const std::int32_t to = points[i + 1].index;
            EXPECT_TRUE(joins_all(from, to)) << "a line from point " << from << " to " << to;
            before = before || to < track.line_breaks().front();
            after = after || from >= track.line_breaks().back();
        }
        if (scale == 10.0) {
            EXPECT_TRUE(before) << "the walk before the gap is drawn";
            EXPECT_TRUE(after) << "the walk after the gap is drawn";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewGap,
    testing::Values(PreviewGapCase{"GapInTime",
                                   [](MainFormSandbox& sandbox) {
                                       sandbox.advance(70000);
                                       walk_from(sandbox, 100, 30);
                                   }},
                    PreviewGapCase{"Pause",
                                   [](MainFormSandbox& sandbox) {
                                       sandbox.form().on_menu_item_click_broadcast(u"Pause");
                                       walk_from(sandbox, 30, 5);
                                       sandbox.form().on_menu_item_click_broadcast(u"Resume");
                                       walk_from(sandbox, 35, 30);
                                   }},
                    PreviewGapCase{"Restart",
                                   [](MainFormSandbox& sandbox) {
                                       sandbox.restart();
                                       walk_from(sandbox, 40, 30);
                                   }},
                    PreviewGapCase{"GapWhoseMarkIsLost",
                                   [](MainFormSandbox& sandbox) {
                                       sandbox.advance(70000);
                                       walk_from(sandbox, 100, 30);
                                       erase_disconnects(sandbox.document());
                                   }},
                    PreviewGapCase{"TwoGaps",
                                   [](MainFormSandbox& sandbox) {
                                       sandbox.advance(70000);
                                       walk_from(sandbox, 100, 30);
                                       sandbox.form().on_menu_item_click_broadcast(u"Pause");
                                       walk_from(sandbox, 130, 2);
                                       sandbox.form().on_menu_item_click_broadcast(u"Resume");
                                       walk_from(sandbox, 132, 30);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainForm, TheFiguresShowTheLastRecordedFixAndTheTrack)
{
    EXPECT_EQ(form().head().text(), u"Track: no points yet");
    walk_for(21);
    // Hint 9 comes before its fix is recorded: the speed and altitude are those of fix 19.
    EXPECT_EQ(form().speed().text(), u"7.2 km/h");
    EXPECT_EQ(form().altitude().text(), u"519 m");
    EXPECT_EQ(form().duration().text(), u"20 s");
    // The walk climbs a metre every two metres east: 20 steps of sqrt(5) m.
    EXPECT_EQ(form().distance().text(), u"44.7 m");
    EXPECT_EQ(form().head().text(), u"Track: " + document().track->date.to_short_date_text());

    form().on_menu_item_click_broadcast(u"Units_1");
    EXPECT_EQ(form().distance().text(), u"147 ft");
    EXPECT_NE(form().scale_bar().text().find(u"ft"), std::u16string::npos)
        << "the scale bar follows the units";

    form().on_menu_item_click_broadcast(u"Pause");
    EXPECT_EQ(form().head().text(), u"Track: paused");
    sandbox_.feed(walk(40));
    const std::u16string altitude = form().altitude().text();
    EXPECT_NE(altitude.find(u" ft"), std::u16string::npos);
    sandbox_.feed(walk(41));
    EXPECT_EQ(form().altitude().text(), altitude) << "paused fixes are not recorded";
}

} // namespace

namespace {

// Fixes refused for want of room: the head says so as long as it lasts, the log hears of the
// change once (not of every refused fix), and recording resumes when room returns.
TEST_F(MainForm, AFullTrackVolumeIsToldOnceAndRecordingResumesWithRoom)
{
    os::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\Ostrel", u"Log", 1);
    walk_for(5);
    const std::u16string dated = u"Track: " + document().track->date.to_short_date_text();
    double free_bytes = 0.0;
    document().track->track.set_free_space_probe(
        [&free_bytes](const std::u16string&) { return free_bytes; });
    os::log().flush();
    const std::string before = test_support::log_text_utf8();
    for (int i = 5; i < 40; ++i)
        sandbox_.feed(walk(i));
    EXPECT_EQ(document().track->point_count(), 5);
    EXPECT_EQ(form().head().text(), u"Track: The storage is full.");

    free_bytes = 1e9;
    sandbox_.feed(walk(40));
    EXPECT_EQ(document().track->point_count(), 6);
    EXPECT_EQ(form().head().text(), dated);
    os::log().flush();
    const std::string added = test_support::log_text_utf8().substr(before.size());
    EXPECT_EQ(test_support::occurrences(added, "volume full"), 1u) << added;
    EXPECT_EQ(test_support::occurrences(added, "volume has room again"), 1u) << added;
}

// Fixes that the level files refuse though the volume has room (a file size limit plays the
// largest file the volume allows): the head says so while it lasts, and recording resumes once
// the files grow again.
TEST_F(MainForm, LevelFilesThatTakeNoMoreAreToldAndRecordingResumes)
{
    walk_for(5);
    const std::u16string dated = u"Track: " + document().track->date.to_short_date_text();
    ASSERT_TRUE(document().track->track.flush());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 5 * 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // A level whose buffer is written first refuses first; level 0 takes fixes until its own
    // buffer is full, then none.
    int i = 5;
    std::int32_t stored = -1;
    while (stored != document().track->point_count() && i < 3000) {
        stored = document().track->point_count();
        sandbox_.feed(walk(i++));
    }
    const std::u16string head = form().head().text();
    const bool full = document().track->track.levels_full();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_TRUE(full);
    EXPECT_EQ(head, u"Track: " + document().translate(u"Track_full"));
    EXPECT_NE(document().translate(u"Track_full"), u"Track_full");
    EXPECT_FALSE(document().track->track.volume_full());
    sandbox_.feed(walk(i++));
    EXPECT_EQ(document().track->point_count(), stored + 1);
    EXPECT_EQ(form().head().text(), dated);
}

TEST_F(MainForm, AnAcceptedFixLightsThePointIndicatorForATenthOfASecond)
{
    const int agreeing = static_cast<int>(gps::TimeLine::moving_fixes);
    for (int i = 0; i < agreeing - 1; ++i)
        sandbox_.feed(walk(i));
    EXPECT_FALSE(form().indicators().point().is_lit()) << "no fix is taken alone";
    sandbox_.feed(walk(agreeing - 1));
    EXPECT_TRUE(form().indicators().point().is_lit());
    sandbox_.advance(150);
    EXPECT_FALSE(form().indicators().point().is_lit());
    EXPECT_FALSE(form().indicators().stop().is_lit()) << "the track change lights nothing";
}

} // namespace

namespace {

// The entry ids of a menu tree, sub-entries in brackets, checked ones marked with "*".
std::string outline(const vestro::MenuItem& item)
{
    std::string text;
    for (const vestro::MenuItem& sub : item.sub_items) {
        text +=
            (text.empty() ? "" : " ") + platform::utf16_to_utf8(sub.id) + (sub.checked ? "*" : "");
        if (!sub.sub_items.empty())
            text += " [" + outline(sub) + "]";
    }
    return text;
}

TEST_F(MainForm, TheMenuOffersEveryCommandWithTheCurrentChoicesChecked)
{
    // Language files of the program folder, sorted; the setting matches whatever the case.
    for (const char* name : {"English.lng", "Deutsch.lng", "Suomi.lng"})
        test_support::ScratchFolder::write_file(sandbox_.folders().app() / name, "Help_link x\r\n");
    document().language = u"deutsch";
    form().on_menu_item_click_broadcast(u"Units_1");
    vestro::MenuItem menu(u"Menu", u"");
    form().before_menu_popup_broadcast(menu);
    EXPECT_EQ(outline(menu),
              "Analyse Track [Pause New] GPS_settings General [Units [Units_0 Units_1* "
              "Units_2] "
              "Language [Language_Deutsch* Language_English Language_Suomi] "
              "Help About] Exit");
    EXPECT_EQ(menu.sub_items[0].text, u"Tracks...");

    form().on_menu_item_click_broadcast(u"Pause");
    vestro::MenuItem paused(u"Menu", u"");
    form().before_menu_popup_broadcast(paused);
    EXPECT_EQ(outline(paused.sub_items[1]), "Resume New");

    vestro::MenuItem other(u"Other", u"");
    form().before_menu_popup_broadcast(other);
    EXPECT_TRUE(other.sub_items.empty());
}

// Whatever a language file's name holds, once chosen in the menu it is the language at the next
// start; a file whose name could not be read back is not offered.
TEST_F(MainForm, ALanguageChosenInTheMenuIsTheLanguageAtTheNextStart)
{
    const std::u16string names[] = {u"O'zbek", u"Deutsch [CH]", u"Espa\u00f1ol, M\u00e9xico",
                                    u"Ti\u1ebfng Vi\u1ec7t & \"Co\" <1>"};
    for (const std::u16string& name : names) {
        test_support::ScratchFolder::write_file(
            sandbox_.folders().app() / (platform::utf16_to_utf8(name) + ".lng"), "Help_link x\r\n");
    }
    test_support::ScratchFolder::write_file(sandbox_.folders().app() / "Tab\tname.lng", "");
    vestro::MenuItem menu(u"Menu", u"");
    form().before_menu_popup_broadcast(menu);
    const vestro::MenuItem& languages = menu.sub_items[3].sub_items[1];
    ASSERT_EQ(languages.id, u"Language");
    EXPECT_EQ(languages.sub_items.count(), static_cast<int>(std::size(names)) + 1)
        << outline(languages);

    for (const std::u16string& name : names) {
        SCOPED_TRACE(platform::utf16_to_utf8(name));
        form().on_menu_item_click_broadcast(u"Language_" + name);
        ASSERT_EQ(document().language, name);
        document().language = u"English";
        document().load_settings();
        EXPECT_EQ(document().language, name);
    }
}

TEST_F(MainForm, WithoutLanguageFilesTheMenuHasNoLanguageEntry)
{
    std::filesystem::remove(sandbox_.folders().app() / "English.lng");
    vestro::MenuItem menu(u"Menu", u"");
    form().before_menu_popup_broadcast(menu);
    EXPECT_EQ(outline(menu.sub_items[3]), "Units [Units_0* Units_1 Units_2] Help About");
}

} // namespace

namespace {

// A track that holds as many marks as a track keeps takes no pushpin: a box says so, and no
// note is asked for.
TEST_F(MainForm, APushpinOnATrackFullOfMarksGivesABoxInsteadOfTheNote)
{
    walk_for(3);
    MarkList& marks = document().track->marks;
    for (std::int32_t i = 0; marks.size() < TrackMarks::max_marks; ++i)
        marks.push_back(Mark(u"", i % 3, mark_kind_break, 1.0, true));
    std::vector<std::string> opened;
    std::u16string text;
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormMessage>() || app_test::current<FormNote>(); },
               [&] {
                   if (FormNote* note = app_test::current<FormNote>()) {
                       opened.push_back("note");
                       note->close();
                       return;
                   }
                   FormMessage& box = *app_test::current<FormMessage>();
                   opened.push_back("box");
                   text = app_test::dialog_text(box);
                   app_test::tap(sandbox_.display(), box, *box.find_control(u"btnOk"));
               });
    form().on_menu_item_click_broadcast(u"Pushpin");
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(opened, std::vector<std::string>{"box"});
    EXPECT_EQ(text, document().translate(u"Marks_full"));
    EXPECT_NE(text, u"Marks_full");
    EXPECT_EQ(marks.size(), TrackMarks::max_marks);
    EXPECT_EQ(document().recorder.pushpin_state, RecorderState::pushpin_none);
}

// The note may stay open while the user rides on: the pushpin stands at the point recorded
// when Pushpin was pressed, and the recorder counts the ride since then from there.
TEST_F(MainForm, APushpinStandsWherePushpinWasPressedHoweverLateOKComes)
{
    walk_for(10);
    const std::int32_t pressed_at = document().track->point_count();
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormNote>() != nullptr; },
               [&] {
                   for (int i = 10; i < 40; ++i)
                       sandbox_.feed(walk(i));
                   app_test::current<FormNote>()->on_menu_item_click_broadcast(u"Ok");
               });
    form().on_menu_item_click_broadcast(u"Pushpin");
    ASSERT_TRUE(pilot.finished());
    const MarkList& marks = document().track->marks;
    const auto pushpin = std::find_if(marks.begin(), marks.end(), [](const Mark& mark) {
        return mark.kind == mark_kind_pushpin;
    });
    ASSERT_NE(pushpin, marks.end());
    EXPECT_EQ(pushpin->index, pressed_at);
    const gps::Point pressed = walk(pressed_at);
    EXPECT_NEAR(document().recorder.pushpin_point.latitude, pressed.latitude, 1e-7);
    EXPECT_NEAR(document().recorder.pushpin_point.longitude, pressed.longitude, 1e-7);
    // The pushpin point is known: the next fix, 60 m on, is away from it, so coming back is a
    // pass.
    EXPECT_EQ(document().recorder.pushpin_state, RecorderState::pushpin_at);
    for (int i = 1; i <= 30; ++i) {
        gps::Point back = walk(39 - i);
        back.time = walk(39 + i).time;
        sandbox_.feed(back);
    }
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
                            [](const Mark& mark) { return mark.kind == mark_kind_pass; }));
}

// How the program ends while the note is being typed.
struct NoteEndCase {
    const char* name;
    // Cancel was chosen before the end.
    bool cancelled;
    std::function<void(MainFormSandbox&)> end;
};

void PrintTo(const NoteEndCase& c, std::ostream* out)
{
    *out << c.name;
}

void post_sigterm(MainFormSandbox& sandbox)
{
    platform::post_message(sandbox.form().window(), SignalExit::message, SIGTERM, 0);
}

class MainFormNoteEnd : public MainForm, public testing::WithParamInterface<NoteEndCase> {};

// The program ends while the note is being typed, by a signal or by the window's close button:
// every form closes, the note first, and the pushpin is kept with the text typed so far, where
// Pushpin was pressed, as OK would keep it. Cancel chosen before the end still keeps nothing.
TEST_P(MainFormNoteEnd, ANoteBeingTypedWhenTheProgramEndsIsKeptWithTheTextTypedSoFar)
{
    walk_for(10);
    SignalExit exit_on_signal(form().window());
    sandbox_.display().deliver_close_request_to(form().window(), SignalExit::close_message);
    const std::int32_t pressed_at = document().track->point_count();
    const std::size_t marks_before = document().track->marks.size();
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormMain>() != nullptr; },
               [&] { form().on_menu_item_click_broadcast(u"Pushpin"); });
    pilot.when([] { return app_test::current<FormNote>() != nullptr; },
               [&] {
                   constexpr std::uint32_t vk_delete = 0x2E;
                   sandbox_.display().press_key(vk_delete);
                   for (const char16_t letter : std::u16string(u"Hut"))
                       sandbox_.display().press_key(letter >= u'a' ? letter - u'a' + u'A' : letter,
                                                    letter);
                   sandbox_.feed(walk(pressed_at));
                   sandbox_.feed(walk(pressed_at + 1));
                   if (GetParam().cancelled)
                       app_test::current<FormNote>()->on_menu_item_click_broadcast(u"Cancel");
                   GetParam().end(sandbox_);
               });
    // Never taken: an end that leaves a form open keeps the pilot waiting until it gives up and
    // closes the forms itself, failing the test instead of hanging it.
    pilot.when([] { return false; }, [] {});
    form().do_modal();
    EXPECT_EQ(pilot.steps_done(), 2u);
    EXPECT_EQ(vestro::Form::all_forms(), std::vector<vestro::Form*>{&form()});
    const MarkList& marks = document().track->marks;
    if (GetParam().cancelled) {
        EXPECT_EQ(marks.size(), marks_before);
        return;
    }
    ASSERT_EQ(marks.size(), marks_before + 1);
    const auto pushpin = std::find_if(marks.begin(), marks.end(), [&](const Mark& mark) {
        return mark.kind == mark_kind_pushpin && mark.index == pressed_at;
    });
    ASSERT_NE(pushpin, marks.end());
    EXPECT_EQ(pushpin->name, u"Hut");
}

INSTANTIATE_TEST_SUITE_P(Ends, MainFormNoteEnd,
                         testing::Values(NoteEndCase{"Sigterm", false, post_sigterm},
                                         NoteEndCase{"TheWindowsCloseButton", false,
                                                     [](MainFormSandbox& sandbox) {
                                                         sandbox.display().request_close();
                                                     }},
                                         NoteEndCase{"CancelThenSigterm", true, post_sigterm}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first fix there is no track to set the pushpin on: the note waits for the first
// fix, the user hears so, and the pushpin stands where that fix puts it.
TEST_F(MainForm, APushpinBeforeTheFirstFixIsSetAtTheFirstFixAndSaysSo)
{
    ASSERT_EQ(document().track, nullptr);
    std::u16string text;
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormNote>() != nullptr; },
               [] { app_test::current<FormNote>()->on_menu_item_click_broadcast(u"Ok"); });
    pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
               [&] {
                   FormMessage& box = *app_test::current<FormMessage>();
                   text = app_test::dialog_text(box);
                   app_test::tap(sandbox_.display(), box, *box.find_control(u"btnOk"));
               });
    form().on_menu_item_click_broadcast(u"Pushpin");
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(text, document().translate(u"No_position"));
    EXPECT_NE(text, u"No_position");

    walk_for(3);
    const MarkList& marks = document().track->marks;
    const auto pushpin = std::find_if(marks.begin(), marks.end(), [](const Mark& mark) {
        return mark.kind == mark_kind_pushpin;
    });
    ASSERT_NE(pushpin, marks.end());
    EXPECT_EQ(pushpin->index, 0);
    EXPECT_EQ(pushpin->name, document().translate(u"Pushpin"));
    EXPECT_EQ(document().recorder.pushpin_state, RecorderState::pushpin_at);
    EXPECT_NEAR(document().recorder.pushpin_point.longitude, walk(0).longitude, 1e-9);
}

// A restart on a level 0 whose records lie past every index (a sparse 65 GiB file with a byte at
// its end): the level is set aside whole, a box names it once the main form runs, and the
// recording goes on in a level of its own.
TEST_F(MainForm, ALevelSetAsideAtARestartIsToldInABoxNamingIt)
{
    walk_for(20);
    const std::filesystem::path level = sandbox_.folders().today() / "track.0";
    sandbox_.pump();
    document().track->track.flush();
    const std::uintmax_t size = std::uintmax_t{65} << 30;
    std::filesystem::resize_file(level, size);
    {
        std::fstream file(level, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(size - 100));
        file << 'x';
    }
    std::vector<std::u16string> texts;
    app_test::ModalPilot pilot;
    read_box_then_ok(pilot, texts);
    sandbox_.restart();
    sandbox_.advance(1000);
    ASSERT_TRUE(pilot.finished());
    ASSERT_EQ(texts.size(), 1u);
    std::u16string text = texts[0];
    std::erase(text, u'\u200B');
    EXPECT_NE(document().translate(u"Level_set_aside"), u"Level_set_aside");
    EXPECT_NE(text.find(document().translate(u"Level_set_aside")), std::u16string::npos)
        << platform::utf16_to_utf8(text);
    EXPECT_NE(text.find(platform::utf8_to_utf16(level.string())), std::u16string::npos)
        << platform::utf16_to_utf8(text);
    EXPECT_EQ(std::filesystem::file_size(sandbox_.folders().today() / "track.0.unreachable"), size);
    EXPECT_TRUE(document().take_set_aside_levels().empty()) << "told once";
    for (int i = 20; i < 23; ++i)
        sandbox_.feed(walk(i));
    ASSERT_NE(document().track, nullptr);
    EXPECT_EQ(document().track->point_count(), 3);
}

// A restart whose receiver's times lie an hour behind today's track: the day goes to an archive
// of its own, and a box names that archive once the receiver's hand-over is done.
TEST_F(MainForm, TodaysTrackSetAsideAtARestartIsToldInABoxNamingItsArchive)
{
    for (int i = 0; i < 100; ++i)
        sandbox_.feed(walk(3600 + i));
    sandbox_.restart();
    std::vector<std::u16string> texts;
    app_test::ModalPilot pilot;
    read_box_then_ok(pilot, texts);
    for (int i = 0; i < 3; ++i)
        sandbox_.feed(walk(i));
    sandbox_.advance(1000);
    ASSERT_TRUE(pilot.finished());
    ASSERT_EQ(texts.size(), 1u);
    std::u16string text = texts[0];
    std::erase(text, u'\u200B');
    EXPECT_NE(text.find(document().translate(u"Track_set_aside")), std::u16string::npos)
        << platform::utf16_to_utf8(text);
    EXPECT_NE(document().translate(u"Track_set_aside"), u"Track_set_aside");
    EXPECT_NE(text.find(u"2009-01-05.kmz"), std::u16string::npos) << platform::utf16_to_utf8(text);
    EXPECT_EQ(document().take_set_aside_archive(), std::nullopt) << "told once";
    ASSERT_NE(document().track, nullptr);
    EXPECT_EQ(document().track->point_count(), 3);
}

// A change of units shows every figure in the new units at once, with no fix to come.
TEST_F(MainForm, UnitsChangedWithoutAFixShowEveryFigureInTheNewUnits)
{
    walk_for(20);
    const struct {
        const char16_t* command;
        const char16_t* speed_unit;
        const char16_t* length_unit;
    } cases[] = {
        {u"Units_1", u" mph", u" ft"}, {u"Units_2", u" kn", u" ft"}, {u"Units_0", u" km/h", u" m"}};
    for (const auto& c : cases) {
        form().on_menu_item_click_broadcast(c.command);
        const std::string label = platform::utf16_to_utf8(c.command);
        const auto ends_with = [](const std::u16string& text, const std::u16string& tail) {
            return text.size() >= tail.size() &&
                   text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        };
        EXPECT_TRUE(ends_with(form().speed().text(), c.speed_unit))
            << label << ": " << platform::utf16_to_utf8(form().speed().text());
        EXPECT_TRUE(ends_with(form().altitude().text(), c.length_unit))
            << label << ": " << platform::utf16_to_utf8(form().altitude().text());
        EXPECT_TRUE(ends_with(form().distance().text(), c.length_unit))
            << label << ": " << platform::utf16_to_utf8(form().distance().text());
    }
}

// A new track while the receiver is off has no fix yet: none of the previous track's figures
// stays in sight.
TEST_F(MainForm, ANewTrackWithoutAFixShowsNoneOfThePreviousTracksFigures)
{
    walk_for(20);
    document().driver.reset();
    for (const vestro::ControlFrame* frame :
         {&form().speed(), &form().altitude(), &form().distance(), &form().duration()})
        ASSERT_FALSE(frame->text().empty());
    form().on_menu_item_click_broadcast(u"New");
    ASSERT_EQ(document().track, nullptr);
    const struct {
        const char* name;
        const vestro::ControlFrame& frame;
    } figures[] = {{"speed", form().speed()},
                   {"altitude", form().altitude()},
                   {"distance", form().distance()},
                   {"duration", form().duration()}};
    for (const auto& figure : figures)
        EXPECT_EQ(platform::utf16_to_utf8(figure.frame.text()), "") << figure.name;
}

// The altitude of the last fix is shown only where the receiver gave one: a receiver that sends
// RMC alone, or a 2D fix, leaves it blank, never "0 m"; a height of 0.0 m that it gave (a
// coastal walk) is shown.
TEST_F(MainForm, AnAltitudeTheReceiverDidNotGiveIsShownAsNone)
{
    const struct {
        const char* name;
        double altitude;
        bool given;
        const char* shown;
    } cases[] = {{"a height", 3.0, true, "3 m"},
                 {"at sea level", 0.0, true, "0 m"},
                 {"none given", 0.0, false, ""},
                 {"a height again", 2.5, true, "2.5 m"},
                 {"none again", 0.0, false, ""}};
    sandbox_.driver().state = GpsState::POSITION;
    document().on_gps_change(sandbox_.driver(), GpsState::NO_POSITION);
    double seconds = 0.0;
    for (const auto& c : cases) {
        // The figures are of the last recorded fix, as the next one comes.
        for (int i = 0; i < 3; ++i) {
            gps::Point fix = walk(seconds++);
            fix.altitude = c.altitude;
            fix.altitude_given = c.given;
            sandbox_.feed(fix);
        }
        EXPECT_EQ(platform::utf16_to_utf8(form().altitude().text()), c.shown) << c.name;
        EXPECT_EQ(platform::utf16_to_utf8(form().speed().text()), "7.2 km/h") << c.name;
    }
}

// Speed and altitude are those of a fix that still tells where the receiver is: none once the
// receiver lost its position or its port, or fell silent for longer than a gap between fixes,
// until a fix is recorded again, or when its sentences hold no fix at all (NO_DATA).
TEST_F(MainForm, SpeedAndAltitudeShowNothingWithoutARecentFix)
{
    const struct {
        const char* name;
        GpsState state;
        bool port_lost;
        std::uint64_t silent_ms;
        bool shown;
    } cases[] = {{"port lost", GpsState::NO_GPS, true, 0, false},
                 {"no position", GpsState::NO_POSITION, false, 0, false},
                 {"silent over a minute", GpsState::POSITION, false, 61000, false},
                 {"silent a while", GpsState::POSITION, false, 30000, true},
                 {"no fix reported", GpsState::NO_DATA, false, 0, false}};
    double seconds = 0.0;
    const auto walk_on = [&](int fixes) {
        for (int i = 0; i < fixes; ++i)
            sandbox_.feed(walk(seconds++));
    };
    for (const auto& c : cases) {
        sandbox_.driver().state = GpsState::POSITION;
        sandbox_.driver().port_lost = false;
        document().on_gps_change(sandbox_.driver(), GpsState::NO_POSITION);
        walk_on(3);
        ASSERT_FALSE(form().speed().text().empty()) << c.name;
        ASSERT_FALSE(form().altitude().text().empty()) << c.name;
        sandbox_.driver().state = c.state;
        sandbox_.driver().port_lost = c.port_lost;
        document().on_gps_change(sandbox_.driver(), GpsState::POSITION);
        sandbox_.advance(c.silent_ms);
        seconds += static_cast<double>(c.silent_ms) / 1000.0;
        EXPECT_EQ(form().speed().text().empty(), !c.shown)
            << c.name << ": " << platform::utf16_to_utf8(form().speed().text());
        EXPECT_EQ(form().altitude().text().empty(), !c.shown)
            << c.name << ": " << platform::utf16_to_utf8(form().altitude().text());
        form().on_menu_item_click_broadcast(u"Units_1");
        form().on_menu_item_click_broadcast(u"Units_0");
        EXPECT_EQ(form().speed().text().empty(), !c.shown) << c.name << " after a change of units";
    }
    // The position back: the fix from before the loss is not shown again; the first fix after it
    // is, once the next one comes.
    sandbox_.driver().state = GpsState::NO_POSITION;
    document().on_gps_change(sandbox_.driver(), GpsState::POSITION);
    sandbox_.driver().state = GpsState::POSITION;
    document().on_gps_change(sandbox_.driver(), GpsState::NO_POSITION);
    walk_on(1);
    EXPECT_EQ(platform::utf16_to_utf8(form().speed().text()), "");
    walk_on(1);
    EXPECT_EQ(platform::utf16_to_utf8(form().speed().text()), "7.2 km/h");
}

// Feet of 0.3048 m and miles of 1609.344 m wherever a length is shown: the main form's
// altitude, distance and scale bar, and the statistics.
TEST_F(MainForm, FeetAndMilesAreExactInEveryPlace)
{
    for (int i = 0; i < 3; ++i) {
        gps::Point fix = walk(i);
        fix.altitude = 1200.0;
        sandbox_.feed(fix);
    }
    document().track->marks.front().value = 1600.0;
    form().on_menu_item_click_broadcast(u"Units_1");
    const int width = form().scale_bar().size().x;
    form().set_zoom(230.0 / width);
    TrackStatistics figures;
    figures.add_point(walk(0), 0);
    figures.total_distance = 1609.2;
    figures.max_altitude = 1600.0;
    FormStatistics statistics(&form(), document().main_skin, figures);
    std::u16string total_distance;
    std::u16string max_altitude;
    for (const StatisticsRow& row : statistics.values().rows()) {
        if (row.name == u"Total_distance")
            total_distance = row.value;
        if (row.name == u"Max_altitude")
            max_altitude = row.value;
    }
    const struct {
        const char* place;
        std::u16string text;
        const char* exact;
    } places[] = {{"altitude", form().altitude().text(), "3937 ft"},
                  {"distance", form().distance().text(), "5249 ft"},
                  {"scale bar", form().scale_bar().text(), "800 ft"},
                  {"statistics' distance", total_distance, "5280 ft"},
                  {"statistics' altitude", max_altitude, "5249.3"}};
    for (const auto& place : places)
        EXPECT_EQ(platform::utf16_to_utf8(place.text), place.exact) << place.place;
    EXPECT_NEAR(form().scale() * width, 800 * 0.3048, 1e-9) << "the scale bar's 800 feet";
}

// Nautical miles are not statute miles: the main form's distance, its scale bar, the
// statistics and the archive's runs name them so.
TEST_F(MainForm, NauticalMilesHaveANameOfTheirOwnInEveryPlace)
{
    // About 4.9 km, a fix every 50 s.
    for (int i = 0; i < 50; ++i)
        sandbox_.feed(walk(50.0 * i));
    document().unit_system = unit_system_nautical;
    form().update(Hint{Hint::track_changed});
    form().set_zoom(5000.0 / form().scale_bar().size().x);
    TrackStatistics figures;
    for (int i = 0; i < 3000; i += 10)
        figures.add_point(walk(i), i);
    FormStatistics statistics(&form(), document().main_skin, figures);
    std::u16string total_distance;
    for (const StatisticsRow& row : statistics.values().rows())
        if (row.name == u"Total_distance")
            total_distance = row.value;
    const std::u16string archive = (sandbox_.folders().app() / "nautical.kmz").u16string();
    std::string kml;
    if (document().export_kmz(document().track, archive) == ExportResult::exported)
        kml = kmz_test::entry_text(archive, u"Doc.kml");
    const std::u16string nmi = u" " + document().translate(u"Nautical_mile");
    ASSERT_EQ(nmi, u" nmi");
    const struct {
        const char* place;
        std::u16string text;
    } places[] = {{"distance", form().distance().text()},
                  {"scale bar", form().scale_bar().text()},
                  {"statistics", total_distance},
                  {"archive", platform::utf8_to_utf16(kml)}};
    const std::regex statute_mile(" mi\\b");
    for (const auto& place : places) {
        const std::string text = platform::utf16_to_utf8(place.text);
        EXPECT_NE(place.text.find(nmi), std::u16string::npos) << place.place << ": " << text;
        EXPECT_FALSE(std::regex_search(text, statute_mile)) << place.place << ": " << text;
    }
}

// A note that would carry the marks file past its bound is refused once it is confirmed: a box
// says so, and the track takes no pushpin. A track whose file is that full still asks for one.
TEST_F(MainForm, ANoteTooLongForTheMarksFileGivesABoxAndNoPushpin)
{
    walk_for(3);
    StoredTrack& track = *document().track;
    track.marks.push_back(Mark(u"", 1, mark_kind_break, 1.0, true));
    // Room for a pushpin without a note, not for one with the proposed note.
    const std::int64_t room =
        mark_file_bytes(Mark(u"", track.point_count(), mark_kind_pushpin, 0.0, true)) + 2;
    track.marks.back().name.assign(
        static_cast<std::size_t>(TrackMarks::max_file_bytes - room - track.file_bytes()), u'x');
    ASSERT_TRUE(document().takes_mark(mark_kind_pushpin));
    const std::size_t marks_before = track.marks.size();
    std::vector<std::string> opened;
    std::u16string text;
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormNote>() != nullptr; },
               [&] {
                   opened.push_back("note");
                   app_test::press_soft_key(sandbox_.display(), true);
               });
    pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
               [&] {
                   FormMessage& box = *app_test::current<FormMessage>();
                   opened.push_back("box");
                   text = app_test::dialog_text(box);
                   app_test::tap(sandbox_.display(), box, *box.find_control(u"btnOk"));
               });
    form().on_menu_item_click_broadcast(u"Pushpin");
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(opened, (std::vector<std::string>{"note", "box"}));
    EXPECT_EQ(text, document().translate(u"Note_too_long"));
    EXPECT_NE(text, u"Note_too_long");
    EXPECT_EQ(track.marks.size(), marks_before);
    EXPECT_EQ(document().recorder.pushpin_state, RecorderState::pushpin_none);
}

TEST_F(MainForm, TheReceiverPictureFollowsTheDocumentsDriver)
{
    form().update(Hint{Hint::no_position});
    EXPECT_EQ(form().receiver_state().state(), 0) << "no driver";
    auto driver = std::make_unique<app_test::FakeDriver>();
    driver->state = GpsState::POSITION;
    document().driver = std::move(driver);
    document().announce_gps_state(document().driver.get());
    EXPECT_EQ(form().receiver_state().state(), static_cast<std::int32_t>(GpsState::POSITION));
}

} // namespace

namespace {

// What the screen shows of the preview control, and the control's size there.
platform::Surface preview_on_screen(MainFormSandbox& sandbox)
{
    const ControlTrack& preview = sandbox.form().preview();
    const vestro::Point origin = sandbox.form().get_window_position() + preview.position();
    return part_of(sandbox.display().shown(), origin.x, origin.y, preview.size().x,
                   preview.size().y);
}

// The preview after a walk east of 20 s, at one metre a pixel asked for.
void walk_and_show(MainFormSandbox& sandbox)
{
    for (int i = 0; i < 20; ++i)
        sandbox.feed(walk(i));
    sandbox.form().set_zoom(1.0);
    sandbox.form().update_track_preview();
    sandbox.pump();
}

// A turn from portrait to landscape gives the preview another shape (240x90 to 140x188): it is
// drawn over the whole of its new size, as on a form built for landscape, with the pointer at
// the newest fix in its centre.
TEST(MainFormTurned, ThePreviewFillsItsNewSizeWithThePointerAtItsCentre)
{
    platform::Surface turned;
    {
        MainFormSandbox sandbox("pocketpc:240x320");
        sandbox.open_form();
        ASSERT_EQ(sandbox.form().preview().size(), (vestro::Size{240, 90}));
        sandbox.turn_screen("pocketpc:320x240");
        ASSERT_EQ(sandbox.form().preview().size(), (vestro::Size{140, 188}));
        walk_and_show(sandbox);
        turned = preview_on_screen(sandbox);
    }
    MainFormSandbox sandbox("pocketpc:320x240");
    sandbox.open_form();
    walk_and_show(sandbox);
    const platform::Surface built = preview_on_screen(sandbox);
    ASSERT_EQ(built.width(), 140);
    // The walk came from the west along the centre row, below the first shape's 90 rows, and
    // ends in the pointer.
    const std::uint32_t ground = built.pixel(4, 4) | 0xFF000000u;
    EXPECT_NE(turned.pixel(70 - 16, 94) | 0xFF000000u, ground) << "the track";
    EXPECT_NE(turned.pixel(70, 94) | 0xFF000000u, turned.pixel(70 - 16, 94) | 0xFF000000u)
        << "the pointer over the track";
    EXPECT_EQ(count_differing_pixels(turned, built), 0);
}

} // namespace
