// The track list on real files: archives in the documents folder's track folder and in the one
// of a storage card (a scratch folder standing in for a removable mount), today's track from
// the Document; the order and kinds of the rows, the row menu and the keys, renames that never
// replace another file, and deletes that ask first.

#include <gtest/gtest.h>

#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/document/document.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_progress.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/track/gpx_export.h"
#include "app/track/mark.h"
#include "app/track/stored_track.h"
#include "app/track/track_export.h"
#include "app/track/track_folders.h"
#include "app/track/track_import.h"
#include "app/units/unit_system.h"
#include "base/os/application.h"
#include "base/os/file_info.h"
#include "base/os/path.h"
#include "base/zip/zip_writer.h"
#include "gps/track/track_point_record.h"
#include "platform/files/file_system.h"
#include "platform/text/utf8.h"
#include "platform/window/input_panel.h"
#include "platform/window/message_box.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/dialog_text.h"
#include "tests/app/support/document_sandbox.h"
#include "tests/app/support/fake_driver.h"
#include "tests/app/support/marks_sandbox.h"
#include "tests/app/support/modal_pilot.h"
#include "tests/app/support/progress_watch.h"
#include "tests/support/peak_memory.h"
#include "tests/support/peer_command.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/support/popup_menu_answerer.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

std::string narrow(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

// A box's text without the breaks it may take after a path's separators.
std::string without_breaks(const std::u16string& text)
{
    std::u16string kept;
    for (const char16_t unit : text)
        if (unit != u'\u200B')
            kept += unit;
    return narrow(kept);
}

platform::Rect to_rect(const vestro::FormImpl::Area& area)
{
    return platform::Rect{area.origin.x, area.origin.y, area.origin.x + area.size.x,
                          area.origin.y + area.size.y};
}

// An input panel for the length of a scope, as a device has one.
class SimulatedInputPanel {
public:
    SimulatedInputPanel() { platform::simulate_input_panel(true); }
    ~SimulatedInputPanel() { platform::simulate_input_panel(false); }
    SimulatedInputPanel(const SimulatedInputPanel&) = delete;
    SimulatedInputPanel& operator=(const SimulatedInputPanel&) = delete;
};

// A month of recording in cycles of ten fixes, 10 m apart: eight after a gap of 61 s, each of
// which gets a Disconnect mark, then two a second apart, the second slowed down to a stop,
// which gets a Break mark. Nine marks every ten fixes, and the track runs on past midnight.
struct MonthOfFixes {
    static constexpr int cycle = 10;

    gps::Point fix(int i) const
    {
        gps::Point point;
        point.latitude = 46.5 + (i % 20000) * 0.00009;
        point.longitude = 7.25 + (i / 20000) * 0.01;
        point.altitude = 800.0;
        const int in_cycle = i % cycle;
        const int offset = in_cycle < 8 ? (in_cycle + 1) * 61 : 8 * 61 + in_cycle - 7;
        const std::uint64_t seconds = static_cast<std::uint64_t>(i / cycle) * (8 * 61 + 2) +
                                      static_cast<std::uint64_t>(offset);
        point.time.set_ticks(start.ticks() + seconds * DateTime::ticks_per_second);
        point.speed = in_cycle == 9 ? 0.3 : 5.0;
        point.satellites = 8;
        point.hdop = 1.0;
        return point;
    }

    DateTime start = marks_test::utc(2009, 1, 5, 0, 0, 0);
};

class TrackList : public ::testing::Test {
protected:
    TrackList()
    {
        platform::set_storage_cards_for_tests(std::vector<std::u16string>{card_.wide()});
        fs::create_directories(card_tracks());
        fs::create_directories(sandbox_.track_folder());
        document_.dialogs_skin.load_skin(shipped_skin("settings/dialogs.skin"),
                                         vestro::FormImpl::get_screen_size(),
                                         vestro::FormImpl::get_work_area(false).size);
        document_.dialogs_skin.load_language(
            platform::utf8_to_utf16((stage_folder() / "English.lng").string()));
    }
    ~TrackList() override { platform::set_storage_cards_for_tests(std::nullopt); }

    void SetUp() override
    {
        if (vestro::FormImpl::is_smartphone())
            GTEST_SKIP() << "the dialogs are answered by taps on Pocket PC";
    }

    fs::path docs_tracks() const { return sandbox_.track_folder(); }
    fs::path card_tracks() const { return card_.path() / "Documents" / "Marvento"; }

    // A file made after every file made before it: its creation time is later than
    // `earlier`'s (file times are coarse, so it is made again until they differ).
    void make_after(const fs::path& path, const fs::path& earlier, std::size_t bytes = 100)
    {
        const std::string content(bytes, 'k');
        const std::uint64_t before =
            earlier.empty() ? 0 : FileInfo(earlier.u16string()).creation_time().ticks();
        for (int attempt = 0; attempt < 1000000; ++attempt) {
            fs::remove(path);
            ScratchFolder::write_file(path, content);
            if (FileInfo(path.u16string()).creation_time().ticks() > before)
                return;
        }
        FAIL() << path << " never got a later creation time";
    }
    // The archives in the order given, each made after the one before.
    void make_in_order(const std::vector<fs::path>& paths)
    {
        fs::path previous;
        for (const fs::path& path : paths) {
            make_after(path, previous);
            previous = path;
        }
    }

    // Today's track with points, dated 2009-01-08 local time, its first fix at 9:00 or `hours`
    // later.
    void record_today(int points, int hours = 0)
    {
        fs::create_directories(sandbox_.today());
        document_.track = std::make_unique<StoredTrack>(today_track_path);
        ASSERT_TRUE(document_.track->reset());
        document_.track->date = marks_test::utc(2009, 1, 8, 9 + hours, 0, 0);
        for (const gps::Point& point : marks_test::walk(document_.track->date, points))
            ASSERT_TRUE(document_.track->track.append(point, false));
    }

    // The export of a walk of 30 points with its stop at point 12 deselected.
    void export_walk(const fs::path& archive)
    {
        ScratchFolder source;
        const std::u16string base = (source.path() / "track").u16string();
        {
            StoredTrack recorded(base);
            recorded.date = marks_test::utc(2009, 1, 5, 9, 0, 0);
            for (const gps::Point& point : marks_test::walk(recorded.date, 30))
                ASSERT_TRUE(recorded.track.append(point, false));
            recorded.marks = MarkList{Mark(u"", 0, mark_kind_track_begin, 250.0, true),
                                      Mark(u"", 12, mark_kind_break, 60.0, false)};
        }
        auto track = std::make_unique<StoredTrack>(base);
        ASSERT_EQ(document_.export_kmz(track, archive.u16string()), ExportResult::exported);
    }

    std::unique_ptr<FormList> open_list()
    {
        auto list = std::make_unique<FormList>(nullptr, screen_.skin());
        screen_.show(*list);
        return list;
    }

    // Each row as "<kind> <file name>".
    static std::vector<std::string> rows(const ListTracks& tracks)
    {
        std::vector<std::string> shown;
        for (const TrackEntry& entry : tracks.entries())
            shown.push_back(std::to_string(entry.kind) + " " +
                            narrow(os::get_file_name(entry.path)));
        return shown;
    }

    // Renames the current row through its editor, as the user types and confirms.
    static void rename_to(ListTracks& tracks, const std::u16string& name)
    {
        tracks.start_rename();
        ASSERT_TRUE(tracks.rename_editor().is_visible());
        tracks.rename_editor().set_text(name);
        tracks.end_inplace_edit(true);
    }

    static int row_of(const ListTracks& tracks, const std::string& file_name)
    {
        for (std::size_t i = 0; i < tracks.entries().size(); ++i)
            if (narrow(os::get_file_name(tracks.entries()[i].path)) == file_name)
                return static_cast<int>(i);
        ADD_FAILURE() << file_name << " not listed";
        return -1;
    }

    app_test::DocumentSandbox sandbox_;
    ScratchFolder card_;
    os::Application application_{0};
    DialogScreen screen_{"pocketpc:240x320", "default/default.skin"};
    Document document_;
};

TEST_F(TrackList, TodayFirstThenArchivesNewestFirstWithTheirKinds)
{
    record_today(5);
    // Made in an order that is not the order of their names.
    make_in_order({docs_tracks() / "2009-01-07.kmz", docs_tracks() / "trip.kmz",
                   card_tracks() / "2009-01-06.kmz", docs_tracks() / "2009-01-05.kmz"});
    // An earlier export of today's track in the best folder is today's row, not one of its own.
    const std::u16string today_archive = kmz_file_name(*document_.track);
    std::string first_record(TrackPointRecord::kSize, '\0');
    ASSERT_EQ(document_.track->track.read_records(
                  0, 0, 1, reinterpret_cast<std::uint8_t*>(first_record.data())),
              1);
    ZipWriter earlier(today_archive);
    ASSERT_TRUE(earlier.add_bytes(u"track.0", first_record));
    ASSERT_TRUE(earlier.close());
    ASSERT_EQ(kmz_file_name(*document_.track), today_archive);
    ScratchFolder::write_file(docs_tracks() / "notes.txt", "not an archive");

    const auto list = open_list();
    const ListTracks& tracks = list->tracks();
    EXPECT_EQ(rows(tracks),
              (std::vector<std::string>{"0 2009-01-08.kmz", "1 2009-01-05.kmz", "2 2009-01-06.kmz",
                                        "1 trip.kmz", "1 2009-01-07.kmz"}));
    EXPECT_EQ(tracks.entries()[0].path, today_archive);
    EXPECT_EQ(tracks.entries()[0].size_text,
              format_byte_size(static_cast<std::uint64_t>(document_.track->size())));
    EXPECT_EQ(tracks.entries()[1].size_text, u"100B");
    EXPECT_EQ(tracks.selected_row(), 0);
    EXPECT_EQ(tracks.get_row_count(), 5);
    EXPECT_EQ(tracks.get_column_count(), 4);
    EXPECT_EQ(tracks.get_column_width(1), -1);
    EXPECT_GT(tracks.get_column_width(0), 0);
    EXPECT_GT(tracks.get_column_width(3), 0);
}

// Today's row opens today's track and names the archive it keeps, whatever became of the track,
// the archives and their names while the list was open; a rename takes no name another row shows.
TEST_F(TrackList, TodaysRowIsTodaysTrackWhateverHappensWhileTheListIsOpen)
{
    using Meanwhile = std::function<void(FormList&, ListTracks&)>;
    const auto select_row = [](ListTracks& tracks, const std::string& name) {
        tracks.select(row_of(tracks, name));
    };
    struct Case {
        const char* name;
        std::vector<std::string> archives; // other tracks', made before the list opens
        Meanwhile meanwhile;
        std::vector<std::u16string> answers;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"the restart archives today's track and a new one begins",
         {},
         [&](FormList&, ListTracks&) {
             ASSERT_EQ(document_.export_kmz(document_.track, u""), ExportResult::exported);
             record_today(4, 1);
         },
         {},
         {}},
        {"an archive renamed to today's row's name",
         {"trip.kmz"},
         [&](FormList&, ListTracks& tracks) {
             select_row(tracks, "trip.kmz");
             rename_to(tracks, u"2009-01-08");
             tracks.end_inplace_edit(false);
         },
         {u"btnOk"},
         {"Sorry, another track of the list has this name:\n\"2009-01-08\""}},
        {"two refused renames, a rename and a delete",
         {"2009-01-08.kmz", "2009-01-08_1.kmz"},
         [&](FormList&, ListTracks& tracks) {
             select_row(tracks, "2009-01-08_1.kmz");
             rename_to(tracks, u"hut:top");
             tracks.rename_editor().set_text(u"2009-01-08");
             tracks.end_inplace_edit(true);
             tracks.rename_editor().set_text(u"hut");
             tracks.end_inplace_edit(true);
             select_row(tracks, "2009-01-08.kmz");
             tracks.delete_selected();
         },
         {u"btnOk", u"btnOk", u"btnYes"},
         {"A name must not contain * + / : < > ? or \\",
          "Sorry, this file exists already:\n\"2009-01-08.kmz\"",
          "Delete the track\n\"2009-01-08.kmz\"?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs_tracks());
        fs::create_directories(docs_tracks());
        std::vector<fs::path> archives;
        for (const std::string& name : c.archives)
            archives.push_back(docs_tracks() / name);
        make_in_order(archives);
        record_today(5);
        const auto list = open_list();
        ListTracks& tracks = list->tracks();
        {
            NestedDialogs dialogs(*list, screen_, c.answers);
            c.meanwhile(*list, tracks);
            std::vector<std::string> boxes;
            for (const std::u16string& text : dialogs.texts)
                boxes.push_back(narrow(text));
            EXPECT_EQ(boxes, c.boxes);
            EXPECT_EQ(dialogs.unanswered, 0);
        }
        EXPECT_FALSE(tracks.rename_editor().is_visible());
        tracks.redraw();
        vestro::FormImpl::pump_messages();
        ASSERT_EQ(tracks.entries()[0].kind, TrackEntry::kind_today);
        EXPECT_EQ(tracks.entries()[0].path, archive_name(*document_.track));
        for (std::size_t row = 1; row < tracks.entries().size(); ++row)
            EXPECT_NE(os::get_file_title(tracks.entries()[row].path),
                      os::get_file_title(tracks.entries()[0].path));

        tracks.select(0);
        const StoredTrack* shown = nullptr;
        int boxes_after = 0;
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<FormView>() != nullptr; },
                   [&] {
                       shown = app_test::current<FormView>()->track();
                       app_test::current<FormView>()->on_menu_item_click_broadcast(u"Close");
                   });
        pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
                   [&] {
                       ++boxes_after;
                       app_test::current<FormMessage>()->close();
                   });
        list->on_menu_item_click_broadcast(u"Select");
        EXPECT_EQ(shown, document_.track.get());
        EXPECT_EQ(boxes_after, 0);
    }
}

