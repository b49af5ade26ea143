// Opening track archives from the track list on real files: the import folder, the levels
// check, the write-back of changed marks, and hostile archives that must change nothing but
// the import folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "app/document/document.h"
#include "app/track/stored_track.h"
#include "app/track/track_import.h"
#include "base/zip/zip_reader.h"
#include "base/zip/zip_writer.h"
#include "platform/files/file_system.h"
#include "platform/text/utf8.h"
#include "support/document_sandbox.h"
#include "support/marks_sandbox.h"
#include "tests/gps/kmz_support.h"
#include "tests/support/peak_memory.h"
#include "tests/support/peer_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

using Files = std::map<std::string, std::string>;

const DateTime start = marks_test::utc(2009, 1, 5, 10, 0, 0);

// Every file under root, by its path relative to root, with its bytes; the import folder left
// out.
Files files_under(const fs::path& root)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        if (entry.is_regular_file() && relative.string().find("tracks/imported") != 0) {
            files[relative.string()] = ScratchFolder::read_file(entry.path());
        }
    }
    return files;
}

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> entry_names(const fs::path& archive)
{
    ZipReader zip(archive.u16string());
    std::vector<std::string> names;
    for (const std::u16string& name : zip.get_file_names()) {
        names.push_back(platform::utf16_to_utf8(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string entry_text(const fs::path& archive, const std::u16string& name)
{
    return kmz_test::entry_text(archive.u16string(), name);
}

// The names of the placemarks of a KML text.
std::vector<std::string> placemark_names(const std::string& kml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(kml.c_str())) << kml;
    std::vector<std::string> names;
    for (pugi::xml_node node : document.child("kml").child("Document").children("Placemark")) {
        names.push_back(node.child_value("name"));
    }
    return names;
}

std::uint64_t bytes_under(const fs::path& folder)
{
    std::uint64_t bytes = 0;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                bytes += entry.file_size();
            }
        }
    }
    return bytes;
}

// A volume of `capacity` bytes that holds the files under `folder`, measured whenever it is
// asked, as the file system would.
class SmallVolume {
public:
    SmallVolume(fs::path folder, std::uint64_t capacity)
    {
        platform::set_volume_space_for_tests(
            [folder = std::move(folder), capacity](const std::u16string&) {
                const std::uint64_t used = std::min(bytes_under(folder), capacity);
                return platform::VolumeSpace{capacity - used, capacity};
            });
    }
    ~SmallVolume() { platform::set_volume_space_for_tests({}); }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
};

// A marks file of the given dated track with one line a mark, as the recorder writes them.
std::string marks_file(const std::vector<std::string>& lines)
{
    std::string text = "<Track date=\"20090105T100000\">\n\t<Marks>\n";
    for (const std::string& line : lines) {
        text += "\t\t" + line + "\n";
    }
    return text + "\t</Marks>\n</Track>\n";
}

std::string mark_line(const std::string& name, int index, int kind)
{
    return "<Mark name=\"" + name + "\" index=\"" + std::to_string(index) + "\" type=\"" +
           std::to_string(kind) + "\" value=\"0.000000\" checked=\"true\" />";
}

class TrackImportTest : public testing::Test {
protected:
    fs::path imported() const { return sandbox_.app() / "tracks" / "imported"; }
    fs::path archive(const std::string& name) const { return sandbox_.track_folder() / name; }

    // The files of a recorded track of count points with the marks, as the store writes them,
    // by file name ("track.0" ... "track.9", "track.xml").
    Files recorded(int count, const MarkList& marks, bool dated = true)
    {
        const fs::path folder = source_.path() / std::to_string(++tracks_made_);
        fs::create_directories(folder);
        {
            StoredTrack stored((folder / "track").u16string());
            if (dated) {
                stored.date = start;
            }
            for (const gps::Point& point : marks_test::walk(start, count)) {
                EXPECT_TRUE(stored.track.append(point, false));
            }
            stored.marks = marks;
        }
        Files files;
        for (const std::string& name : names_in(folder)) {
            files[name] = ScratchFolder::read_file(folder / name);
        }
        return files;
    }

