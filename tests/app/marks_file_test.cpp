// Marks, the marks file (written by us, or hostile in an imported archive) and the stored track.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "app/track/mark.h"
#include "app/track/marks_file_reader.h"
#include "app/track/stored_track.h"
#include "app/track/track_marks.h"
#include "base/fundo/xml.h"
#include "platform/text/utf8.h"
#include "support/marks_sandbox.h"
#include "tests/support/scoped_environment.h"

namespace {

using marks_test::Sandbox;

class MarksFile : public ::testing::Test {
protected:
    // The marks file lies beside the track's base path, with ".xml" added to it.
    std::u16string base() const { return (sandbox.root() / "track").u16string(); }
    std::filesystem::path marks_file() const { return sandbox.root() / "track.xml"; }
    // The given text is written as the marks file and read by a new `TrackMarks`, as a track being
    // opened reads it.
    TrackMarks load(const std::string& xml) const
    {
        Sandbox::write(marks_file(), xml);
        return TrackMarks(base());
    }

    Sandbox sandbox;
};

std::string marks_xml(const std::string& date_attribute, const std::string& marks)
{
    // The date attribute is passed with its leading space, or as an empty string to leave it out.
    return "<Track" + date_attribute + "><Marks>" + marks + "</Marks></Track>";
}

TEST_F(MarksFile, WrittenFileHasTheLayoutAndReadsBack)
{
    TrackMarks marks(base());
    marks.date = marks_test::utc(2008, 12, 15, 9, 30, 12);
    marks.marks = {Mark(u"", 0, mark_kind_track_begin, 1234.5, true),
                   Mark(u"Caf\u00e9 <&\"> note", 17, mark_kind_break, 12.5, false)};
    ASSERT_TRUE(marks.save());

    const std::string text = Sandbox::read(marks_file());
    // The saved file has no XML declaration.
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_NE(text.find("<Track date=\"20081215T093012\">"), std::string::npos) << text;
    EXPECT_NE(
        text.find("<Mark name=\"\" index=\"0\" type=\"6\" value=\"1234.500000\" checked=\"true\""),
        std::string::npos)
        << text;
    // The value is written with six decimals and `checked` as "true" or "false"; the kinds show as
    // numbers (track begin 6, break 2).
    EXPECT_NE(text.find("index=\"17\" type=\"2\" value=\"12.500000\" checked=\"false\""),
              std::string::npos)
        << text;

    const TrackMarks again(base());
    EXPECT_TRUE(again.date.equals(marks.date));
    // `marks_lists_equal` ignores names, so the escaped name is checked on its own below.
    EXPECT_TRUE(marks_lists_equal(again.marks, marks.marks));
    ASSERT_EQ(again.marks.size(), 2u);
    EXPECT_EQ(again.marks[1].name, u"Caf\u00e9 <&\"> note");
}

TEST_F(MarksFile, DatesAsTheFileWritesThem)
{
    // A missing date reads as no date and leaves the default 1601-01-01 at hour 0. A date alone,
    // or a compact date with a time, is read. A dashed date, the default moment itself and a month
    // of 13 all count as no date. The mark is read in every case.
    struct Case {
        const char* attribute;
        bool has_date;
        int year, month, day, hour;
    } cases[] = {
        {"", false, 1601, 1, 1, 0},
        {" date=\"20090105\"", true, 2009, 1, 5, 0},
        {" date=\"20090105T174500\"", true, 2009, 1, 5, 17},
        {" date=\"2009-01-05\"", false, 1601, 1, 1, 0},
        {" date=\"16010101T000000\"", false, 1601, 1, 1, 0},
        {" date=\"20091345T000000\"", false, 1601, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const TrackMarks marks = load(marks_xml(c.attribute, "<Mark index=\"3\" type=\"5\"/>"));
        EXPECT_EQ(marks.has_date(), c.has_date) << c.attribute;
        EXPECT_EQ(marks.date.year(), c.year) << c.attribute;
        EXPECT_EQ(marks.date.month(), c.month) << c.attribute;
        EXPECT_EQ(marks.date.day(), c.day) << c.attribute;
        EXPECT_EQ(marks.date.hour(), c.hour) << c.attribute;
        EXPECT_EQ(marks.marks.size(), 1u) << c.attribute;
    }
}

TEST_F(MarksFile, EqualMarksCollapseAndTheListIsSortedStably)
{
    // Seven elements give six marks: the second "pin" pushpin at index 9 is equal to the first and
    // replaces it in its place, with value 2. An element named Other is read as a mark, and an
    // empty <Mark/> as kind none at index 0, checked.
    const TrackMarks marks = load(marks_xml(
        " date=\"20090105T100000\"", "<Mark name=\"pin\" index=\"9\" type=\"5\" value=\"1\"/>"
                                     "<Mark index=\"4\" type=\"2\"/>"
                                     "<Mark index=\"9\" type=\"3\"/>"
                                     "<Mark name=\"pin\" index=\"9\" type=\"5\" value=\"2\"/>"
                                     "<Mark name=\"other pin\" index=\"9\" type=\"5\"/>"
                                     "<Other index=\"1\" type=\"4\"/>"
                                     "<Mark/>"));
    ASSERT_EQ(marks.marks.size(), 6u);
    EXPECT_EQ(marks.marks[0].index, 0);
    EXPECT_EQ(marks.marks[0].kind, mark_kind_none);
    EXPECT_EQ(marks.marks[0].value, 0.0);
    EXPECT_TRUE(marks.marks[0].checked);
    EXPECT_EQ(marks.marks[1].kind, mark_kind_pass); // another element name is read as a mark
    EXPECT_EQ(marks.marks[2].index, 4);
    // The list is sorted stably by index, so at index 9 the marks keep file order: the pushpin,
    // the disconnect, then the pushpin of another note.
    EXPECT_EQ(marks.marks[3].kind, mark_kind_pushpin); // in the place of the first, file order
    EXPECT_EQ(marks.marks[3].name, u"pin");
    EXPECT_EQ(marks.marks[3].value, 2.0);
    EXPECT_EQ(marks.marks[4].kind, mark_kind_disconnect);
    // A pushpin of another note on the point is a mark of its own.
    EXPECT_EQ(marks.marks[5].kind, mark_kind_pushpin);
    EXPECT_EQ(marks.marks[5].name, u"other pin");
}

TEST_F(MarksFile, AttributesThatDoNotParseKeepTheirDefaults)
{
    // An attribute that does not parse keeps the default. "abc" gives index 0 and "yes" leaves
    // checked true; " +7tail" still gives 7, "-1.25e2" gives -125, and both "FALSE" and "0" read
    // as false.
    const TrackMarks marks = load(
        marks_xml("", "<Mark index=\"abc\" type=\"\" value=\"x1\" checked=\"yes\"/>"
                      "<Mark index=\" +7tail\" type=\"4\" value=\"-1.25e2\" checked=\"FALSE\"/>"
                      "<Mark index=\"8\" value=\"0.1234567890123\" checked=\"0\"/>"));
    ASSERT_EQ(marks.marks.size(), 3u);
    EXPECT_EQ(marks.marks[0].index, 0);
    EXPECT_EQ(marks.marks[0].value, 0.0);
    EXPECT_TRUE(marks.marks[0].checked);
    EXPECT_EQ(marks.marks[1].index, 7);
    EXPECT_EQ(marks.marks[1].value, -125.0);
    EXPECT_FALSE(marks.marks[1].checked);
    // The value is read to full double precision, not to the six decimals the save writes.
    EXPECT_EQ(marks.marks[2].value, 0.1234567890123);
    EXPECT_FALSE(marks.marks[2].checked);
}

TEST_F(MarksFile, HostileMarksAreSkippedOrClampedAndNothingElseIsLost)
{
    // Comments, text, instructions and character data are skipped. Indices below 0 or above
    // `max_mark_index` are dropped, as are kinds outside 1..6. An infinite or NaN value becomes 0,
    // and a finite value past the bound is clamped to ±`max_mark_value`.
    const TrackMarks marks = load(marks_xml(" date=\"20090105T100000\"",
                                            "<!-- <Mark index=\"1\" type=\"5\"/> -->"
                                            "some text"
                                            "<Mark index=\"-1\" type=\"2\"/>"
                                            "<Mark index=\"99999999999999999999\" type=\"2\"/>"
                                            "<Mark index=\"4294967297\" type=\"2\"/>"
                                            "<Mark index=\"1073741824\" type=\"2\"/>"
                                            "<Mark index=\"1073741823\" type=\"3\"/>"
                                            "<Mark index=\"2\" type=\"1\"/>"
                                            "<Mark index=\"2\" type=\"7\"/>"
                                            "<Mark index=\"2\" type=\"-4\"/>"
                                            "<Mark index=\"2\" type=\"4294967298\"/>"
                                            "<Mark index=\"3\" type=\"6\" value=\"1e999\"/>"
                                            "<Mark index=\"4\" type=\"2\" value=\"-1e999\"/>"
                                            "<Mark index=\"5\" type=\"4\" value=\"nan\"/>"
                                            "<Mark index=\"6\" type=\"4\" value=\"5e300\"/>"
                                            "<Mark index=\"7\" type=\"2\" value=\"-5e13\"/>"
                                            "<?pi index=\"8\" type=\"5\"?>"
                                            "<![CDATA[<Mark index=\"9\" type=\"5\"/>]]>"));
    // Seven marks remain: indices 2 to 7 and `max_mark_index`. Index 1073741824 is dropped, since
    // a clamped copy would make an eighth mark, and only the paused kind of the four at index 2
    // stays.
    ASSERT_EQ(marks.marks.size(), 7u);
    EXPECT_TRUE(marks.has_date());
    const struct {
        int index, kind;
        double value;
    } expected[] = {{2, mark_kind_paused, 0.0},
                    {3, 6, 0.0},
                    {4, 2, 0.0},
                    {5, 4, 0.0},
                    {6, 4, max_mark_value},
                    {7, 2, -max_mark_value},
                    {max_mark_index, 3, 0.0}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(marks.marks[i].index, expected[i].index) << i;
        EXPECT_EQ(marks.marks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(marks.marks[i].value, expected[i].value) << i;
    }
    // Each refused or mended value is named in the log, for whoever looks into the file.
    const std::string log = sandbox.log_text();
    // The dropped index -1 and index above the bound, the dropped kind 7, the infinite value and
    // the clamped value are each expected in the log, quoted as the file gave them.
    for (const char* value : {"\"-1\"", "\"4294967297\"", "\"7\"", "\"1e999\"", "\"5e300\""})
        EXPECT_NE(log.find(value), std::string::npos) << value << "\n" << log;
}

TEST_F(MarksFile, FilesThatAreNotMarksFilesGiveAnEmptyTrack)
{
    // An empty file, text that is not XML, an unclosed or mismatched element, text after the root,
    // an unclosed attribute quote, another root name, two roots and the last byte string are each
    // refused whole, even where a valid mark came first.
    const char* files[] = {
        "",
        "not xml at all",
        "<Track date=\"20090105\"><Marks>",
        "<Track date=\"20090105\"><Marks><Mark index=\"1\"></Other></Marks></Track>",
        "<Track date=\"20090105\"><Marks></Marks></Other>",
        "<Track date=\"20090105\"><Marks><Mark index=\"1\"/></Marks></Track>tail",
        "<Track date=\"20090105\"><Marks><Mark name=\"open/></Marks></Track>",
        "<Other date=\"20090105\"><Marks><Mark index=\"1\"/></Marks></Other>",
        "<Track date=\"20090105\"/><Track/>",
        "\xff\xfe<\0T\0"};
    for (const char* file : files) {
        const TrackMarks marks = load(file);
        EXPECT_FALSE(marks.has_date()) << file;
        EXPECT_TRUE(marks.marks.empty()) << file;
    }
    std::filesystem::remove(marks_file());
    const TrackMarks missing(base());
    EXPECT_FALSE(missing.has_date());
    EXPECT_TRUE(missing.marks.empty());
    // A missing file and an empty base path also give no date and no marks.
    EXPECT_FALSE(TrackMarks(u"").has_date());
}

TEST_F(MarksFile, AFailedSaveIsReportedAndKeepsWhatWasThere)
{
    // A folder standing where the marks file goes makes the save fail. The marks in memory stay,
    // the folder with its content stays, and the log names the path.
    std::filesystem::create_directories(marks_file() / "inside");
    TrackMarks marks(base());
    marks.put_mark(Mark(u"", 5, mark_kind_pushpin, 0.0, true));
    EXPECT_FALSE(marks.save());
    EXPECT_EQ(marks.marks.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(marks_file() / "inside"));
    EXPECT_NE(sandbox.log_text().find(marks_file().string()), std::string::npos);
}

TEST(Marks, PutMarkReplacesTheFirstEqualMarkOrAppends)
{
    // Without a base path nothing is read. `put_mark` replaces the first equal mark with all the
    // new fields (the value 3.0 and unchecked here), else appends, and does not sort.
    TrackMarks marks(u"");
    marks.put_mark(Mark(u"a", 10, mark_kind_pushpin, 0.0, true));
    marks.put_mark(Mark(u"", 5, mark_kind_break, 1.0, true));
    marks.put_mark(Mark(u"a", 10, mark_kind_pushpin, 3.0, false));
    marks.put_mark(Mark(u"", 10, mark_kind_break, 0.0, true));
    marks.put_mark(Mark(u"b", 10, mark_kind_pushpin, 0.0, true));
    ASSERT_EQ(marks.marks.size(), 4u);
    EXPECT_EQ(marks.marks[0].name, u"a");
    EXPECT_EQ(marks.marks[0].value, 3.0);
    EXPECT_FALSE(marks.marks[0].checked);
    EXPECT_EQ(marks.marks[1].index, 5);
    EXPECT_EQ(marks.marks[3].name, u"b");
    // After sorting, index 5 comes first; at index 10 the order of insertion stays, with the
    // pushpin "a", the break and the pushpin "b".
    marks.sort_marks();
    EXPECT_EQ(marks.marks[0].index, 5);
    EXPECT_EQ(marks.marks[1].kind, mark_kind_pushpin);
    EXPECT_EQ(marks.marks[2].kind, mark_kind_break);
    EXPECT_EQ(marks.marks[3].kind, mark_kind_pushpin);
}

// A batch goes in as put_mark puts each mark in turn, and stops at the first that finds no room.
TEST(Marks, PutMarksPutsTheBatchAsPutMarkDoesUntilTheBound)
{
    // Five pushpins at index 7 whose names cycle through three, so the fourth and fifth are equal
    // to the first two and replace them; a break at 7 and a disconnect at 2 follow.
    MarkList batch;
    for (int i = 0; i < 5; ++i)
        batch.emplace_back(u"pin " + std::u16string(1, static_cast<char16_t>(u'0' + i % 3)), 7,
                           mark_kind_pushpin, i, true);
    batch.emplace_back(u"", 7, mark_kind_break, 9.0, true);
    batch.emplace_back(u"", 2, mark_kind_disconnect, 0.0, true);
    TrackMarks one_by_one(u"");
    one_by_one.put_mark(Mark(u"", 3, mark_kind_track_begin, 0.0, true));
    // The copy starts with the same track-begin mark, so both lists take the batch onto equal
    // contents.
    TrackMarks batched = one_by_one;
    for (const Mark& mark : batch)
        one_by_one.put_mark(mark);
    one_by_one.sort_marks();
    // The count includes replaced marks, so all seven of the batch count, and the batched list
    // ends sorted like the list filled one mark at a time.
    EXPECT_EQ(batched.put_marks(batch), batch.size());
    ASSERT_EQ(batched.marks.size(), one_by_one.marks.size());
    for (std::size_t i = 0; i < batched.marks.size(); ++i) {
        EXPECT_EQ(batched.marks[i].index, one_by_one.marks[i].index) << i;
        EXPECT_EQ(batched.marks[i].kind, one_by_one.marks[i].kind) << i;
        EXPECT_EQ(batched.marks[i].name, one_by_one.marks[i].name) << i;
        EXPECT_EQ(batched.marks[i].value, one_by_one.marks[i].value) << i;
    }

    TrackMarks full(u"");
    MarkList many;
    for (std::size_t i = 0; i < TrackMarks::max_marks + 2; ++i)
        many.emplace_back(u"", static_cast<std::int32_t>(i), mark_kind_break, 0.0, true);
    // Of `max_marks` + 2 distinct marks, only the first `max_marks` fit.
    EXPECT_EQ(full.put_marks(many), TrackMarks::max_marks);
    EXPECT_EQ(full.marks.size(), TrackMarks::max_marks);
    // On a full list, a mark equal to one it holds still goes in, since it replaces that mark and
    // takes no room.
    EXPECT_EQ(full.put_marks({Mark(u"", 0, mark_kind_break, 5.0, true)}), 1u) << "replaces";
    // The bound on count also keeps the reckoned file size within `max_file_bytes`.
    EXPECT_LE(full.file_bytes(), TrackMarks::max_file_bytes);
}

TEST(Marks, ComparisonsLookOnlyAtTheirOwnFields)
{
    const Mark a(u"one", 4, mark_kind_pass, 2.5, true);
    // Equality looks at index and kind, ignoring value and checked; the name counts only for
    // pushpins.
    EXPECT_TRUE(marks_equal(a, Mark(u"two", 4, mark_kind_pass, 9.0, false)));
    EXPECT_FALSE(marks_equal(a, Mark(u"one", 4, mark_kind_break, 2.5, true)));
    const Mark pin(u"lift", 4, mark_kind_pushpin, 0.0, true);
    EXPECT_TRUE(marks_equal(pin, Mark(u"lift", 4, mark_kind_pushpin, 1.0, false)));
    EXPECT_FALSE(marks_equal(pin, Mark(u"hut", 4, mark_kind_pushpin, 0.0, true)));
    // A smaller index orders first whatever the kinds; at equal index, pass is not less than
    // break.
    EXPECT_TRUE(mark_less(Mark(u"", 3, 6, 0, true), a));
    EXPECT_FALSE(mark_less(a, Mark(u"", 4, 2, 0, true)));

    const MarkList list = {a, Mark(u"", 9, mark_kind_break, 1.0, false)};
    MarkList renamed = list;
    renamed[0].name = u"other";
    // List equality ignores names but compares every other field in order, so each single change
    // below must make the lists differ.
    EXPECT_TRUE(marks_lists_equal(list, renamed));
    for (int field = 0; field < 5; ++field) {
        MarkList changed = list;
        switch (field) {
        case 0:
            changed[1].index = 8;
            break;
        case 1:
            changed[1].kind = 3;
            break;
        case 2:
            // The next double above 1.0, so a difference in the last bit already counts.
            changed[1].value = std::nextafter(1.0, 2.0);
            break;
        case 3:
            changed[1].checked = true;
            break;
        case 4:
            changed.pop_back();
            break;
        }
        EXPECT_FALSE(marks_lists_equal(list, changed)) << field;
    }
}

TEST(Marks, DisplayNames)
{
    // A pushpin with a note shows the note. Without one, kinds 1 to 6 show their translated key,
    // while kind 0 and kind 7, which lies outside the known kinds, show nothing.
    const fundo::Translator translate = [](const std::u16string& key) { return u"<" + key + u">"; };
    EXPECT_EQ(mark_display_name(Mark(u"Lunch", 1, mark_kind_pushpin, 0, true), translate),
              u"Lunch");
    const struct {
        std::int32_t kind;
        const char16_t* name;
    } cases[] = {
        {0, u""},       {1, u"<Paused_point>"}, {2, u"<Break>"},       {3, u"<Disconnect>"},
        {4, u"<Pass>"}, {5, u"<Pushpin>"},      {6, u"<Track_begin>"}, {7, u""}};
    for (const auto& c : cases) {
        EXPECT_EQ(mark_display_name(Mark(u"", 1, c.kind, 0, true), translate), c.name) << c.kind;
    }
}

TEST(TrackNames, DateText)
{
    EXPECT_EQ(date_text(marks_test::utc(2009, 1, 5, 23, 59, 59)), u"2009-01-05");
    EXPECT_EQ(date_text(marks_test::utc(2008, 12, 15, 0, 0, 0)), u"2008-12-15");
    // A default `DateTime` prints as zeros, not as a date.
    EXPECT_EQ(date_text(DateTime()), u"0-00-00");
}

TEST(TrackNames, DatesDifferIgnoresTheTimeOfDay)
{
    // Only year, month and day are compared, so two moments on the same calendar day do not
    // differ.
    const DateTime day = marks_test::utc(2009, 1, 5, 0, 0, 0);
    EXPECT_FALSE(dates_differ(day, marks_test::utc(2009, 1, 5, 23, 59, 59)));
    EXPECT_TRUE(dates_differ(day, marks_test::utc(2009, 1, 6, 0, 0, 0)));
    EXPECT_TRUE(dates_differ(day, marks_test::utc(2009, 2, 5, 0, 0, 0)));
    EXPECT_TRUE(dates_differ(day, marks_test::utc(2010, 1, 5, 0, 0, 0)));
}

// Zones from the system's zone data (tzdata): half-hour offsets, and moments five minutes on
// either side of a change to and from daylight saving.
TEST(TrackNames, LocalTimeTakesTheZonesOwnOffsetAtThatMoment)
{
    // Expected local times as compact text. Kathmandu, 5:45 ahead, turns 23:30 UTC into 05:15 of
    // the next day. In Berlin, 00:55 UTC is still at +2 (02:55) and 01:05 UTC is already at +1
    // (02:05), so one local hour appears twice.
    const struct {
        const char* zone;
        DateTime utc;
        const char* local;
    } cases[] = {
        {"UTC0", marks_test::utc(2008, 12, 31, 23, 30, 0), "20081231T233000"},
        {"CET-1", marks_test::utc(2008, 12, 31, 23, 30, 0), "20090101T003000"},
        {"EST5", marks_test::utc(2008, 12, 31, 23, 30, 0), "20081231T183000"},
        {"Asia/Kolkata", marks_test::utc(2008, 12, 31, 23, 30, 0), "20090101T050000"},
        {"Asia/Kathmandu", marks_test::utc(2008, 12, 31, 23, 30, 0), "20090101T051500"},
        {"America/St_Johns", marks_test::utc(2009, 1, 5, 10, 9, 50), "20090105T063950"},
        {"America/St_Johns", marks_test::utc(2009, 7, 5, 10, 9, 50), "20090705T073950"},
        {"Australia/Adelaide", marks_test::utc(2009, 1, 5, 10, 9, 50), "20090105T203950"},
        {"Australia/Adelaide", marks_test::utc(2009, 7, 5, 10, 9, 50), "20090705T193950"},
        // Daylight saving ends at 01:00 UTC, and begins at 01:00 UTC in March.
        {"Europe/Berlin", marks_test::utc(2026, 10, 25, 0, 55, 0), "20261025T025500"},
        {"Europe/Berlin", marks_test::utc(2026, 10, 25, 1, 5, 0), "20261025T020500"},
        {"Europe/Berlin", marks_test::utc(2026, 3, 29, 0, 55, 0), "20260329T015500"},
        {"Europe/Berlin", marks_test::utc(2026, 3, 29, 1, 5, 0), "20260329T030500"},
        // No date stays no date, east of Greenwich too.
        {"Asia/Kolkata", DateTime(), "16010101T000000"},
    };
    for (const auto& c : cases) {
        const test_support::ScopedEnvironment zone("TZ", c.zone);
        EXPECT_EQ(platform::utf16_to_utf8(to_local_time(c.utc).to_compact_text()), c.local)
            << c.zone << " " << platform::utf16_to_utf8(c.utc.to_compact_text());
    }
}

TEST(TrackNames, TrackFiles)
{
    // Only the file name "track" with a single digit or "xml" as its extension, in any case and in
    // any folder, is accepted. Two digits, a letter, an empty or extra suffix, and a dot in the
    // folder name alone are refused.
    const struct {
        const char16_t* path;
        bool accepted;
    } cases[] = {{u"track.0", true},
                 {u"track.9", true},
                 {u"track.XML", true},
                 {u"/a/b.c/track.xml", true},
                 {u"%app_path%/tracks/today/track.5", true},
                 {u"track.10", false},
                 {u"Doc.kml", false},
                 {u"track", false},
                 {u"track.xml.tmp", false},
                 {u"folder.5/track", false},
                 {u"track.a", false},
                 {u"track.", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_track_file(c.path), c.accepted) << platform::utf16_to_utf8(c.path);
    }
}

TEST(TrackNames, KeptMarksFiles)
{
    // Accepted names are "track.xml" followed by ".unreadable" or ".beyond", optionally with "_"
    // and at least one digit only, in any case. Anything added after them, or a missing "track"
    // stem, is refused.
    const struct {
        const char16_t* path;
        bool accepted;
    } cases[] = {{u"track.xml.unreadable", true},
                 {u"/a/today/track.xml.unreadable_12", true},
                 {u"TRACK.XML.UNREADABLE_1", true},
                 {u"track.xml", false},
                 {u"track.xml.unreadable_", false},
                 {u"track.xml.unreadable_1x", false},
                 {u"track.xml.unreadable.tmp", false},
                 {u".xml.unreadable", false},
                 {u"track.xml.beyond", true},
                 {u"/a/today/track.xml.beyond_3", true},
                 {u"track.xml.beyond.new", false},
                 {u"track.xml.fixes", false},
                 {u"track.0.link", false},
                 {u"track.0", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_kept_marks_file(c.path), c.accepted) << platform::utf16_to_utf8(c.path);
        // No name may count as both a track file and a kept marks file.
        EXPECT_FALSE(is_track_file(c.path) && is_kept_marks_file(c.path));
    }
}

// What the list reckons its saved file takes is never less than the file the save writes, so
// a track that keeps to the bound always writes a file the import takes; and it is close.
TEST_F(MarksFile, TheReckonedBytesCoverTheSavedFile)
{
    // These names make the escaped text longer than the plain one: markup characters, controls,
    // tabs and line ends, characters of two to four UTF-8 bytes, a thousand quotes and a lone
    // surrogate.
    const std::u16string names[] = {
        u"",
        u"plain note",
        u"<&>\"' escaped",
        u"tab\tline\nreturn\r",
        u"\u00e9\u4e00\U0001F600",
        std::u16string(1000, u'"'),
        std::u16string(1, u'\x01') + u"control",
        std::u16string(1, static_cast<char16_t>(0xD800)) + u"lone surrogate",
    };
    const double values[] = {0.0, -1.5, 123456.789, 1.0e12, -1.0e12};
    TrackMarks marks(base());
    // A date that has been through text and ticks, as a read file gives it.
    marks.date = DateTime::from_ticks(DateTime::from_text(u"20090105T200000").ticks());
    std::int32_t index = 0;
    for (const std::u16string& name : names) {
        for (const double value : values) {
            marks.marks.push_back(Mark(name, index, mark_kind_pushpin, value, index % 2 == 0));
            // Stepping by index * 7 + 1 modulo `max_mark_index` gives 0, 1, 8, 57, 400 and so on,
            // so the index text takes many lengths.
            index = static_cast<std::int32_t>((std::int64_t{index} * 7 + 1) % max_mark_index);
        }
    }
    // The largest allowed index gives the longest index text.
    marks.marks.push_back(Mark(u"", max_mark_index, mark_kind_track_begin, 0.0, false));
    ASSERT_TRUE(marks.save());
    const auto saved = static_cast<std::int64_t>(std::filesystem::file_size(marks_file()));
    // The reckoning must never fall short of the saved file and may exceed it by at most 6000
    // bytes.
    EXPECT_GE(marks.file_bytes(), saved);
    EXPECT_LE(marks.file_bytes(), saved + 6000);
}

TEST(TrackMarksSelection, RangesOfTheCheckedMarks)
{
    // With 100 points: `first` is the first checked mark inside the track, else 0, and `end` is
    // the first unchecked mark after the last checked one, else 100. So checked 10 and 70 with
    // unchecked 40 and 90 give 10 to 90, and marks past 100 count as 100 or not at all.
    const struct {
        std::vector<std::pair<int, bool>> marks;
        int first, end;
    } cases[] = {
        {{}, 0, 100},
        {{{0, false}, {40, false}}, 0, 100},
        {{{0, false}, {40, true}}, 40, 100},
        {{{10, true}, {40, false}, {70, false}}, 10, 40},
        {{{10, false}, {40, true}, {70, true}}, 40, 100},
        {{{10, true}, {40, false}, {70, true}, {90, false}}, 10, 90},
        {{{150, true}}, 0, 100},
        {{{10, true}, {5000, false}}, 10, 100},
    };
    for (const auto& c : cases) {
        TrackMarks marks(u"");
        for (const auto& [index, checked] : c.marks) {
            marks.marks.push_back(Mark(u"", index, mark_kind_pushpin, 0.0, checked));
        }
        // Both outputs start at -1, so a value the call leaves unset would fail the check.
        std::int32_t first = -1;
        std::int32_t end = -1;
        marks.selection_range(100, first, end);
        EXPECT_EQ(first, c.first) << c.marks.size();
        EXPECT_EQ(end, c.end) << c.marks.size();
    }
}

TEST_F(MarksFile, StoredTrackSavesOnDeletionAndResets)
{
    const std::vector<gps::Point> points =
        marks_test::walk(marks_test::utc(2009, 1, 5, 9, 0, 0), 5);
    {
        // The block's end destroys the track, which must save its date and mark; the second
        // opening reads them back.
        StoredTrack stored(base());
        stored.date = marks_test::utc(2009, 1, 5, 10, 0, 0);
        stored.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
        for (const gps::Point& point : points) {
            ASSERT_TRUE(stored.track.append(point, false));
        }
    }
    {
        StoredTrack stored(base());
        EXPECT_TRUE(stored.has_date());
        EXPECT_EQ(stored.marks.size(), 1u);
        EXPECT_EQ(stored.point_count(), 5);
        // The size of a stored track is that of its marks file plus that of its points.
        EXPECT_EQ(stored.size(),
                  static_cast<std::int64_t>(std::filesystem::file_size(marks_file())) +
                      stored.track.get_size());
        // `reset` clears date, marks and points; once the track is destroyed, the marks file shows
        // the empty state.
        EXPECT_TRUE(stored.reset());
        EXPECT_FALSE(stored.has_date());
        EXPECT_TRUE(stored.marks.empty());
        EXPECT_EQ(stored.point_count(), 0);
    }
    const TrackMarks after(base());
    EXPECT_FALSE(after.has_date());
    EXPECT_TRUE(after.marks.empty());
    std::filesystem::remove(marks_file());
    StoredTrack fresh((sandbox.root() / "other").u16string());
    // With no marks file, the size is the points' size alone.
    EXPECT_EQ(fresh.size(), fresh.track.get_size());
}

// A repair stopped before level 0 was replaced leaves both staged files; the next start removes
// them, the staged marks first, and the staged level 0 only once the marks are gone: while they
// cannot be removed (a folder stands in their place) they would say "level 0 was replaced" alone,
// so the staged level 0 stays, and a later start removes both. Level 0 stays as it was.
TEST_F(MarksFile, TheStagedLevel0StaysUntilTheStagedMarksAreRemoved)
{
    namespace fs = std::filesystem;
    const fs::path level_0 = sandbox.root() / "track.0";
    const fs::path staged_level_0 = fs::path(gps::Track::staged_level_0_path(base()));
    const fs::path staged_marks = fs::path(StoredTrack::staged_marks_path(base()));
    // Each pass starts with fresh files; when not removable, a folder holding a file takes the
    // staged marks' place.
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "the staged marks can be removed" : "they cannot be removed");
        Sandbox::write(level_0, std::string(64, 'p'));
        Sandbox::write(staged_level_0, std::string(32, 'p'));
        if (removable) {
            Sandbox::write(staged_marks, "<Track/>");
        } else {
            fs::create_directories(staged_marks);
            Sandbox::write(staged_marks / "held", "x");
        }
        StoredTrack::finish_repair(base());
        // The staged level 0 must outlive the staged marks whenever those cannot be removed.
        EXPECT_EQ(fs::exists(staged_marks), !removable);
        EXPECT_EQ(fs::exists(staged_level_0), !removable);
        EXPECT_EQ(Sandbox::read(level_0), std::string(64, 'p'));
        fs::remove_all(staged_marks);
        // Once the test has removed the folder, a second `finish_repair` removes the staged level
        // 0, and level 0 still holds its 64 bytes.
        StoredTrack::finish_repair(base());
        EXPECT_FALSE(fs::exists(staged_level_0));
        EXPECT_EQ(Sandbox::read(level_0), std::string(64, 'p'));
    }
}

// A file that was not read whole (cut at the most marks a track keeps, or torn so that it is
// refused) is never written back: a save, and the save at deletion, leave it as it was, and
// the cut list takes no new mark. Only a new recording in the same files writes it anew.
TEST_F(MarksFile, AFileReadOnlyInPartIsNeverWrittenBack)
{
    std::string most;
    // Five marks past the bound, so the read must cut.
    for (std::size_t i = 0; i < TrackMarks::max_marks + 5; ++i)
        most += "<Mark index=\"" + std::to_string(i) + "\" type=\"2\"/>";
    const struct {
        const char* what;
        std::string file;
        std::size_t kept;
    } cases[] = {
        {"cut", marks_xml(" date=\"20090105\"", most), TrackMarks::max_marks},
        {"torn", "<Track date=\"20090105\"><Marks><Mark index=\"1\" type=\"5\"/><Mark ind", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox::write(marks_file(), c.file);
        {
            StoredTrack stored(base());
            // Both a cut file and a torn one mark the track as read in part. The cut list holds
            // `max_marks` and takes no new mark; the refused file leaves an empty list that takes
            // one.
            EXPECT_TRUE(stored.read_in_part);
            EXPECT_EQ(stored.marks.size(), c.kept);
            EXPECT_EQ(stored.put_mark(Mark(u"", 7, mark_kind_pushpin, 0.0, true)), c.kept == 0);
            // The save reports success yet leaves the file's bytes exactly as they were, and so
            // does the save at destruction.
            EXPECT_TRUE(stored.save());
            EXPECT_EQ(Sandbox::read(marks_file()), c.file);
        }
        EXPECT_EQ(Sandbox::read(marks_file()), c.file);
        StoredTrack stored(base());
        // Only after `reset` does a save write the file anew, here with one mark.
        ASSERT_TRUE(stored.reset());
        stored.put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
        EXPECT_TRUE(stored.save());
        EXPECT_EQ(TrackMarks(base()).marks.size(), 1u);
    }
}

// The file is read by a walk over its markup that hands the Marks children to the parser a
// batch at a time; what the walk passes over must not change what is read: markup beside the
// root, quoted '>', other children of Track (and a second Marks), and marks across batches.
// A mark larger than a batch is read whole; every mark past the most a track keeps is left out.
TEST_F(MarksFile, TheWalkOverTheMarkupReadsWhatTheFileHolds)
{
    // A name twice as long as a batch, so a single mark cannot fit in one batch.
    const std::string note(2 * MarksFileReader::batch_bytes, 'n');
    std::string batches;
    // 5000 marks span many batches; each must be read once and in order.
    for (int i = 0; i < 5000; ++i)
        batches += "<Mark index=\"" + std::to_string(i) + "\" type=\"2\"/>\n";
    const struct {
        const char* what;
        std::string file;
        std::vector<int> indices;
        const char* first_name;
    } cases[] = {
        {"markup beside the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE Track [<!ENTITY x \"y\">]>\n<!-- a -->" +
             marks_xml(" date=\"20090105\"", "<Mark index=\"4\" type=\"2\"/>") + "\n<!-- b -->\n",
         {4},
         ""},
        {"a quoted '>' and an escaped name",
         marks_xml(" date=\"20090105\"", "<Mark name=\"a>b &amp; c\" index=\"3\" type=\"5\">"
                                         "<Note>x</Note></Mark>"),
         {3},
         "a>b & c"},
        {"other children of Track and a second Marks",
         "<Track date=\"20090105\"><Other><Mark index=\"7\" type=\"5\"/></Other>"
         "<Marks/><Marks><Mark index=\"8\" type=\"5\"/></Marks></Track>",
         {},
         ""},
        {"the first Marks after other children",
         "<Track date=\"20090105\"><Other><Marks><Mark index=\"7\" type=\"5\"/></Marks></Other>"
         "<Marks><Mark index=\"8\" type=\"5\"/></Marks><Marks><Mark index=\"9\" type=\"5\"/>"
         "</Marks></Track>",
         {8},
         ""},
        {"a mark larger than a batch",
         marks_xml(" date=\"20090105\"",
                   "<Mark index=\"1\" type=\"2\"/><Mark name=\"" + note +
                       "\" index=\"2\" type=\"5\"/><Mark index=\"3\" type=\"2\"/>"),
         {1, 2, 3},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackMarks marks = load(c.file);
        EXPECT_TRUE(marks.has_date());
        std::vector<int> indices;
        for (const Mark& mark : marks.marks)
            indices.push_back(mark.index);
        EXPECT_EQ(indices, c.indices);
        if (!marks.marks.empty()) {
            EXPECT_EQ(platform::utf16_to_utf8(marks.marks[0].name), c.first_name);
        }
    }

    const TrackMarks many = load(marks_xml(" date=\"20090105\"", batches));
    ASSERT_EQ(many.marks.size(), 5000u);
    for (std::size_t i = 0; i < many.marks.size(); ++i)
        ASSERT_EQ(many.marks[i].index, static_cast<int>(i));
    // 5000 marks are within the bound, so the list is not marked as cut.
    EXPECT_FALSE(many.marks_cut);

    std::string most;
    // One more mark than the bound; the first `max_marks` are kept in order and the list is marked
    // as cut.
    for (std::size_t i = 0; i <= TrackMarks::max_marks; ++i)
        most += "<Mark index=\"" + std::to_string(i) + "\" type=\"3\"/>";
    const TrackMarks cut = load(marks_xml(" date=\"20090105\"", most));
    EXPECT_EQ(cut.marks.size(), TrackMarks::max_marks);
    EXPECT_TRUE(cut.marks_cut);
    EXPECT_EQ(cut.marks.back().index, static_cast<int>(TrackMarks::max_marks) - 1);
}

// What a marks file gives: whether it is one, its date and its marks as text, one line each.
struct Reading {
    bool read = false;
    std::string date;
    std::string marks;
    // A defaulted `==` compares all three fields, so a difference in date or in a single mark line
    // fails.
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    return out << (reading.read ? "read" : "refused") << " date '" << reading.date << "'\n"
               << reading.marks;
}

// One line per mark that `mark_read_xml` accepts; a refused mark adds nothing, so both readers are
// compared on the same text.
void add_mark_text(const fundo::XmlNode& element, std::string& text)
{
    Mark mark;
    if (!mark_read_xml(element, mark))
        return;
    text += platform::utf16_to_utf8(mark.name) + " " + std::to_string(mark.index) + " " +
            std::to_string(mark.kind) + " " + std::to_string(mark.value) +
            (mark.checked ? " checked\n" : "\n");
}

// The file read as the program reads any XML document: whole, then its Track and first Marks.
Reading whole_document_reading(const std::filesystem::path& file)
{
    Reading reading;
    const fundo::XmlNode document = fundo::xml_load_document(file.u16string());
    const fundo::XmlNode track = fundo::xml_find_child(document, u"Track");
    // The file counts as read only when a Track element was found.
    reading.read = track.node().type() == pugi::node_element;
    std::u16string date;
    fundo::xml_get_attribute(track, u"date", date);
    reading.date = platform::utf16_to_utf8(date);
    const fundo::XmlNode marks = fundo::xml_find_child(track, u"Marks");
    // Only element children of the first Marks are taken; text, comments and instructions there
    // are passed over.
    for (const pugi::xml_node child : marks.node().children()) {
        if (child.type() == pugi::node_element)
            add_mark_text(marks.handle_to(child), reading.marks);
    }
    return reading;
}

Reading streaming_reading(const std::string& bytes)
{
    Reading reading;
    MarksFileReader reader(
        [&](const fundo::XmlNode& element) { add_mark_text(element, reading.marks); });
    reading.read = reader.read(bytes);
    reading.date = platform::utf16_to_utf8(reader.date());
    // On refusal, a date or marks gathered before the failure are dropped, so the result equals
    // the whole-document reading of a file it refuses.
    if (!reading.read)
        reading = Reading{};
    return reading;
}

// Each UTF-16 unit becomes two bytes, high byte first when big-endian: for example, the unit
// 0x0041 becomes bytes 00 41, or 41 00 little-endian. The optional byte order mark goes first.
std::string utf16(const std::string& utf8, bool big_endian, bool byte_order_mark)
{
    std::string bytes;
    for (char16_t unit : (byte_order_mark ? u"\uFEFF" : u"") + platform::utf8_to_utf16(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The streaming reader reads exactly what the whole document gives, and refuses what it refuses,
// on the recorder's own files and on files other programs leave or a torn write cuts short.
TEST_F(MarksFile, TheStreamingReaderReadsWhatTheWholeDocumentReadingReads)
{
    TrackMarks written(base());
    written.date = marks_test::utc(2009, 1, 5, 10, 15, 0);
    written.marks = {Mark(u"", 0, mark_kind_track_begin, 1234.5, true),
                     Mark(u"Caf\u00e9 <&\"'> \u5c71 \U0001F600", 17, mark_kind_pushpin, 0.0, true),
                     Mark(std::u16string(3 * MarksFileReader::batch_bytes, u'n'), 18,
                          mark_kind_pushpin, 0.0, true),
                     Mark(u"", 40, mark_kind_break, 12.5, false)};
    ASSERT_TRUE(written.save());
    const std::string own = Sandbox::read(marks_file());
    const std::string mark =
        "<Mark name=\"a\" index=\"2\" type=\"5\" value=\"1.5\" checked=\"true\"/>";
    const std::string simple = marks_xml(" date=\"20090105T101500\"", mark);
    const std::string latin1_name = "<Mark name=\"Caf\xE9\" index=\"3\" type=\"5\"/>";
    const struct {
        const char* what;
        std::string file;
        // The number of marks in the whole document's reading. A case with 0 is expected to be
        // refused by both readers, not merely to hold no marks.
        std::size_t marks; // in the whole document's reading
    } cases[] = {
        {"the recorder's own file", own, 4},
        {"a NUL byte after the root", own + std::string(1, '\0'), 4},
        {"NUL bytes and a torn copy after the root", simple + std::string(64, '\0') + "<Mark ind",
         1},
        {"blanks after the root", simple + "  \n\t\r\n   ", 1},
        {"a comment after the root", own + "<!-- saved -->\n", 4},
        {"UTF-16 with its byte order mark", utf16(own, false, true), 4},
        {"UTF-16 big-endian with its byte order mark", utf16(own, true, true), 4},
        {"UTF-16 without a byte order mark", utf16(simple, false, false), 1},
        {"a declaration of Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
             marks_xml(" date=\"20090105\"", latin1_name),
         1},
        {"an apostrophe in a comment of the document type",
         "<!DOCTYPE Track [\n<!-- the user's marks -->\n<!ELEMENT Track (Marks)>\n]>\n" + simple,
         1},
        {"a quoted '>' and an ignored section in the document type",
         "<!DOCTYPE Track SYSTEM \"a>b\" [<![IGNORE[ ' \" ]]><!ENTITY e 'x>y'>]>" + simple, 1},
        {"a document type after the root", simple + "<!DOCTYPE Track>", 1},
        {"character data, comments and instructions in Marks",
         marks_xml(" date=\"20090105\"", "<![CDATA[<Mark index=\"8\" type=\"5\"/>]]>"
                                         "<!-- <Mark index=\"9\" type=\"5\"/> ' -->" +
                                             mark + "<?note a > b?><?xml x?>"),
         1},
        {"references and '>' in attribute values",
         marks_xml(" date='20090105'",
                   "<Mark name='&lt;&#x3e;&#62;&amp;&quot;&apos; \"q\" >' index='4' type='5'/>"),
         1},
        {"an instruction named Marks before Marks",
         "<Track date=\"20090105\"><?Marks?>" + std::string("<Marks>") + mark + "</Marks></Track>",
         0},
        {"an instruction named Track before the root", "<?Track?>" + simple, 0},
        {"a mismatched end tag outside Marks",
         "<Track date=\"20090105\"><Other><a></b></Other><Marks>" + mark + "</Marks></Track>", 0},
        {"a badly quoted attribute outside Marks",
         "<Track date=\"20090105\"><Other a='1'b='2'/><Marks>" + mark + "</Marks></Track>", 0},
        {"a document type inside the root",
         "<Track date=\"20090105\"><!DOCTYPE x><Marks>" + mark + "</Marks></Track>", 0},
        {"an element after the root", simple + "<Track/>", 0},
        {"text after the root", simple + "x", 0},
        {"a '<' at the end", simple + "\n<", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox::write(marks_file(), c.file);
        const Reading whole = whole_document_reading(marks_file());
        // Counting lines checks that the whole reading itself gives the expected marks before the
        // streaming reader is compared with it.
        EXPECT_EQ(std::count(whole.marks.begin(), whole.marks.end(), '\n'), c.marks) << whole;
        EXPECT_EQ(streaming_reading(c.file), whole);
    }
}

// An imported archive may hold a marks file of any length; each mark is reached once.
TEST_F(MarksFile, ALongFileLoadsEveryMark)
{
    // 100000 marks, 20 times the 5000 read above, all loaded in order, as the index of the last
    // mark shows.
    constexpr int count = 100000;
    std::string marks;
    for (int i = 0; i < count; ++i) {
        marks += "<Mark index=\"" + std::to_string(i) + "\" type=\"2\"/>";
    }
    const TrackMarks loaded = load(marks_xml(" date=\"20090105\"", marks));
    ASSERT_EQ(loaded.marks.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(loaded.marks.back().index, count - 1);
}

} // namespace
