// A process writing a track's GPX file over and over, killed at random moments: the file is
// always the old one or a new one, whole, never a half one.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <pugixml.hpp>

#include "app/track/gpx_export.h"
#include "app/track/stored_track.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utc_time.h"

namespace {

namespace fs = std::filesystem;

constexpr int point_count = 40000;

std::unique_ptr<StoredTrack> walked_track(const fs::path& folder)
{
    auto track = std::make_unique<StoredTrack>((folder / "track").u16string());
    EXPECT_TRUE(track->reset());
    const DateTime start = test_support::utc(2009, 1, 5, 9, 0, 0);
    track->date = start;
    track->put_mark(Mark(u"", 0, mark_kind_track_begin, 0.0, true));
    for (int i = 0; i < point_count; ++i) {
        gps::Point point;
        point.latitude = 46.5 + i * 0.00001;
        point.longitude = 7.25 + (i % 100) * 0.00001;
        point.altitude = 1500.0 + (i % 300);
        point.time = test_support::seconds_after(start, i);
        point.speed = 5.0;
        point.satellites = 8;
        point.hdop = 1.0;
        EXPECT_TRUE(track->track.append(point, false));
    }
    return track;
}

GpxExport::Result write_as(const StoredTrack& track, const fs::path& gpx, int number)
{
    GpxExport exporter(track,
                       u"write " + std::u16string(1, u'0' + static_cast<char16_t>(number % 10)),
                       [](const std::u16string& key) { return key; });
    return exporter.write(gpx.u16string());
}

// Runs in the child until it is killed: writes the file again and again, and tells the parent
// once the first write began.
[[noreturn]] void write_until_killed(const StoredTrack& track, const fs::path& gpx, int writing)
{
    bool told = false;
    for (int number = 1;; ++number) {
        if (!told)
            told = ::write(writing, "w", 1) == 1;
        write_as(track, gpx, number);
    }
}

// The file parses, holds every point and ends its document; its name tells which write it is.
std::string whole_file_name(const fs::path& gpx)
{
    pugi::xml_document document;
    if (!document.load_file(gpx.c_str()))
        return "";
    int points = 0;
    for (const pugi::xml_node segment : document.child("gpx").child("trk").children("trkseg"))
        points += static_cast<int>(
            std::distance(segment.children("trkpt").begin(), segment.children("trkpt").end()));
    if (points != point_count)
        return "";
    return document.child("gpx").child("metadata").child_value("name");
}

TEST(GpxCrash, AKilledWriteLeavesTheOldFileOrTheNewOneWhole)
{
    test_support::ScratchFolder folder;
    const auto track = walked_track(folder.path());
    ASSERT_TRUE(track->save());
    ASSERT_TRUE(track->track.flush());
    const fs::path gpx = folder.path() / "day.gpx";
    ASSERT_EQ(write_as(*track, gpx, 0), GpxExport::Result::written);
    std::mt19937 random(20090105);
    int killed_while_writing = 0;
    for (int run = 0; run < 20; ++run) {
        int writing[2];
        ASSERT_EQ(pipe(writing), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(writing[0]);
            write_until_killed(*track, gpx, writing[1]);
        }
        close(writing[1]);
        char started = 0;
        const bool heard = read(writing[0], &started, 1) == 1;
        close(writing[0]);
        // The moment of the kill within the writes is left to chance.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 50000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(heard) << "run " << run;
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run;
        if (fs::exists(gpx.string() + ".tmp"))
            ++killed_while_writing;
        const std::string name = whole_file_name(gpx);
        EXPECT_EQ(name.rfind("write ", 0), 0u) << "run " << run << ": not a whole file";
    }
    // Most kills land while a temporary file is being written, none leaves a half file.
    EXPECT_GT(killed_while_writing, 0);
    std::printf("%d of 20 kills came while a file was being written\n", killed_while_writing);
    // A temporary file left by a kill is written afresh by the next write.
    ASSERT_EQ(write_as(*track, gpx, 1), GpxExport::Result::written);
    EXPECT_FALSE(fs::exists(gpx.string() + ".tmp"));
    EXPECT_EQ(whole_file_name(gpx), "write 1");
}

} // namespace