    // An archive of the given entries (name to bytes), written by our zip writer.
    fs::path archive_of(const std::string& name, const Files& entries) const
    {
        fs::create_directories(sandbox_.track_folder());
        const fs::path path = archive(name);
        ZipWriter zip(path.u16string());
        for (const auto& [entry, bytes] : entries) {
            EXPECT_TRUE(zip.add_bytes(platform::utf8_to_utf16(entry), bytes)) << entry;
        }
        EXPECT_TRUE(zip.close());
        return path;
    }

    // An archive as the recorder's export writes it, with lines, placemarks and the track's
    // files.
    fs::path exported(const std::string& name, int count, const MarkList& marks)
    {
        const Files files = recorded(count, marks);
        const fs::path folder = source_.path() / "export";
        fs::create_directories(folder);
        for (const auto& [file, bytes] : files) {
            ScratchFolder::write_file(folder / file, bytes);
        }
        auto track = std::make_unique<StoredTrack>((folder / "track").u16string());
        fs::create_directories(sandbox_.track_folder());
        EXPECT_EQ(document_.export_kmz(track, archive(name).u16string()), ExportResult::exported);
        fs::remove_all(folder);
        return archive(name);
    }

    // The entries of an archive, by name, with their bytes.
    static Files entries_of(const fs::path& path)
    {
        Files entries;
        for (const std::string& name : entry_names(path)) {
            entries[name] = entry_text(path, platform::utf8_to_utf16(name));
        }
        return entries;
    }

    app_test::DocumentSandbox sandbox_{"UTC0"};
    Document document_;
    ScratchFolder source_;
    int tracks_made_ = 0;
};

const MarkList walk_marks{Mark(u"", 0, mark_kind_track_begin, 250.0, true),
                          Mark(u"", 12, mark_kind_break, 60.0, true),
                          Mark(u"", 30, mark_kind_disconnect, 0.0, true)};