TEST_F(TrackList, TodaysTrackWithoutPointsIsNotListed)
{
    record_today(0);
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    EXPECT_EQ(rows(list->tracks()), (std::vector<std::string>{"1 2009-01-05.kmz"}));
}

TEST_F(TrackList, TheRowMenuOffersRenameAndDeleteForArchivesOnlyAndSaveAsGpxForEvery)
{
    record_today(3);
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    PopupMenuAnswerer menu;

    tracks.show_menu({0, 0});
    EXPECT_EQ(menu.shown, "Open Save as GPX ");
    tracks.select(1);
    screen_.key(0x0D); // Enter
    EXPECT_EQ(menu.count, 2);
    EXPECT_EQ(menu.shown, "Open Rename Delete Save as GPX ");
    // Without a point the menu stands a row height into the name cell, half a row down.
    const vestro::Point name_cell = tracks.get_cell_position(1, 1);
    const int row_height = tracks.get_cell_size(1, 1).y;
    const vestro::Point window = list->get_window_position();
    EXPECT_EQ(menu.point.x, window.x + name_cell.x + row_height);
    EXPECT_EQ(menu.point.y, window.y + name_cell.y + row_height / 2);

    // A point on the row's edges opens it; one beyond them does not.
    const vestro::Point top_left = tracks.get_cell_position(0, 1);
    tracks.show_menu({top_left.x + tracks.size().x, top_left.y + row_height});
    EXPECT_EQ(menu.count, 3);
    tracks.show_menu({top_left.x + 5, top_left.y + row_height + 1});
    tracks.show_menu({top_left.x + 5, top_left.y - 1});
    EXPECT_EQ(menu.count, 3);

    // A tap on the row selects it and opens its menu.
    tracks.select(0);
    const vestro::Point tap = window + top_left + vestro::Point{20, row_height / 2};
    screen_.display().tap(platform::Point{tap.x, tap.y});
    vestro::FormImpl::pump_messages();
    EXPECT_EQ(tracks.selected_row(), 1);
    EXPECT_EQ(menu.count, 4);
}

