/*
 * Checks the KMZ export and import path: the colour and number text written into KML, `KmzWriter`
 * building Doc.kml straight into an archive, `GoogleEarthKMZ` listing and extracting entries, and
 * `KmlDocument` loading placemarks. Writer tests add placemarks, tracks and track level files,
 * then close. The archive appears only once it is complete, and its Doc.kml is read back through
 * `kmz_test::entry_text` and pugixml. Reader tests feed archives built directly with minizip,
 * including damaged, truncated and oddly named ones, and expect failure to be reported rather than
 * files written outside the destination.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <pugixml.hpp>

#include "gps/kmz/google_earth_kmz.h"
#include "gps/kmz/kml_document.h"
#include "gps/kmz/kml_text.h"
#include "gps/kmz/kmz_writer.h"
#include "gps/track/track.h"
#include "gps/track/track_reader.h"
#include "kmz_support.h"

namespace {

std::string narrow(const std::u16string& text)
{
    // Each UTF-16 unit is cut to a byte, which is enough for the ASCII entry names shown in
    // failure messages.
    return std::string(text.begin(), text.end());
}

TEST(KmlText, ColoursAreAlphaBlueGreenRed)
{
    // KML orders colours as alpha, blue, green, red in hex. RGB (0, 0, 255) gives FF, FF, 00, 00,
    // and (255, 128, 0) gives FF, 00, 80, FF.
    EXPECT_EQ(kml_color(0, 0, 255), u"FFFF0000");
    EXPECT_EQ(kml_color(255, 128, 0), u"FF0080FF");
    EXPECT_EQ(kml_color(0x12, 0xAB, 0xCD), u"FFCDAB12");
}

TEST(KmlText, NumbersIgnoreTheUsersLocale)
{
    // The locale name is copied because a later `setlocale` call may overwrite the returned
    // string.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A German locale uses a decimal comma, which `kml_number` must not pick up.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no comma locale (tools/setup.sh makes one)";
    }
    // The output uses six decimals, so -0.1234567 rounds to -0.123457. EXPECT rather than ASSERT
    // is used so the locale restore below always runs.
    EXPECT_EQ(kml_number(4.0), u"4.000000");
    EXPECT_EQ(kml_number(-0.1234567), u"-0.123457");
    std::setlocale(LC_NUMERIC, before.c_str());
}

class KmzWriterTest : public ::testing::Test {
protected:
    std::u16string archive() const { return folder.wide("out.kmz"); }
    std::u16string program_folder() const { return folder.wide("program"); }

    // The program folder exists for most tests; one test points the writer at a folder that does
    // not exist.
    void SetUp() override { std::filesystem::create_directories(folder.file("program")); }

    pugi::xml_document written_kml()
    {
        pugi::xml_document document;
        const std::string text = kmz_test::entry_text(archive(), u"Doc.kml");
        // An entry that is missing or fails to read gives empty text, which fails the parse and is
        // printed.
        EXPECT_TRUE(document.load_string(text.c_str())) << text;
        return document;
    }

    test_support::ScratchFolder folder;
};

TEST_F(KmzWriterTest, WritesPointsBeforeLinesInTheGivenElementOrder)
{
    gps::Track track(folder.wide("track"));
    kmz_test::append_walk(track, 5);
    {
        KmzWriter writer(archive(), program_folder());
        // The range 0 to 100 over 5 points is clamped, so the line gets exactly 5 coordinates (see
        // the loop below).
        writer.add_track(track, 0, 100, u"line", u"a<br>b", {0, 0, 255}, 4.0, false);
        writer.add_placemark(track.point_at(0), u"first", u"d1", u"golf");
        // An unknown icon name still writes a placemark, but its Icon element stays empty.
        writer.add_placemark(track.point_at(1), u"second", u"d2", u"no-such-icon");
        EXPECT_TRUE(writer.close());
        // A second close succeeds as well.
        EXPECT_TRUE(writer.close());
    }
    // Nothing was staged as a Doc.kml in the program folder.
    EXPECT_FALSE(std::filesystem::exists(folder.file("program/Doc.kml")));
    pugi::xml_document kml = written_kml();
    const pugi::xml_node root = kml.document_element();
    EXPECT_STREQ(root.name(), "kml");
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://earth.google.com/kml/2.1");
    std::vector<std::string> names;
    // The line was added first, yet both placemarks precede it in the document.
    for (pugi::xml_node placemark : root.child("Document").children()) {
        names.push_back(placemark.child_value("name"));
        std::vector<std::string> order;
        for (pugi::xml_node child : placemark.children()) {
            order.push_back(child.name());
        }
        const bool is_line = !placemark.child("LineString").empty();
        // Every placemark holds description, name and Style, followed by Point or LineString, in
        // that order.
        EXPECT_EQ(order, (std::vector<std::string>{"description", "name", "Style",
                                                   is_line ? "LineString" : "Point"}));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "line"}));

    const pugi::xml_node first = root.child("Document").first_child();
    const pugi::xml_node icon = first.child("Style").child("IconStyle").child("Icon");
    // The golf icon maps to the same palette cell that the icon palette test expects: palette-2 at
    // 160, 192.
    EXPECT_STREQ(icon.child_value("href"), "root://icons/palette-2.png");
    EXPECT_STREQ(icon.child_value("x"), "160");
    EXPECT_STREQ(icon.child_value("y"), "192");
    EXPECT_STREQ(icon.child_value("w"), "32");
    EXPECT_STREQ(icon.child_value("h"), "32");
    gps::Point stored = track.point_at(0);
    char expected[100];
    // The coordinates use `%f` for longitude, then latitude, with a height of 0.
    std::snprintf(expected, sizeof expected, "%f,%f,0", stored.longitude, stored.latitude);
    EXPECT_STREQ(first.child("Point").child_value("coordinates"), expected);
    const pugi::xml_node second = first.next_sibling();
    EXPECT_TRUE(second.child("Style").child("IconStyle").child("Icon").first_child().empty());

    const pugi::xml_node line = second.next_sibling();
    EXPECT_STREQ(line.child_value("description"), "a<br>b");
    EXPECT_STREQ(line.child("Style").child("LineStyle").child_value("color"), "FFFF0000");
    EXPECT_STREQ(line.child("Style").child("LineStyle").child_value("width"), "4.000000");
    const pugi::xml_node string = line.child("LineString");
    // Both extrude and tessellate are written as 1.
    EXPECT_STREQ(string.child_value("extrude"), "1");
    EXPECT_STREQ(string.child_value("tessellate"), "1");
    std::string coordinates;
    // Every vertex, including the last, is followed by a space.
    for (int i = 0; i < 5; ++i) {
        stored = track.point_at(i);
        std::snprintf(expected, sizeof expected, "%f,%f,0 ", stored.longitude, stored.latitude);
        coordinates += expected;
    }
    EXPECT_EQ(string.child_value("coordinates"), coordinates);
}

TEST_F(KmzWriterTest, TrackRangesAreClampedAndClosedLinesReturnToTheStart)
{
    gps::Track track(folder.wide("track"));
    // 3000 points make the writer read across block boundaries.
    kmz_test::append_walk(track, 3000); // more than two read blocks
    {
        KmzWriter writer(archive(), program_folder());
        // A range that starts past the last point gives an empty coordinate list, not an error.
        writer.add_track(track, 5000, 6000, u"beyond", u"", {}, 1.0, true);
        // The end index is exclusive, so the range 1 to 3 gives points 1 and 2. Because the line
        // is closed it goes back to point 1, which gives "one two one".
        writer.add_track(track, 1, 3, u"closed", u"", {}, 1.0, true);
        // A closed range of a single point does not repeat it.
        writer.add_track(track, 2, 3, u"single", u"", {}, 1.0, true);
        writer.add_track(track, 0, 3000, u"all", u"", {}, 1.0, false);
        ASSERT_TRUE(writer.close());
    }
    pugi::xml_document kml = written_kml();
    std::vector<std::string> texts;
    for (pugi::xml_node placemark : kml.document_element().child("Document").children()) {
        texts.push_back(placemark.child("LineString").child_value("coordinates"));
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "");
    char one[100];
    char two[100];
    const gps::Point p1 = track.point_at(1);
    const gps::Point p2 = track.point_at(2);
    std::snprintf(one, sizeof one, "%f,%f,0 ", p1.longitude, p1.latitude);
    std::snprintf(two, sizeof two, "%f,%f,0 ", p2.longitude, p2.latitude);
    EXPECT_EQ(texts[1], std::string(one) + two + one);
    EXPECT_EQ(texts[2], two);
    std::string all;
    // The expected text comes from a separate `TrackReader`, not from the writer's own reading.
    gps::TrackReader reader(track, 100);
    for (std::int32_t i = 0; i < 3000; ++i) {
        gps::Point point;
        ASSERT_TRUE(reader.read_point(i, point));
        char text[100];
        std::snprintf(text, sizeof text, "%f,%f,0 ", point.longitude, point.latitude);
        all += text;
    }
    EXPECT_EQ(texts[3], all);
}

TEST_F(KmzWriterTest, ALeftOverStagedDocumentIsDiscarded)
{
    {
        // Leaves a Doc.kml in the program folder, as a previous run might.
        KmlDocument stale(program_folder() + u"/Doc.kml");
        stale.add_point(u"stale", u"", u"", 1.0, 2.0);
        ASSERT_TRUE(stale.save());
    }
    // The stale file loads with one point, so its absence from the archive below is the writer's
    // doing.
    KmlDocument reloaded(program_folder() + u"/Doc.kml");
    EXPECT_EQ(reloaded.point_count(), 1);
    gps::Point point = track_test::fix(3.0, 4.0);
    {
        KmzWriter writer(archive(), program_folder());
        writer.add_placemark(point, u"fresh", u"", u"coffee");
    } // the destructor completes the archive
    pugi::xml_document kml = written_kml();
    std::vector<std::string> names;
    for (pugi::xml_node placemark : kml.document_element().child("Document").children()) {
        names.push_back(placemark.child_value("name"));
    }
    // Only the new placemark appears, and the stale point is not merged in.
    EXPECT_EQ(names, std::vector<std::string>{"fresh"});
}

TEST_F(KmzWriterTest, TheKmlGoesStraightIntoTheArchiveAndNothingIsStagedInTheProgramFolder)
{
    // Lists whatever the program folder holds at the moment of the call.
    const auto staged = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file("program")))
            names.push_back(entry.path().filename().string());
        return names;
    };
    gps::Track track(folder.wide("track"));
    kmz_test::append_walk(track, 3);
    track.flush();
    {
        KmzWriter writer(archive(), program_folder());
        writer.add_placemark(track.point_at(0), u"start", u"", u"golf");
        writer.add_track(track, 0, 3, u"run", u"", {0, 0, 255}, 4.0, false);
        EXPECT_TRUE(writer.add_file(gps::Track::level_path(folder.wide("track"), 0), u""));
        EXPECT_TRUE(staged().empty());
        // While the writer is open, no archive exists at the target path.
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.kmz"))) << "only once complete";
        EXPECT_TRUE(writer.close());
    }
    EXPECT_TRUE(staged().empty());
    // Both the placemark and the line reached the archive.
    EXPECT_EQ(written_kml().document_element().child("Document").select_nodes("Placemark").size(),
              2u);

    // The program folder need not even be writable: the document never touches it.
    KmzWriter elsewhere(archive(), folder.wide("no/such/folder"));
    // The program folder does not exist, and the export still succeeds.
    elsewhere.add_placemark(track.point_at(1), u"again", u"", u"golf");
    EXPECT_TRUE(elsewhere.close());
    // The second export replaced the archive, so its first placemark is the new one.
    EXPECT_STREQ(
        written_kml().document_element().child("Document").child("Placemark").child_value("name"),
        "again");
}

TEST_F(KmzWriterTest, TrackFilesGoIntoTheArchiveAndReadBackSafely)
{
    gps::Track track(folder.wide("track"));
    kmz_test::append_walk(track, 40);
    track.flush();
    {
        KmzWriter writer(archive(), program_folder());
        for (int level = 0; level < gps::Track::kLevels; ++level) {
            ASSERT_TRUE(writer.add_file(gps::Track::level_path(folder.wide("track"), level), u""));
        }
        ASSERT_TRUE(writer.close());
    }
    // Opened for writing, the archive lists no entries. Abandoning it makes close report failure,
    // and the archive is still readable below.
    gps::GoogleEarthKMZ written(archive(), gps::GoogleEarthKMZ::write_mode);
    EXPECT_TRUE(written.list().empty());
    written.abandon(u"test only looks");
    EXPECT_FALSE(written.close());

    gps::GoogleEarthKMZ kmz(archive(), gps::GoogleEarthKMZ::read_mode);
    const std::vector<std::u16string> names = kmz.list();
    // The archive holds the level files followed by Doc.kml.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.back(), u"Doc.kml");
    std::filesystem::create_directories(folder.file("imported"));
    for (const std::u16string& name : names) {
        EXPECT_TRUE(kmz.extract(name, folder.wide("imported"))) << narrow(name);
    }
    // Asking for a name that is not in the archive fails, but does not set `failed()`.
    EXPECT_FALSE(kmz.extract(u"track.10", folder.wide("imported")));
    EXPECT_FALSE(kmz.failed());
    // The extracted level file is byte-for-byte the one that was written.
    EXPECT_EQ(folder.read("imported/track.0"), folder.read("track.0"));
    gps::Track imported(folder.wide("imported/track"));
    EXPECT_EQ(imported.get_count(0), 40);
    // The extracted files open as a track with all 40 points, and its levels agree.
    EXPECT_TRUE(imported.check_levels());
}

TEST_F(KmzWriterTest, AFailedExportLeavesTheOldArchiveAndSaysSo)
{
    folder.write("out.kmz", "the old archive");
    {
        KmzWriter writer(archive(), program_folder());
        writer.add_placemark(track_test::fix(1, 2), u"p", u"", u"golf");
        // A missing input file fails `add_file` and then makes close fail as well.
        EXPECT_FALSE(writer.add_file(folder.wide("missing.0"), u""));
        EXPECT_FALSE(writer.close());
    }
    // The old archive is unchanged, and nothing was staged in the program folder.
    EXPECT_EQ(folder.read("out.kmz"), "the old archive");
    EXPECT_FALSE(std::filesystem::exists(folder.file("program/Doc.kml")));

    // An archive in a folder that does not exist cannot be written, so close reports false.
    KmzWriter nowhere(folder.wide("no/such/folder/x.kmz"), program_folder());
    EXPECT_FALSE(nowhere.close());
}

// An archive with entries named as a hostile sender chooses.
void write_raw_archive(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries)
{
    // minizip is used directly so that entry names go in exactly as given, without passing through
    // `KmzWriter`.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries) {
        // A zeroed info struct gives each entry zero timestamps and attributes.
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

TEST_F(KmzWriterTest, HostileEntriesNeverLeaveTheDestination)
{
    const std::string path = folder.file("hostile.kmz").string();
    // The names cover parent steps with both separator styles, a name that resolves to a folder, a
    // directory entry, a lone dot and an absolute path.
    write_raw_archive(path, {{"../escape.0", "a"},
                             {"..\\..\\win.0", "b"},
                             {"sub/..", "c"},
                             {"dir/", ""},
                             {".", "d"},
                             {"/abs/track.1", "e"}});
    std::filesystem::create_directories(folder.file("dest/inner"));
    const std::u16string destination = folder.wide("dest/inner");
    gps::GoogleEarthKMZ kmz(folder.wide("hostile.kmz"), gps::GoogleEarthKMZ::read_mode);
    const std::vector<std::u16string> names = kmz.list();
    ASSERT_EQ(names.size(), 6u);
    std::vector<bool> extracted;
    for (const std::u16string& name : names) {
        extracted.push_back(kmz.extract(name, destination));
    }
    // Names ending in a file are extracted under their last component: escape.0, win.0 and
    // track.1. Names that end in "..", "/" or "." are refused.
    EXPECT_EQ(extracted, (std::vector<bool>{true, true, false, false, false, true}));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file("dest"))) {
        files.push_back(std::filesystem::relative(entry.path(), folder.file("dest")).string());
    }
    std::sort(files.begin(), files.end());
    // Every extracted file lands directly in dest/inner, and nothing is created beside it.
    EXPECT_EQ(files, (std::vector<std::string>{"inner", "inner/escape.0", "inner/track.1",
                                               "inner/win.0"}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("escape.0")));
}

TEST_F(KmzWriterTest, DamagedAndTruncatedArchivesFailClearly)
{
    const std::string path = folder.file("good.kmz").string();
    std::string noise;
    // A linear congruential generator fills 50000 bytes that barely compress, so offset 1000 falls
    // inside the first entry's deflated data.
    for (std::uint32_t i = 0, state = 12345; i < 50000; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    write_raw_archive(path, {{"track.0", noise}, {"Doc.kml", "<kml/>"}});
    std::string bytes = folder.read("good.kmz");
    std::filesystem::create_directories(folder.file("dest"));

    std::string damaged = bytes;
    // XOR with 0x55 flips four bits of one byte.
    damaged[1000] ^= 0x55; // inside the first entry's deflated data
    folder.write("damaged.kmz", damaged);
    {
        gps::GoogleEarthKMZ kmz(folder.wide("damaged.kmz"), gps::GoogleEarthKMZ::read_mode);
        // Extraction fails, `failed()` is set, the error names the entry, and no partial file is
        // left behind.
        EXPECT_FALSE(kmz.extract(u"track.0", folder.wide("dest")));
        EXPECT_TRUE(kmz.failed());
        ASSERT_FALSE(kmz.errors().empty());
        EXPECT_NE(narrow(kmz.errors().front()).find("track.0"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder.file("dest/track.0")));
    }
    // The archive is cut at four points: short of its last 30 bytes, at half its size, at 10
    // bytes, and at zero bytes. Every cut must list nothing, refuse extraction and report failure.
    for (std::size_t cut : {bytes.size() - 30, bytes.size() / 2, std::size_t{10}, std::size_t{0}}) {
        folder.write("cut.kmz", bytes.substr(0, cut));
        gps::GoogleEarthKMZ kmz(folder.wide("cut.kmz"), gps::GoogleEarthKMZ::read_mode);
        EXPECT_TRUE(kmz.list().empty()) << cut;
        EXPECT_FALSE(kmz.extract(u"track.0", folder.wide("dest"))) << cut;
        EXPECT_TRUE(kmz.failed()) << cut;
    }
    // A missing archive is reported as failed as soon as it is opened.
    gps::GoogleEarthKMZ missing(folder.wide("missing.kmz"), gps::GoogleEarthKMZ::read_mode);
    EXPECT_TRUE(missing.failed());
    EXPECT_FALSE(missing.errors().empty());
    // The mode value 2 is treated as neither reading nor writing, so listing, adding and closing
    // all fail.
    gps::GoogleEarthKMZ neither(folder.wide("x.kmz"), 2);
    EXPECT_TRUE(neither.list().empty());
    EXPECT_FALSE(neither.add_file(folder.wide("x"), u""));
    EXPECT_FALSE(neither.close());
    // None of the failed reads above left track.0 in the destination.
    EXPECT_FALSE(std::filesystem::exists(folder.file("dest/track.0")));
}

TEST(KmlDocument, LoadsOnlyPlacemarksAndWritesThemAgain)
{
    test_support::ScratchFolder folder;
    // Only the first two placemarks count. The comment, the placemark whose Point has no
    // coordinates and the Folder are skipped.
    folder.write(
        "in.kml",
        "<?xml version=\"1.0\"?><kml xmlns=\"http://earth.google.com/kml/2.1\"><Document>"
        "<!-- note "
        "--><Placemark><name>p</name><Point><coordinates>1,2,0</coordinates></Point></Placemark>"
        "<Placemark><name>l</name><LineString><coordinates>1,2,0 3,4,0 "
        "</coordinates></LineString></Placemark>"
        "<Placemark><name>bare</name><Point/></Placemark><Folder/></Document></kml>");
    KmlDocument document(folder.wide("in.kml"));
    EXPECT_EQ(document.point_count(), 1);
    EXPECT_EQ(document.line_count(), 1);
    // After saving, the document's counts read zero, while the file reloaded below still holds one
    // point and one line.
    EXPECT_TRUE(document.save());
    EXPECT_EQ(document.point_count(), 0);
    KmlDocument again(folder.wide("in.kml"));
    EXPECT_EQ(again.point_count(), 1);
    EXPECT_EQ(again.line_count(), 1);

    // Empty text, an unclosed root, a root other than kml, and a placemark outside any Document
    // all load with no placemarks.
    for (const char* text :
         {"", "<kml>", "<other><Document/></other>", "<kml><Placemark/></kml>"}) {
        folder.write("bad.kml", text);
        KmlDocument bad(folder.wide("bad.kml"));
        EXPECT_EQ(bad.point_count() + bad.line_count(), 0) << text;
    }
}

} // namespace