TEST_F(TrackImportTest, ChangedMarksAreWrittenBackAndPeersReadTheArchive)
{
    const fs::path path = exported("2009-01-05.kmz", 30, walk_marks);

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track)
        << platform::utf16_to_utf8(import.problem());
    ASSERT_NE(import.track(), nullptr);
    EXPECT_EQ(import.track()->point_count(), 30);
    // The Disconnect at point 30 of 30 stood for a next point that never came: the archive, a
    // finished track, leaves it out.
    const MarkList archived(walk_marks.begin(), walk_marks.end() - 1);
    EXPECT_EQ(import.track()->marks.size(), 2u);
    EXPECT_FALSE(import.levels_rebuilt());
    EXPECT_TRUE(marks_lists_equal(import.opened_marks(), archived));
    EXPECT_EQ(
        names_in(imported()),
        (std::vector<std::string>{"track.0", "track.1", "track.2", "track.3", "track.4", "track.5",
                                  "track.6", "track.7", "track.8", "track.9", "track.xml"}));

    // What the view does: a pushpin is added out of order and the stop is deselected.
    import.track()->marks.push_back(Mark(u"Summit", 20, mark_kind_pushpin, 0.0, true));
    import.track()->marks[1].checked = false;
    ASSERT_EQ(import.finish(document_), TrackImport::Finished::written);
    EXPECT_EQ(import.track(), nullptr);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    EXPECT_EQ(entry_names(path),
              (std::vector<std::string>{"Doc.kml", "track.0", "track.1", "track.2", "track.3",
                                        "track.4", "track.5", "track.6", "track.7", "track.8",
                                        "track.9", "track.xml"}));
    TrackImport again(path.u16string());
    ASSERT_EQ(again.open(), TrackImport::Opened::track);
    const MarkList& marks = again.track()->marks;
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[2].name, u"Summit");
    EXPECT_EQ(marks[2].index, 20);
    EXPECT_FALSE(marks[1].checked);
    EXPECT_EQ(again.finish(document_), TrackImport::Finished::unchanged);

    // The document keeps its lines and placemarks: the two runs now, and the stop.
    const std::vector<std::string> names = placemark_names(entry_text(path, u"Doc.kml"));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.find("Summit") == 0; }),
              2);

    if (!peer::have("ogr2ogr")) {
        GTEST_SKIP() << "ogr2ogr is not installed (tools/setup.sh installs gdal-bin)";
    }
    const std::string json =
        peer::run("ogr2ogr -f GeoJSON /vsistdout/ '" + path.string() + "' 2>/dev/null");
    std::size_t features = 0;
    std::size_t lines = 0;
    for (std::size_t at = json.find("\"Feature\""); at != std::string::npos;
         at = json.find("\"Feature\"", at + 1)) {
        ++features;
    }
    for (std::size_t at = json.find("\"LineString\""); at != std::string::npos;
         at = json.find("\"LineString\"", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(features, 5u) << json;
    EXPECT_EQ(lines, 2u) << json;
    EXPECT_NE(json.find("Summit"), std::string::npos) << json;
}

TEST_F(TrackImportTest, OpeningWithoutChangesLeavesTheArchiveUntouched)
{
    const fs::path path = exported("2009-01-05.kmz", 30, walk_marks);
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(path, stamp);
    const std::string bytes = ScratchFolder::read_file(path);

    for (int run = 0; run < 2; ++run) {
        TrackImport import(path.u16string());
        ASSERT_EQ(import.open(), TrackImport::Opened::track);
        // A name is not part of what the archive must keep up to date.
        import.track()->marks[0].name = u"renamed";
        EXPECT_EQ(import.finish(document_), TrackImport::Finished::unchanged);
    }
    EXPECT_EQ(ScratchFolder::read_file(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_EQ(names_in(sandbox_.track_folder()), std::vector<std::string>{"2009-01-05.kmz"});
}

// An archive of two evenings a day apart, as a recorder left on writes it: the view opens
// every point of both, in the order recorded, with the pushpin of the second evening on its
// point, and the archive is not written again.
TEST_F(TrackImportTest, AnArchiveOfTwoEveningsOpensWithEveryPoint)
{
    const fs::path folder = source_.path() / "evenings";
    fs::create_directories(folder);
    std::vector<gps::Point> points = marks_test::walk(start, 200);
    for (const gps::Point& point : marks_test::walk(marks_test::utc(2009, 1, 6, 10, 15, 0), 300))
        points.push_back(point);
    {
        StoredTrack stored((folder / "track").u16string());
        stored.date = start;
        for (const gps::Point& point : points)
            ASSERT_TRUE(stored.track.append(point, false));
        stored.marks = {Mark(u"", 0, mark_kind_track_begin, 0.0, true),
                        Mark(u"", 200, mark_kind_disconnect, 0.0, true),
                        Mark(u"Summit", 450, mark_kind_pushpin, 0.0, true)};
    }
    auto stored = std::make_unique<StoredTrack>((folder / "track").u16string());
    fs::create_directories(sandbox_.track_folder());
    const fs::path path = archive("2009-01-05.kmz");
    ASSERT_EQ(document_.export_kmz(stored, path.u16string()), ExportResult::exported);
    const std::string bytes = ScratchFolder::read_file(path);

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    EXPECT_FALSE(import.levels_rebuilt());
    ASSERT_EQ(import.track()->point_count(), 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(
            import.track()->track.point_at(i).time.equals(points[static_cast<std::size_t>(i)].time))
            << i;
    ASSERT_EQ(import.track()->marks.size(), 3u);
    EXPECT_EQ(import.track()->marks[2].index, 450);
    EXPECT_EQ(import.finish(document_), TrackImport::Finished::unchanged);
    EXPECT_EQ(ScratchFolder::read_file(path), bytes);
}

// A foreign archive with level 0 and marks only: files of an earlier import are gone, the
// missing levels are rebuilt, and the archive is written again with them although no mark
// changed.
TEST_F(TrackImportTest, AnEarlierImportNeverMixesInAndRebuiltLevelsAreWrittenBack)
{
    Files files = recorded(40, walk_marks);
    const fs::path path = archive_of("foreign.kmz", {{"data/track.0", files["track.0"]},
                                                     {"track.xml", files["track.xml"]},
                                                     {"readme.txt", "not a track file"}});
    fs::create_directories(imported());
    const Files stale = recorded(5, {Mark(u"old", 0, mark_kind_pushpin, 0.0, true)});
    for (const auto& [name, bytes] : stale) {
        ScratchFolder::write_file(imported() / name, bytes);
    }
    ScratchFolder::write_file(imported() / "other.3", "left over");

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    EXPECT_TRUE(import.levels_rebuilt());
    EXPECT_TRUE(import.track()->track.check_levels());
    EXPECT_EQ(import.track()->point_count(), 40);
    EXPECT_TRUE(marks_lists_equal(import.track()->marks, walk_marks));
    EXPECT_FALSE(fs::exists(imported() / "other.3"));
    EXPECT_FALSE(fs::exists(imported() / "readme.txt"));

    EXPECT_EQ(import.finish(document_), TrackImport::Finished::written);
    const std::vector<std::string> names = entry_names(path);
    EXPECT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "Doc.kml");
    TrackImport again(path.u16string());
    ASSERT_EQ(again.open(), TrackImport::Opened::track);
    EXPECT_FALSE(again.levels_rebuilt());
    EXPECT_EQ(again.track()->point_count(), 40);
}

// Entry names that climb out of the folder, with either separator or from the root, land in
// the import folder under their last component, and nowhere else.
TEST_F(TrackImportTest, PathEscapesLandInsideTheImportFolder)
{
    Files files = recorded(20, walk_marks);
    const fs::path path = archive_of("escape.kmz", {{"../track.xml", files["track.xml"]},
                                                    {"..\\..\\track.0", files["track.0"]},
                                                    {"/tmp/track.1", files["track.1"]},
                                                    {"C:\\Windows\\track.2", files["track.2"]},
                                                    {"..", "dots"},
                                                    {"a/../.", "dots"},
                                                    {"../escaped.5", "a level of another track"}});
    const Files before = files_under(sandbox_.app());

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    EXPECT_EQ(import.track()->point_count(), 20);
    // The Disconnect mark at point 30 lies beyond the track's end and is kept as read.
    EXPECT_EQ(import.track()->marks.size(), 3u);
    EXPECT_EQ(ScratchFolder::read_file(imported() / "escaped.5"), "a level of another track");
    EXPECT_EQ(files_under(sandbox_.app()), before);
    EXPECT_FALSE(fs::exists(sandbox_.app() / "tracks" / "track.xml"));
    EXPECT_FALSE(fs::exists(sandbox_.app() / "track.0"));

    // Levels 3 to 9 were missing; the archive written back holds plain names only.
    EXPECT_TRUE(import.levels_rebuilt());
    EXPECT_EQ(import.finish(document_), TrackImport::Finished::written);
    EXPECT_EQ(entry_names(path),
              (std::vector<std::string>{"Doc.kml", "escaped.5", "track.0", "track.1", "track.2",
                                        "track.3", "track.4", "track.5", "track.6", "track.7",
                                        "track.8", "track.9", "track.xml"}));
}

// Archives that must be refused: the user is told (the caller shows the message for anything
// but Opened::track), the archive and everything outside the import folder stay as they were,
// and the import folder is left empty.
TEST_F(TrackImportTest, HostileArchivesAreRefusedAndChangeNothingOutside)
{
    Files files = recorded(20, walk_marks);
    const Files undated = recorded(20, walk_marks, false);
    const std::string bomb(8u * 1024u * 1024u, '\0');

    // A stored archive whose one entry's data is flipped after it was written.
    const auto damaged = [&](const std::string& name) {
        const fs::path path =
            archive_of(name, {{"track.xml", files["track.xml"]}, {"track.0", files["track.0"]}});
        std::string bytes = ScratchFolder::read_file(path);
        const auto field = [&](std::size_t at, int size) {
            std::size_t value = 0;
            for (int i = size - 1; i >= 0; --i) {
                value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
            }
            return value;
        };
        // The first local entry is "track.0"; a byte in the middle of its data is spoilt.
        const std::size_t data = 30 + field(26, 2) + field(28, 2);
        bytes[data + field(18, 4) / 2] ^= 0x55;
        ScratchFolder::write_file(path, bytes);
        return path;
    };
    // An archive whose directory entry of its second file is spoilt: a listing ends there.
    const auto cut_directory = [&](const std::string& name) {
        const fs::path path =
            archive_of(name, {{"track.0", files["track.0"]}, {"track.xml", files["track.xml"]}});
        std::string bytes = ScratchFolder::read_file(path);
        const std::string signature("PK\x01\x02", 4);
        bytes[bytes.find(signature, bytes.find(signature) + 1) + 2] = 'X';
        ScratchFolder::write_file(path, bytes);
        return path;
    };
    const auto plain = [&](const std::string& name, const std::string& bytes) {
        fs::create_directories(sandbox_.track_folder());
        ScratchFolder::write_file(archive(name), bytes);
        return archive(name);
    };

    const struct {
        const char* what;
        fs::path path;
        TrackImport::Opened expected;
        ImportLimits limits;
    } cases[] = {
        {"not zip",
         plain("text.kmz", "This is a text, not a zip archive.\n"),
         TrackImport::Opened::not_an_archive,
         {}},
        {"empty file", plain("empty.kmz", ""), TrackImport::Opened::not_an_archive, {}},
        {"cut short",
         plain("cut.kmz", std::string("PK\x03\x04") + "\x14"),
         TrackImport::Opened::not_an_archive,
         {}},
        {"zip bomb",
         archive_of("bomb.kmz", {{"track.xml", files["track.xml"]}, {"track.0", bomb}}),
         TrackImport::Opened::too_large,
         {}},
        {"over the size limit", archive_of("big.kmz", files), TrackImport::Opened::too_large,
         ImportLimits{1000, 1024, 1024u * 1024u, 100}},
        {"too many entries", archive_of("many.kmz", files), TrackImport::Opened::too_large,
         ImportLimits{1u << 20, 5, 1024u * 1024u, 100}},
        {"damaged data", damaged("crc.kmz"), TrackImport::Opened::damaged, {}},
        {"damaged directory", cut_directory("directory.kmz"), TrackImport::Opened::damaged, {}},
        {"no dated marks", archive_of("undated.kmz", undated), TrackImport::Opened::no_track, {}},
        {"no marks file",
         archive_of("nomarks.kmz", {{"track.0", files["track.0"]}}),
         TrackImport::Opened::no_track,
         {}},
        {"no track files",
         archive_of("docs.kmz", {{"Doc.kml", "<kml/>"}}),
         TrackImport::Opened::no_track,
         {}},
    };
    fs::create_directories(imported());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder::write_file(imported() / "track.xml", files["track.xml"]);
        const std::string bytes = ScratchFolder::read_file(c.path);
        const Files before = files_under(sandbox_.app());
        const Files archives = files_under(sandbox_.track_folder());

        TrackImport import(c.path.u16string(), TrackImport::default_folder, c.limits);
        EXPECT_EQ(import.open(), c.expected);
        EXPECT_EQ(import.track(), nullptr);
        EXPECT_FALSE(import.problem().empty());
        EXPECT_EQ(import.finish(document_), TrackImport::Finished::unchanged);

        EXPECT_EQ(ScratchFolder::read_file(c.path), bytes);
        EXPECT_EQ(files_under(sandbox_.app()), before);
        EXPECT_EQ(files_under(sandbox_.track_folder()), archives);
        EXPECT_TRUE(names_in(imported()).empty());
    }
}

// Damaged tracks inside a sound archive open as far as they can be trusted: level files of
// the wrong size are cut to whole records and rebuilt, marks with garbage indices or kinds are
// left out, and the archive changes only when the track is written back.
TEST_F(TrackImportTest, DamagedLevelsAndGarbageMarksOpenSafely)
{
    Files files = recorded(20, walk_marks);
    files["track.0"] += "torn";
    files["track.1"] = std::string(16 * 50, '\x7f');
    files["track.4"] = "short";
    files["track.xml"] = "<Track date=\"20090105T100000\"><Marks>"
                         "<Mark index=\"0\" type=\"6\" value=\"1e300\"/>"
                         "<Mark index=\"-5\" type=\"2\"/>"
                         "<Mark index=\"99999999999\" type=\"2\"/>"
                         "<Mark index=\"12\" type=\"99\"/>"
                         "<Mark index=\"400\" type=\"2\"/>"
                         "<Mark index=\"7\" type=\"2\" value=\"nan\"/>"
                         "</Marks></Track>";
    const fs::path path = archive_of("damaged.kmz", files);
    const std::string bytes = ScratchFolder::read_file(path);

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    EXPECT_TRUE(import.levels_rebuilt());
    EXPECT_EQ(import.track()->point_count(), 20);
    EXPECT_TRUE(import.track()->track.check_levels());
    // The stop at point 400 of 20 lies beyond the track's end (a level file lost its tail): it
    // is kept as read, through the write-back too.
    const MarkList& marks = import.track()->marks;
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].index, 0);
    EXPECT_LE(marks[0].value, max_mark_value);
    EXPECT_EQ(marks[1].index, 7);
    EXPECT_EQ(marks[1].value, 0.0);
    EXPECT_EQ(marks[2].index, 400);
    EXPECT_EQ(ScratchFolder::read_file(path), bytes);

    ASSERT_EQ(import.finish(document_), TrackImport::Finished::written);
    TrackImport again(path.u16string());
    ASSERT_EQ(again.open(), TrackImport::Opened::track);
    EXPECT_FALSE(again.levels_rebuilt());
    EXPECT_EQ(again.track()->point_count(), 20);
    ASSERT_EQ(again.track()->marks.size(), 3u);
    EXPECT_EQ(again.track()->marks[2].index, 400);
    EXPECT_EQ(again.track()->marks[2].kind, mark_kind_break);
    EXPECT_EQ(placemark_names(entry_text(path, u"Doc.kml")).size(), 3u);
}