// A tap on a row opens its menu; one tap on the Open soft key then closes the menu and opens
// the row, as the user sees it in the list's own loop: here an archive that holds no track, so
// opening it says so in a box.
TEST_F(TrackList, ARowTapAndThenOneTapOnOpenOpensTheRow)
{
    const fs::path tapped = docs_tracks() / "2009-01-05.kmz";
    make_in_order({tapped, docs_tracks() / "2009-01-06.kmz"});
    const auto list = open_list();
    const ListTracks& tracks = list->tracks();
    const vestro::Point row = list->get_window_position() + tracks.get_cell_position(0, 1) +
                              vestro::Point{20, tracks.get_cell_size(0, 1).y / 2};
    // Open is the right soft button of the bar in the bottom band, 26 high.
    const platform::Point open{180, 320 - 13};
    std::vector<std::u16string> boxes;
    const auto menu_open = [] { return platform::find_window(u"MarventoShellMenu") != 0; };
    app_test::ModalPilot pilot;
    pilot.when([&] { return app_test::current<FormList>() && !menu_open(); },
               [&] {
                   screen_.display().tap(platform::Point{row.x, row.y});
               });
    pilot.when(menu_open, [&] { screen_.display().tap(open); });
    pilot.when([&] { return app_test::current<FormMessage>() != nullptr; },
               [&] {
                   FormMessage* box = app_test::current<FormMessage>();
                   boxes.push_back(app_test::dialog_text(*box));
                   box->close();
               });
    pilot.when([&] { return app_test::current<FormList>() != nullptr; }, [&] { list->close(); });
    list->do_modal();

    EXPECT_TRUE(pilot.finished()) << pilot.steps_done();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(without_breaks(boxes[0]), "This file holds no recorded track:\n" + tapped.string());
    EXPECT_FALSE(menu_open());
}

TEST_F(TrackList, LeftAndRightMoveByTenRowsWithinTheList)
{
    std::vector<fs::path> archives;
    for (int day = 1; day <= 8; ++day)
        archives.push_back(docs_tracks() / ("2009-02-0" + std::to_string(day) + ".kmz"));
    make_in_order(archives);
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    ASSERT_EQ(tracks.get_row_count(), 8);
    struct Case {
        int from;
        vestro::KeyCode key;
        int to;
    } cases[] = {{3, vestro::KeyCode::right, 7},
                 {3, vestro::KeyCode::left, 0},
                 {0, vestro::KeyCode::left, 0},
                 {7, vestro::KeyCode::right, 7}};
    for (const Case& c : cases) {
        tracks.select(c.from);
        EXPECT_TRUE(tracks.on_key_down(c.key));
        EXPECT_EQ(tracks.selected_row(), c.to) << c.from << " " << static_cast<int>(c.key);
    }
}

TEST_F(TrackList, AnEmptyListIgnoresItsKeysAndCommands)
{
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    PopupMenuAnswerer menu;
    EXPECT_EQ(tracks.get_row_count(), 0);
    EXPECT_FALSE(tracks.on_key_down(vestro::KeyCode::left));
    tracks.on_key_down(vestro::KeyCode::enter);
    tracks.start_rename();
    tracks.delete_selected();
    list->on_menu_item_click_broadcast(u"Select");
    EXPECT_EQ(menu.count, 0);
    EXPECT_FALSE(tracks.rename_editor().is_visible());
}

TEST_F(TrackList, TheMenusRenameEditsTheNameInPlace)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    PopupMenuAnswerer menu;
    menu.choose = u"Rename";
    tracks.show_menu({0, 0});
    const vestro::ControlEdit& editor = tracks.rename_editor();
    ASSERT_TRUE(editor.is_visible());
    EXPECT_EQ(editor.get_text(), u"2009-01-05");
    EXPECT_EQ(editor.anchor(), 0);
    EXPECT_EQ(editor.caret(), 10);
    // Escape cancels: nothing moves.
    EXPECT_TRUE(tracks.on_key_down(vestro::KeyCode::escape));
    EXPECT_FALSE(editor.is_visible());
    EXPECT_TRUE(fs::exists(docs_tracks() / "2009-01-05.kmz"));
}

// This build has no input panel: while the rename edit has the focus the list keeps the whole
// work area, with nothing of the main form showing beneath.
TEST_F(TrackList, TheListKeepsItsSizeWhileTheRenameEditHasTheFocus)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    const platform::Rect whole = platform::get_window_rect(list->window());
    ASSERT_EQ(whole, to_rect(vestro::FormImpl::get_work_area(false)));
    list->tracks().start_rename();
    ASSERT_TRUE(list->tracks().rename_editor().is_focused());
    EXPECT_FALSE(platform::get_sip_info().flags & platform::SIPF_ON);
    EXPECT_EQ(platform::get_window_rect(list->window()), whole);
}