// An archive of a day a power loss damaged: the records of zeros at level 0's end and in it
// leave the track, the marks after them move with their points, and the archive written anew
// holds no point at 0 N 0 E.
TEST_F(TrackImportTest, RecordsThatAreNoFixesLeaveTheTrackAndTheArchive)
{
    Files files = recorded(40, walk_marks);
    files["track.0"].replace(5 * 32, 32, std::string(32, '\0'));
    files["track.0"] += std::string(32 * 100, '\0');
    const fs::path path = archive_of("zeroed.kmz", files);

    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    EXPECT_TRUE(import.levels_rebuilt());
    EXPECT_EQ(import.track()->point_count(), 39);
    EXPECT_TRUE(import.track()->track.check_levels());
    std::vector<std::int32_t> indices;
    for (const Mark& mark : import.track()->marks)
        indices.push_back(mark.index);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 11, 29}));
    ASSERT_EQ(import.finish(document_), TrackImport::Finished::written);

    const std::string kml = entry_text(path, u"Doc.kml");
    std::size_t vertices = 0;
    for (std::size_t at = kml.find("<coordinates>"); at != std::string::npos;
         at = kml.find("<coordinates>", at + 1)) {
        const std::size_t begin = at + std::string("<coordinates>").size();
        std::istringstream in(kml.substr(begin, kml.find("</coordinates>", begin) - begin));
        for (std::string vertex; in >> vertex; ++vertices) {
            double longitude = 0.0;
            double latitude = 0.0;
            ASSERT_EQ(std::sscanf(vertex.c_str(), "%lf,%lf", &longitude, &latitude), 2);
            EXPECT_FALSE(longitude == 0.0 && latitude == 0.0) << vertex;
        }
    }
    EXPECT_GE(vertices, 39u);
    TrackImport again(path.u16string());
    ASSERT_EQ(again.open(), TrackImport::Opened::track);
    EXPECT_FALSE(again.levels_rebuilt());
    EXPECT_EQ(again.track()->point_count(), 39);
}

// The view keeps a record per mark, so marks are bounded, each bound above what the recorder
// writes: a marks file larger than any the recorder writes is refused unread, a file packed
// with more marks than a track keeps is refused once it has read that many, and a track with
// as many marks as it keeps opens with all of them, marks beyond the track's end kept as read.
// Whatever the marks, the import's peak memory grows by less than 64 MB.
TEST_F(TrackImportTest, MarksAreBoundedInMemoryAndInNumber)
{
    // Room for as many marks as a track keeps, five kinds at each point.
    const int points = static_cast<int>(TrackMarks::max_marks / 5);
    const fs::path day = exported("2009-01-05.kmz", points, walk_marks);
    const Files files = entries_of(day);
    const ImportLimits limits;
    std::mt19937 random(25);
    const auto random_name = [&] {
        std::string name(8, 'a');
        for (char& c : name) {
            c = static_cast<char>('a' + random() % 26);
        }
        return name;
    };
    // An exported day whose marks file was replaced.
    const auto day_with = [&](const std::string& name, const std::vector<std::string>& lines) {
        Files replaced = files;
        replaced["track.xml"] = marks_file(lines);
        return archive_of(name, replaced);
    };

    std::vector<std::string> million;
    for (int i = 0; i < 1000000; ++i) {
        million.push_back(mark_line(random_name(), static_cast<int>(random() % points), 5));
    }
    // The smallest marks, each of the six kinds at every point, in a file of the largest size.
    std::vector<std::string> dense;
    const int kinds[] = {0, 2, 3, 4, 5, 6};
    for (std::size_t size = marks_file({}).size();;) {
        const int i = static_cast<int>(dense.size());
        const std::string line = "<Mark index=\"" + std::to_string(i / 6) + "\" type=\"" +
                                 std::to_string(kinds[i % 6]) + "\"/>";
        size += line.size() + 3;
        if (size > limits.max_marks_bytes) {
            break;
        }
        dense.push_back(line);
    }
    // As many marks as a track may keep, and some of them beyond its end.
    std::vector<std::string> most;
    for (std::size_t i = 0; i + 501 < TrackMarks::max_marks; ++i) {
        most.push_back(
            mark_line(random_name(), static_cast<int>(i / 5), 2 + static_cast<int>(i % 5)));
    }
    most.push_back(mark_line("", points, mark_kind_disconnect));
    for (int i = 1; i <= 500; ++i) {
        most.push_back(mark_line(random_name(), points + i, mark_kind_pushpin));
    }

    const struct {
        const char* what;
        fs::path path;
        TrackImport::Opened expected;
        std::string problem;
    } cases[] = {
        {"a million marks", day_with("million.kmz", million), TrackImport::Opened::too_large,
         "its marks file 'track.xml' takes"},
        {"a marks file of the largest size packed with marks", day_with("dense.kmz", dense),
         TrackImport::Opened::too_large, "its track has more than 100000 marks"},
        {"the most marks a track keeps", day_with("most.kmz", most), TrackImport::Opened::track,
         ""},
    };
    million.clear();
    million.shrink_to_fit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackImport import(c.path.u16string());
        TrackImport::Opened opened = TrackImport::Opened::not_unpacked;
        const std::optional<std::uint64_t> growth =
            test_support::peak_memory_growth([&] { opened = import.open(); });
        EXPECT_EQ(opened, c.expected);
        EXPECT_EQ(platform::utf16_to_utf8(import.problem()).substr(0, c.problem.size()), c.problem);
        if (growth) {
            EXPECT_LT(*growth, 64u << 20);
            RecordProperty(std::string("peak_growth_kb ") + c.what, std::to_string(*growth >> 10));
        }
        if (opened != TrackImport::Opened::track) {
            EXPECT_TRUE(names_in(imported()).empty());
            continue;
        }
        const MarkList& marks = import.track()->marks;
        EXPECT_EQ(marks.size(), TrackMarks::max_marks);
        EXPECT_EQ(std::count_if(marks.begin(), marks.end(),
                                [&](const Mark& mark) { return mark.index > points; }),
                  500);
        EXPECT_EQ(marks.back().index, points + 500);
        EXPECT_TRUE(marks_lists_equal(import.opened_marks(), marks));
    }
}