// A panel the test stands in, as a device has: while the edit has the focus the list ends at the
// panel's top, and it takes the whole work area again when the edit ends.
TEST_F(TrackList, AnInputPanelShortensTheListWhileTheRenameEditHasTheFocus)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    const platform::Rect whole = platform::get_window_rect(list->window());
    SimulatedInputPanel panel;
    list->tracks().start_rename();
    ASSERT_TRUE(platform::get_sip_info().flags & platform::SIPF_ON);
    platform::Rect above = whole;
    above.bottom = platform::get_sip_info().input_panel.top;
    EXPECT_EQ(platform::get_window_rect(list->window()), above);
    list->tracks().end_inplace_edit(false);
    EXPECT_EQ(platform::get_window_rect(list->window()), whole);
}

TEST_F(TrackList, RenamesKeepTheFolderAndExtensionAndRefuseBadNames)
{
    const std::u16string warning = u"Warning";
    struct Case {
        std::u16string name;
        std::string listed;  // the row's file name afterwards
        std::u16string text; // the message shown, empty for none
    };
    const std::u16string long_name(240, u'n');
    const std::vector<Case> cases = {
        {u"trip", "trip.kmz", u""},
        {u"a.b", "a.kmz", u""},
        {u"2009-01-05", "2009-01-05.kmz", u""}, // its own name: nothing moves
        {u"", "2009-01-05.kmz", u"The name must not be empty."},
        {long_name, "2009-01-05.kmz", u"The name is too long."},
        {u"x:y", "2009-01-05.kmz", u"A name must not contain * + / : < > ? or \\"},
        {u"a*b", "2009-01-05.kmz", u"A name must not contain * + / : < > ? or \\"},
        {u"../up", "2009-01-05.kmz", u"A name must not contain * + / : < > ? or \\"},
        {u"other", "2009-01-05.kmz", u"Sorry, this file exists already:\n\"other.kmz\""},
        // Another spelling of another file is still another file.
        {u"Other", "2009-01-05.kmz", u"Sorry, this file exists already:\n\"Other.kmz\""},
    };
    for (const Case& c : cases) {
        fs::remove_all(docs_tracks());
        fs::create_directories(docs_tracks());
        make_in_order({docs_tracks() / "other.kmz", docs_tracks() / "2009-01-05.kmz"});
        ScratchFolder::write_file(docs_tracks() / "Other.kmz", "case");
        const auto list = open_list();
        ListTracks& tracks = list->tracks();
        const int row = row_of(tracks, "2009-01-05.kmz");
        tracks.select(row);
        NestedDialogs dialogs(*list, screen_, {u"btnOk"});
        rename_to(tracks, c.name);

        const std::string trace = narrow(c.name);
        EXPECT_EQ(narrow(os::get_file_name(tracks.entries()[row].path)), c.listed) << trace;
        EXPECT_TRUE(fs::exists(docs_tracks() / c.listed)) << trace;
        EXPECT_EQ(ScratchFolder::read_file(docs_tracks() / "other.kmz"), std::string(100, 'k'));
        EXPECT_EQ(ScratchFolder::read_file(docs_tracks() / "Other.kmz"), "case");
        if (c.listed != "2009-01-05.kmz") {
            EXPECT_FALSE(fs::exists(docs_tracks() / "2009-01-05.kmz")) << trace;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(docs_tracks()), fs::directory_iterator()), 3)
            << trace;
        EXPECT_EQ(dialogs.unanswered, 0);
        const vestro::ControlEdit& editor = tracks.rename_editor();
        if (c.text.empty()) {
            EXPECT_TRUE(dialogs.texts.empty()) << trace;
            EXPECT_FALSE(editor.is_visible()) << trace;
        } else {
            ASSERT_EQ(dialogs.texts.size(), 1u) << trace;
            EXPECT_EQ(dialogs.texts[0], c.text) << trace;
            EXPECT_EQ(dialogs.captions[0], warning) << trace;
            // After the box the name is there to be mended, the caret after it.
            EXPECT_TRUE(editor.is_visible()) << trace;
            EXPECT_TRUE(editor.is_focused()) << trace;
            EXPECT_EQ(editor.get_text(), c.name) << trace;
            EXPECT_EQ(editor.anchor(), static_cast<int>(c.name.size())) << trace;
            EXPECT_EQ(editor.caret(), static_cast<int>(c.name.size())) << trace;
        }
    }
}

TEST_F(TrackList, ARefusedNameMendedInTheEditorRenames)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    rename_to(tracks, u"hut:top");
    ASSERT_TRUE(tracks.rename_editor().is_visible());
    tracks.rename_editor().set_text(u"hut top");
    tracks.end_inplace_edit(true);
    EXPECT_FALSE(tracks.rename_editor().is_visible());
    EXPECT_TRUE(fs::exists(docs_tracks() / "hut top.kmz"));
    EXPECT_EQ(dialogs.texts.size(), 1u);
}

TEST_F(TrackList, ARenameOntoAnotherLinkOfTheSameFileLosesNothing)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz"});
    fs::create_hard_link(docs_tracks() / "2009-01-05.kmz", docs_tracks() / "alias.kmz");
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    tracks.select(row_of(tracks, "2009-01-05.kmz"));
    NestedDialogs dialogs(*list, screen_, {});
    rename_to(tracks, u"alias");
    EXPECT_TRUE(fs::exists(docs_tracks() / "2009-01-05.kmz"));
    EXPECT_TRUE(fs::exists(docs_tracks() / "alias.kmz"));
    EXPECT_EQ(std::distance(fs::directory_iterator(docs_tracks()), fs::directory_iterator()), 2);
    EXPECT_EQ(rows(tracks)[static_cast<std::size_t>(tracks.selected_row())], "1 2009-01-05.kmz");
    EXPECT_EQ(dialogs.unanswered, 0);
}

// Names that differ only in case are two files on this file system, each with its row that
// renames and deletes that file alone; two names of one file are one row.
TEST_F(TrackList, EachFileHasItsRowWhateverTheCaseOfItsName)
{
    make_in_order({docs_tracks() / "trip.kmz", docs_tracks() / "Trip.kmz"});
    {
        const auto list = open_list();
        ListTracks& tracks = list->tracks();
        ASSERT_EQ(rows(tracks), (std::vector<std::string>{"1 Trip.kmz", "1 trip.kmz"}));
        tracks.select(1);
        rename_to(tracks, u"lower");
        EXPECT_TRUE(fs::exists(docs_tracks() / "lower.kmz"));
        tracks.select(0);
        NestedDialogs dialogs(*list, screen_, {u"btnYes"});
        tracks.delete_selected();
        EXPECT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(rows(tracks), (std::vector<std::string>{"1 lower.kmz"}));
    }
    EXPECT_FALSE(fs::exists(docs_tracks() / "Trip.kmz"));
    EXPECT_EQ(ScratchFolder::read_file(docs_tracks() / "lower.kmz"), std::string(100, 'k'));

    fs::create_hard_link(docs_tracks() / "lower.kmz", docs_tracks() / "Lower.kmz");
    const auto list = open_list();
    EXPECT_EQ(list->tracks().get_row_count(), 1);
}

// Two paths are one row when they are links of one file; where the file system numbers no
// files (inode 0) and for an archive not yet written the path as expanded tells them apart.
TEST(TrackListRows, LinksOfOneFileShareARowAndUnnumberedFilesAreKeyedByTheirPath)
{
    const std::u16string archive = u"%app_path%/2009-01-05.kmz";
    const struct {
        std::uint64_t device_a, inode_a;
        std::u16string path_a;
        std::uint64_t device_b, inode_b;
        std::u16string path_b;
        bool one_row;
    } cases[] = {
        {8, 42, u"/cards/a.kmz", 8, 42, u"/cards/A.kmz", true},
        {8, 42, u"/cards/a.kmz", 9, 42, u"/cards/b.kmz", false},
        {8, 0, u"/net/a.kmz", 8, 0, u"/net/b.kmz", false},
        {8, 0, u"/net/a.kmz", 8, 0, u"/net/a.kmz", true},
        {0, 0, archive, 0, 0, os::expand_path(archive), true},
        {0, 0, u"/x/a.kmz", 0, 0, u"/x/A.kmz", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListTracks::file_key(c.device_a, c.inode_a, c.path_a) ==
                      ListTracks::file_key(c.device_b, c.inode_b, c.path_b),
                  c.one_row)
            << narrow(c.path_a) << " " << narrow(c.path_b);
    }
}

TEST_F(TrackList, ARenameOnTheCardStaysOnTheCard)
{
    make_in_order({card_tracks() / "2009-01-06.kmz"});
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    rename_to(tracks, u"card trip");
    EXPECT_TRUE(fs::exists(card_tracks() / "card trip.kmz"));
    EXPECT_EQ(rows(tracks), (std::vector<std::string>{"2 card trip.kmz"}));
}

TEST_F(TrackList, DeleteAsksAndOnlyYesDeletes)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz", card_tracks() / "2009-01-06.kmz"});
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    ASSERT_EQ(rows(tracks), (std::vector<std::string>{"2 2009-01-06.kmz", "1 2009-01-05.kmz"}));
    tracks.select(1);
    {
        NestedDialogs dialogs(*list, screen_, {u"btnNo"});
        tracks.delete_selected();
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0], u"Delete the track\n\"2009-01-05.kmz\"?");
        EXPECT_EQ(dialogs.captions[0], u"Warning");
    }
    EXPECT_TRUE(fs::exists(docs_tracks() / "2009-01-05.kmz"));
    EXPECT_EQ(tracks.get_row_count(), 2);
    {
        NestedDialogs dialogs(*list, screen_, {u"btnYes"});
        PopupMenuAnswerer menu;
        menu.choose = u"Delete";
        tracks.show_menu({0, 0});
        EXPECT_EQ(dialogs.texts.size(), 1u);
    }
    EXPECT_FALSE(fs::exists(docs_tracks() / "2009-01-05.kmz"));
    EXPECT_TRUE(fs::exists(card_tracks() / "2009-01-06.kmz"));
    EXPECT_EQ(rows(tracks), (std::vector<std::string>{"2 2009-01-06.kmz"}));
    EXPECT_EQ(tracks.selected_row(), 0);
}

// The question before a delete has No ready: the action key keeps the track.
TEST_F(TrackList, TheActionKeyInTheDeleteQuestionKeepsTheTrack)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    make_in_order({archive});
    const auto list = open_list();
    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormMessage>(); }, [&] { screen_.key(0x0D); });
    // A box that the key left open is closed, so that the test ends.
    pilot.when([] { return app_test::current<FormMessage>(); },
               [] { app_test::current<FormMessage>()->close(); });
    list->tracks().delete_selected();
    EXPECT_EQ(pilot.steps_done(), 1u) << "the action key answered the question";
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_EQ(list->tracks().get_row_count(), 1);
}

TEST_F(TrackList, CloseEndsTheList)
{
    const auto list = open_list();
    bool closed = false;
    LoopSteps steps(*list, [&] {
        list->on_menu_item_click_broadcast(u"Other");
        EXPECT_TRUE(platform::is_window_visible(list->window()));
        list->on_menu_item_click_broadcast(u"Close");
        closed = !platform::is_window_visible(list->window());
    });
    list->do_modal();
    EXPECT_TRUE(closed);
}

// The box is the program's own, like every other warning, and its path, too long for a line,
// breaks between folders.
TEST_F(TrackList, SelectingAnArchiveThatHoldsNoTrackSaysSoAndLeavesItAlone)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    ScratchFolder::write_file(archive, "not a zip archive");
    const auto list = open_list();
    int platform_boxes = 0;
    const platform::MessageBoxAnswer previous =
        platform::set_message_box_hook([&](const platform::MessageBoxRequest& request) {
            ++platform_boxes;
            return platform::default_message_box_button(request.flags);
        });
    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    list->on_menu_item_click_broadcast(u"Select");
    platform::set_message_box_hook(previous);

    EXPECT_EQ(platform_boxes, 0);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    const std::string path = archive.string();
    EXPECT_EQ(without_breaks(dialogs.texts[0]), "This file holds no recorded track:\n" + path);
    EXPECT_EQ(narrow(dialogs.captions[0]), "Warning");
    const std::vector<std::u16string>& lines = dialogs.lines[0];
    std::size_t first = 0;
    while (first < lines.size() && (lines[first].empty() || lines[first][0] != u'/'))
        ++first;
    ASSERT_GT(lines.size(), first + 1) << "the path takes more than one line";
    // The path breaks only after its separators, so that no part of it is cut however long.
    std::u16string joined;
    for (std::size_t i = first; i < lines.size(); ++i) {
        joined += lines[i];
        if (i + 1 < lines.size()) {
            std::u16string line = lines[i];
            if (!line.empty() && line.back() == u'\u200B')
                line.pop_back();
            ASSERT_FALSE(line.empty());
            EXPECT_NE(std::u16string(u"/\\-_.").find(line.back()), std::u16string::npos)
                << narrow(lines[i]);
        }
    }
    EXPECT_EQ(without_breaks(joined), path);
    EXPECT_EQ(ScratchFolder::read_file(archive), "not a zip archive");
    EXPECT_EQ(list->tracks().get_row_count(), 1);
}