// The free space is measured once the previous import is gone: an archive that fits only in
// the space the earlier import's files take is opened, and one that does not fit an emptied
// folder is refused.
TEST_F(TrackImportTest, TheFreeSpaceCountsWhatTheEarlierImportFrees)
{
    const fs::path path = exported("2009-01-05.kmz", 300, walk_marks);
    std::uint64_t needed = 0;
    for (const auto& [name, bytes] : entries_of(path)) {
        if (is_track_file(platform::utf8_to_utf16(name))) {
            needed += bytes.size();
        }
    }
    const struct {
        std::uint64_t capacity;
        TrackImport::Opened expected;
    } cases[] = {
        {needed + needed / 2, TrackImport::Opened::track},
        {needed - 1, TrackImport::Opened::too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        {
            TrackImport earlier(path.u16string());
            ASSERT_EQ(earlier.open(), TrackImport::Opened::track);
        }
        ASSERT_GT(bytes_under(imported()), 0u);
        // A volume that holds nothing but the import folder.
        const SmallVolume volume(imported(), c.capacity);
        TrackImport import(path.u16string());
        EXPECT_EQ(import.open(), c.expected) << platform::utf16_to_utf8(import.problem());
        EXPECT_EQ(bytes_under(imported()) > 0, c.expected == TrackImport::Opened::track);
    }
}

// When the new archive cannot be written, the old one stays whole and the track stays open
// with the user's changes, so nothing is lost.
TEST_F(TrackImportTest, AFailedWriteBackKeepsTheOldArchiveAndTheChanges)
{
    const fs::path path = exported("2009-01-05.kmz", 30, walk_marks);
    const std::string bytes = ScratchFolder::read_file(path);
    TrackImport import(path.u16string());
    ASSERT_EQ(import.open(), TrackImport::Opened::track);
    import.track()->marks[1].checked = false;
    // The temporary archive beside the old one cannot be created.
    fs::create_directories(path.string() + ".tmp/blocked");

    EXPECT_EQ(import.finish(document_), TrackImport::Finished::failed);
    EXPECT_FALSE(import.problem().empty());
    EXPECT_EQ(ScratchFolder::read_file(path), bytes);
    ASSERT_NE(import.track(), nullptr);
    EXPECT_FALSE(import.track()->marks[1].checked);

    fs::remove_all(path.string() + ".tmp");
    EXPECT_EQ(import.finish(document_), TrackImport::Finished::written);
    EXPECT_NE(ScratchFolder::read_file(path), bytes);
}

} // namespace