TEST_F(TrackList, AnArchiveWhoseSelectionTheViewChangedIsWrittenBackForPeers)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    export_walk(archive);
    const std::string exported = ScratchFolder::read_file(archive);
    const auto list = open_list();
    ASSERT_EQ(rows(list->tracks()), (std::vector<std::string>{"1 2009-01-05.kmz"}));

    app_test::ModalPilot pilot;
    pilot.when([] { return app_test::current<FormView>() != nullptr; },
               [] {
                   FormView& view = *app_test::current<FormView>();
                   view.on_menu_item_click_broadcast(u"Select_all");
                   view.on_menu_item_click_broadcast(u"Close");
               });
    list->on_menu_item_click_broadcast(u"Select");
    ASSERT_TRUE(pilot.finished());

    EXPECT_NE(ScratchFolder::read_file(archive), exported);
    TrackImport again(archive.u16string());
    ASSERT_EQ(again.open(), TrackImport::Opened::track);
    ASSERT_EQ(again.track()->marks.size(), 2u);
    EXPECT_TRUE(again.track()->marks[1].checked);
    EXPECT_EQ(again.track()->point_count(), 30);
    EXPECT_EQ(again.finish(document_), TrackImport::Finished::unchanged);

    if (!peer::have("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr is not installed (tools/setup.sh installs gdal-bin)";
    const std::string json =
        peer::run("ogr2ogr -f GeoJSON /vsistdout/ '" + archive.string() + "' 2>/dev/null");
    EXPECT_NE(json.find("\"LineString\""), std::string::npos) << json;
}

// A month of continuous recording stays one track with a mark at every gap and stop, about
// 50,000 marks. Its archive opens from the track list with every mark, the view computes the
// statistics of every segment and shows them in the statistics form, and memory grows by a
// small cost per mark: the import by less than 48 MB, the open view by less than 64 MB.
TEST_F(TrackList, AMonthOfRecordingReopensWithEveryMark)
{
    const MonthOfFixes month;
    const int fixes = 55000;
    // The Document saves the whole marks file at every mark, so the first cycles are recorded
    // through it and the rest of the month repeats the marks it set in them, as it would.
    const int recorded = 30 * MonthOfFixes::cycle;
    app_test::FakeDriver driver;
    for (int i = 0; i < recorded; ++i)
        document_.on_gps_point(driver, month.fix(i), DateTime());
    ASSERT_NE(document_.track, nullptr);
    StoredTrack& track = *document_.track;
    ASSERT_EQ(track.point_count(), recorded);
    const MarkList cycle_marks(track.marks.end() - 9, track.marks.end());
    ASSERT_EQ(cycle_marks.front().index, recorded - MonthOfFixes::cycle);
    ASSERT_EQ(cycle_marks.back().index, recorded - 1);
    for (const Mark& mark : cycle_marks)
        ASSERT_TRUE(mark.kind == mark_kind_disconnect || mark.kind == mark_kind_break);
    for (int i = recorded; i < fixes; i += MonthOfFixes::cycle) {
        for (const Mark& mark : cycle_marks)
            track.marks.push_back(Mark(mark.name, mark.index + i - cycle_marks.front().index,
                                       mark.kind, mark.value, true));
        for (int j = i; j < i + MonthOfFixes::cycle; ++j)
            ASSERT_TRUE(track.track.append(month.fix(j), false));
    }
    const std::size_t marks = track.marks.size();
    EXPECT_GT(marks, 49000u);
    EXPECT_GT(month.fix(fixes - 1).time.diff_seconds(month.start), 30.0 * 86400.0);
    ASSERT_EQ(document_.export_kmz(document_.track, u""), ExportResult::exported);

    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    {
        TrackImport import(archive.u16string());
        TrackImport::Opened opened = TrackImport::Opened::not_unpacked;
        const std::optional<std::uint64_t> growth =
            test_support::peak_memory_growth([&] { opened = import.open(); });
        ASSERT_EQ(opened, TrackImport::Opened::track) << narrow(import.problem());
        EXPECT_EQ(import.track()->marks.size(), marks);
        if (growth) {
            EXPECT_LT(*growth, 48u << 20);
            RecordProperty("import_peak_growth_kb", std::to_string(*growth >> 10));
        }
    }

    const auto list = open_list();
    ASSERT_EQ(rows(list->tracks()), (std::vector<std::string>{"1 2009-01-05.kmz"}));
    app_test::ModalPilot pilot;
    std::size_t segments = 0;
    std::int32_t shown_points = 0;
    pilot.when([] { return app_test::current<FormView>() != nullptr; },
               [&] {
                   FormView& view = *app_test::current<FormView>();
                   EXPECT_EQ(view.track()->marks.size(), marks);
                   EXPECT_EQ(view.points_panel().items.size(), marks + 1);
                   segments = view.segment_statistics().size();
                   view.on_menu_item_click_broadcast(u"Statistics");
               });
    pilot.when([] { return app_test::current<FormStatistics>() != nullptr; },
               [&] {
                   FormStatistics& statistics = *app_test::current<FormStatistics>();
                   shown_points = statistics.statistics().points;
                   statistics.close();
               });
    pilot.when([] { return app_test::current<FormView>() != nullptr; },
               [] { app_test::current<FormView>()->on_menu_item_click_broadcast(u"Close"); });
    const std::optional<std::uint64_t> growth =
        test_support::peak_memory_growth([&] { list->on_menu_item_click_broadcast(u"Select"); });
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(segments, marks);
    // Every segment counts, and the segments share their boundary points.
    EXPECT_EQ(shown_points, fixes + static_cast<std::int32_t>(marks) - 1);
    if (growth) {
        EXPECT_LT(*growth, 64u << 20);
        RecordProperty("view_peak_growth_kb", std::to_string(*growth >> 10));
    }
}

// An archive that cannot be written again (here its temporary name is taken by a folder, which
// stops root too) is not given up silently: the user is asked whether to try again, and the
// changed track stays until the user answers "No".
TEST_F(TrackList, AWriteBackThatFailsAsksAndOnlyNoGivesTheChangesUp)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    const fs::path blocker = archive.string() + ".tmp";
    const std::u16string question =
        u"The changes to this track could not be saved. Try again to save them to\n" +
        archive.u16string() + u"?";
    for (const std::u16string answer : {u"btnYes", u"btnNo"}) {
        SCOPED_TRACE(narrow(answer));
        fs::remove_all(docs_tracks());
        fs::create_directories(docs_tracks());
        export_walk(archive);
        const std::string exported = ScratchFolder::read_file(archive);
        const auto list = open_list();

        std::vector<std::u16string> texts;
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<FormView>() != nullptr; },
                   [&] {
                       FormView& view = *app_test::current<FormView>();
                       view.on_menu_item_click_broadcast(u"Select_all");
                       fs::create_directories(blocker / "blocked");
                       view.on_menu_item_click_broadcast(u"Close");
                   });
        pilot.when([] { return app_test::current<FormMessage>() != nullptr; },
                   [&] {
                       FormMessage& box = *app_test::current<FormMessage>();
                       texts.push_back(app_test::dialog_text(box));
                       if (answer == u"btnYes")
                           fs::remove_all(blocker);
                       screen_.tap(box, *box.find_control(answer));
                   });
        list->on_menu_item_click_broadcast(u"Select");
        ASSERT_TRUE(pilot.finished());
        EXPECT_EQ(texts, std::vector<std::u16string>{question});

        TrackImport again(archive.u16string());
        ASSERT_EQ(again.open(), TrackImport::Opened::track);
        ASSERT_EQ(again.track()->marks.size(), 2u);
        EXPECT_EQ(again.track()->marks[1].checked, answer == u"btnYes");
        if (answer == u"btnNo") {
            EXPECT_EQ(ScratchFolder::read_file(archive), exported);
        }
        fs::remove_all(blocker);
    }
}

// --- Save as GPX -------------------------------------------------------------------------------

// The progress box of a GPX write while it runs; null when there is none.
FormProgress* progress_box()
{
    for (vestro::Form* form : vestro::Form::all_forms())
        if (auto* box = dynamic_cast<FormProgress*>(form))
            return box;
    return nullptr;
}

int trkpt_count(const fs::path& gpx)
{
    pugi::xml_document document;
    if (!document.load_file(gpx.c_str()))
        return -1;
    int count = 0;
    for (const pugi::xml_node segment : document.child("gpx").child("trk").children("trkseg"))
        for (const pugi::xml_node point : segment.children("trkpt")) {
            static_cast<void>(point);
            ++count;
        }
    return count;
}

// The row menu's Save as GPX on an archive: its file beside it, and a box that names it with its
// path broken at the separators. The progress box shows meanwhile, over a disabled list.
TEST_F(TrackList, SaveAsGpxWritesBesideTheArchiveAndNamesTheFile)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    export_walk(archive);
    const fs::path gpx = docs_tracks() / "2009-01-05.gpx";
    const auto list = open_list();
    int looks = 0;
    int shown_over_disabled_list = 0;
    const app_test::ProgressWatch watch([&](FormProgress& box, double) {
        ++looks;
        if (platform::is_window_visible(box.window()) &&
            !platform::is_window_enabled(list->window()))
            ++shown_over_disabled_list;
    });
    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    PopupMenuAnswerer menu;
    menu.choose = u"Save as GPX";
    list->tracks().show_menu({0, 0});

    EXPECT_GT(looks, 0) << "no progress box";
    EXPECT_EQ(shown_over_disabled_list, looks);
    EXPECT_EQ(progress_box(), nullptr) << "the progress box is gone once the file is written";
    EXPECT_TRUE(platform::is_window_enabled(list->window()));
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(narrow(dialogs.captions[0]), "Save as GPX");
    EXPECT_EQ(without_breaks(dialogs.texts[0]), "The track was saved as GPX to\n" + gpx.string());
    const std::vector<std::u16string>& lines = dialogs.lines[0];
    ASSERT_GT(lines.size(), 2u) << "the path takes more than one line";
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const char16_t last =
            lines[i].back() == u'\u200B' ? lines[i][lines[i].size() - 2] : lines[i].back();
        EXPECT_TRUE(last == u'/' || last == u'-' || last == u'_' || last == u'.')
            << narrow(lines[i]);
    }
    EXPECT_EQ(trkpt_count(gpx), 30);
    EXPECT_FALSE(fs::exists(gpx.string() + ".tmp"));
    if (peer::have("xmllint")) {
        EXPECT_EQ(std::system(("xmllint --noout '" + gpx.string() + "'").c_str()), 0);
    }
}

// An existing file of that name is replaced only after Yes; the question has No ready, so the
// action key keeps the file.
TEST_F(TrackList, AnExistingGpxFileIsReplacedOnlyAfterYes)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    export_walk(archive);
    const fs::path gpx = docs_tracks() / "2009-01-05.gpx";
    ScratchFolder::write_file(gpx, "an earlier file");
    const auto list = open_list();
    {
        NestedDialogs dialogs(*list, screen_, {u"btnNo"});
        list->on_menu_item_click_broadcast(u"Save_gpx");
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(narrow(dialogs.captions[0]), "Warning");
        EXPECT_EQ(narrow(dialogs.texts[0]), "Replace the file\n\"2009-01-05.gpx\"?");
    }
    EXPECT_EQ(ScratchFolder::read_file(gpx), "an earlier file");
    {
        app_test::ModalPilot pilot;
        pilot.when([] { return app_test::current<FormMessage>(); }, [&] { screen_.key(0x0D); });
        list->on_menu_item_click_broadcast(u"Save_gpx");
        EXPECT_TRUE(pilot.finished());
    }
    EXPECT_EQ(ScratchFolder::read_file(gpx), "an earlier file") << "the action key is No";
    {
        NestedDialogs dialogs(*list, screen_, {u"btnYes", u"btnOk"});
        list->on_menu_item_click_broadcast(u"Save_gpx");
        ASSERT_EQ(dialogs.texts.size(), 2u);
        EXPECT_EQ(without_breaks(dialogs.texts[1]),
                  "The track was saved as GPX to\n" + gpx.string());
    }
    EXPECT_EQ(trkpt_count(gpx), 30);
}

// Today's track is written beside the archive its export will take, held as today's for the
// write; Cancel in the progress box, tapped once the first of three blocks is written, stops the
// write there and leaves no file, no half-written one and no box.
TEST_F(TrackList, TodaysTrackIsSavedAsGpxAndCancelStopsTheWrite)
{
    record_today(3 * GpxExport::block_points);
    const fs::path gpx = fs::path(narrow(GpxExport::file_name(kmz_file_name(*document_.track))));
    const auto list = open_list();
    ASSERT_EQ(list->tracks().entries()[0].kind, TrackEntry::kind_today);
    bool held = false;
    bool half_written = false;
    std::vector<double> looks;
    {
        const app_test::ProgressWatch watch([&](FormProgress& box, double done) {
            looks.push_back(done);
            if (done == 0.0)
                return;
            held = document_.is_track_held();
            half_written = fs::exists(gpx.string() + ".tmp");
            screen_.tap(box, *box.find_control(u"btnCancel"));
        });
        NestedDialogs dialogs(*list, screen_, {});
        list->on_menu_item_click_broadcast(u"Save_gpx");
        EXPECT_TRUE(dialogs.texts.empty());
    }
    EXPECT_EQ(looks, (std::vector<double>{0.0, 1.0 / 3.0})) << "no step after the Cancel";
    EXPECT_TRUE(held);
    EXPECT_TRUE(half_written) << "the Cancel came while the file was written";
    EXPECT_FALSE(fs::exists(gpx));
    EXPECT_FALSE(fs::exists(gpx.string() + ".tmp"));

    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    list->on_menu_item_click_broadcast(u"Save_gpx");
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(without_breaks(dialogs.texts[0]), "The track was saved as GPX to\n" + gpx.string());
    EXPECT_EQ(trkpt_count(gpx), 3 * GpxExport::block_points);
    EXPECT_FALSE(document_.is_track_held());
    EXPECT_EQ(document_.track->point_count(), 3 * GpxExport::block_points);
}

// What keeps the file from being written is told in a box, and nothing is left half written.
TEST_F(TrackList, AGpxFileNotWrittenIsTold)
{
    const fs::path archive = docs_tracks() / "2009-01-05.kmz";
    export_walk(archive);
    const fs::path gpx = docs_tracks() / "2009-01-05.gpx";
    const auto list = open_list();
    if (!test_support::make_read_only(docs_tracks())) {
        test_support::make_writable(docs_tracks());
        GTEST_SKIP() << "no way to make a folder read-only for this user";
    }
    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    list->on_menu_item_click_broadcast(u"Save_gpx");
    test_support::make_writable(docs_tracks());
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(narrow(dialogs.captions[0]), "Warning");
    EXPECT_EQ(without_breaks(dialogs.texts[0]), "The track could not be saved as GPX to\n" +
                                                    gpx.string() + "\nThe folder is read-only.");
    EXPECT_FALSE(fs::exists(gpx));
    EXPECT_FALSE(fs::exists(gpx.string() + ".tmp"));
}

// A track of one point has no line to write: a box says so and no file is written.
TEST_F(TrackList, ATrackWithNothingToWriteAsGpxIsTold)
{
    record_today(1);
    const auto list = open_list();
    NestedDialogs dialogs(*list, screen_, {u"btnOk"});
    list->on_menu_item_click_broadcast(u"Save_gpx");
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(narrow(dialogs.texts[0]),
              "This track has no line and no pushpin to save as GPX: no file was written.");
    EXPECT_FALSE(
        fs::exists(fs::path(narrow(GpxExport::file_name(kmz_file_name(*document_.track))))));
}

// Renaming or deleting an archive leaves its GPX file where it is, and a box says so; an archive
// without one shows no box.
TEST_F(TrackList, RenameAndDeleteLeaveTheGpxFileAndSaySo)
{
    make_in_order({docs_tracks() / "2009-01-05.kmz", docs_tracks() / "2009-01-06.kmz"});
    const fs::path gpx = docs_tracks() / "2009-01-05.gpx";
    ScratchFolder::write_file(gpx, "gpx");
    const auto list = open_list();
    ListTracks& tracks = list->tracks();
    const std::string kept = "The track's GPX file stays where it is:\n" + gpx.string();
    {
        tracks.select(row_of(tracks, "2009-01-05.kmz"));
        NestedDialogs dialogs(*list, screen_, {u"btnOk"});
        rename_to(tracks, u"trip");
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(without_breaks(dialogs.texts[0]), kept);
    }
    EXPECT_TRUE(fs::exists(docs_tracks() / "trip.kmz"));
    {
        tracks.select(row_of(tracks, "trip.kmz"));
        NestedDialogs dialogs(*list, screen_, {u"btnYes"});
        tracks.delete_selected();
        EXPECT_EQ(dialogs.texts.size(), 1u) << "trip.gpx does not exist: no box";
    }
    {
        tracks.select(row_of(tracks, "2009-01-06.kmz"));
        ScratchFolder::write_file(docs_tracks() / "2009-01-06.gpx", "gpx");
        NestedDialogs dialogs(*list, screen_, {u"btnYes", u"btnOk"});
        tracks.delete_selected();
        ASSERT_EQ(dialogs.texts.size(), 2u);
        EXPECT_EQ(without_breaks(dialogs.texts[1]),
                  "The track's GPX file stays where it is:\n" +
                      (docs_tracks() / "2009-01-06.gpx").string());
    }
    EXPECT_EQ(ScratchFolder::read_file(gpx), "gpx");
    EXPECT_TRUE(fs::exists(docs_tracks() / "2009-01-06.gpx"));
    EXPECT_EQ(tracks.get_row_count(), 0);
}

} // namespace

// The list on the Smartphone, where the soft keys are the only way to a command.
class SmartphoneTrackList : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vestro::FormImpl::is_smartphone())
            GTEST_SKIP() << "the Smartphone's soft keys";
        screen_.emplace("smartphone:176x220", "default/default.skin");
        document_.emplace();
        fs::create_directories(sandbox_.track_folder());
    }

    app_test::DocumentSandbox sandbox_;
    os::Application application_{0};
    std::optional<DialogScreen> screen_;
    std::optional<Document> document_;
};

// While the rename edit is open the soft keys are its own: the right one cancels and the left
// one keeps the name; neither opens the row or closes the list, so the half-typed name reaches
// nothing else. Afterwards the list's own keys are back.
TEST_F(SmartphoneTrackList, TheRenameEditHasTheSoftKeysWhileItIsOpen)
{
    const fs::path archive = sandbox_.track_folder() / "2009-01-05.kmz";
    ScratchFolder::write_file(archive, "not a zip archive");
    FormList list(nullptr, screen_->skin());
    screen_->show(list);
    ListTracks& tracks = list.tracks();
    ASSERT_EQ(tracks.get_row_count(), 1);
    NestedDialogs dialogs(list, *screen_, {});
    const auto type_a_name = [&] {
        tracks.select(0);
        tracks.start_rename();
        tracks.rename_editor().set_text(u"abc");
    };
    type_a_name();
    app_test::press_soft_key(screen_->display(), false);
    EXPECT_FALSE(tracks.rename_editor().is_visible()) << "the right soft key cancels";
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_TRUE(dialogs.texts.empty()) << "the row was not opened";

    type_a_name();
    app_test::press_soft_key(screen_->display(), true);
    EXPECT_FALSE(tracks.rename_editor().is_visible());
    EXPECT_TRUE(fs::exists(sandbox_.track_folder() / "abc.kmz")) << "the left soft key keeps it";
    EXPECT_TRUE(platform::is_window_visible(list.window())) << "the list was not closed";

    app_test::press_soft_key(screen_->display(), false);
    EXPECT_EQ(dialogs.texts.size(), 1u) << "the right soft key opens the row again";
}

// A name refused in a box is in the editor again, with the rename's soft keys, and the left soft
// key keeps it once it is mended.
TEST_F(SmartphoneTrackList, ARefusedNameIsOpenAgainToBeMended)
{
    const fs::path archive = sandbox_.track_folder() / "2009-01-05.kmz";
    ScratchFolder::write_file(archive, "not a zip archive");
    ScratchFolder::write_file(sandbox_.track_folder() / "taken.kmz", "another");
    FormList list(nullptr, screen_->skin());
    screen_->show(list);
    ListTracks& tracks = list.tracks();
    for (std::size_t row = 0; row < tracks.entries().size(); ++row)
        if (os::get_file_name(tracks.entries()[row].path) == u"2009-01-05.kmz")
            tracks.select(static_cast<int>(row));
    tracks.start_rename();
    tracks.rename_editor().set_text(u"taken");
    {
        NestedDialogs dialogs(list, *screen_, {});
        app_test::press_soft_key(screen_->display(), true);
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0], u"Sorry, this file exists already:\n\"taken.kmz\"");
    }
    ASSERT_TRUE(tracks.rename_editor().is_visible());
    EXPECT_EQ(tracks.rename_editor().get_text(), u"taken");
    EXPECT_TRUE(fs::exists(archive));

    tracks.rename_editor().set_text(u"taken 2");
    app_test::press_soft_key(screen_->display(), true);
    EXPECT_FALSE(tracks.rename_editor().is_visible());
    EXPECT_TRUE(fs::exists(sandbox_.track_folder() / "taken 2.kmz"));
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(platform::is_window_visible(list.window())) << "the list was not closed";
}
