// The recorder end to end without a screen: a real receiver log served by nmea-replay on a
// pseudo-terminal, the saved receiver's serial driver on it, and the Document recording what
// arrives into today's track, its marks file and, at a day change, the day's archive, which
// GDAL reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document/document.h"
#include "app/document/saved_receiver.h"
#include "base/os/application.h"
#include "support/document_sandbox.h"
#include "support/log_fixes.h"
#include "support/shifted_log.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/peer_command.h"

namespace {

using test_support::ReplayPeer;

class HintLog : public Document::View {
public:
    void update(const Hint& hint) override { codes.push_back(hint.code); }
    int count(int code) const
    {
        int n = 0;
        for (const int c : codes)
            n += c == code;
        return n;
    }
    std::vector<int> codes;
};

// Pumps the UI thread's messages until the condition holds or the real time given passes.
template <class Condition>
bool run_until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        test_support::pump_messages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

using peer::have;

// The vertices of every LineString feature of ogr2ogr's GeoJSON, as [longitude, latitude]
// pairs.
std::vector<std::vector<std::pair<double, double>>> lines_in(const std::string& json)
{
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::istringstream text(json);
    for (std::string line; std::getline(text, line);) {
        const std::size_t geometry = line.find("\"type\": \"LineString\"");
        if (geometry == std::string::npos)
            continue;
        std::vector<std::pair<double, double>> vertices;
        for (std::size_t at = line.find("[ [", geometry); at != std::string::npos;
             at = line.find("[ ", at + 2)) {
            const char* start = line.c_str() + at + 2;
            if (*start == '[')
                continue;
            char* end = nullptr;
            const double longitude = std::strtod(start, &end);
            const double latitude = std::strtod(end + 1, &end);
            vertices.emplace_back(longitude, latitude);
        }
        lines.push_back(vertices);
    }
    return lines;
}

constexpr const char* session_log = MARVENTO_TEST_DATA "/nmea/haicom-305N.log";

class DocumentEndToEnd : public testing::Test {
protected:
    // Serves the log on a terminal, saves it as the receiver and records until the log ends
    // and the terminal closes (the driver then reports NO_GPS).
    void record(Document& document, const std::string& log)
    {
        ReplayPeer peer(log, {"--rate", "3000", "--baud", "4800"});
        ASSERT_FALSE(peer.path().empty());
        save_gps_settings(gps::PortSettings(peer.port(), 4800, false));
        document.create_driver();
        ASSERT_NE(document.driver, nullptr);
        ASSERT_TRUE(run_until([&] { return document.driver->get_state() == GpsState::NO_GPS; }));
    }
    // The log moved in time, in a file of the sandbox.
    std::string shifted(const std::string& name, std::int64_t seconds)
    {
        const std::string path = (sandbox_.home() / name).string();
        EXPECT_TRUE(app_test::write_shifted_log(session_log, path, seconds));
        return path;
    }
    static void expect_same_places(const StoredTrack& track, const std::vector<gps::Point>& fixes)
    {
        ASSERT_EQ(track.point_count(), static_cast<std::int32_t>(fixes.size()));
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            const gps::Point stored = track.track.point_at(static_cast<std::int32_t>(i));
            EXPECT_NEAR(stored.latitude, fixes[i].latitude, 1e-6) << i;
            EXPECT_NEAR(stored.longitude, fixes[i].longitude, 1e-6) << i;
            EXPECT_TRUE(stored.time.equals(fixes[i].time)) << i;
        }
    }

    app_test::DocumentSandbox sandbox_;
    os::Application application_{0};
};

TEST_F(DocumentEndToEnd, ReplayedSessionBecomesTodaysTrackWithItsMarksAndHints)
{
    const std::vector<gps::Point> fixes = app_test::recorded_fixes(session_log);
    ASSERT_GT(fixes.size(), 50u);
    {
        Document document;
        HintLog hints;
        record(document, session_log);
        ASSERT_NE(document.track, nullptr);
        expect_same_places(*document.track, fixes);
        // 2007-04-08 09:53:09 UTC is 19:53:09 ten hours east.
        EXPECT_EQ(document.track->date.to_compact_text(), u"20070408T195309");
        EXPECT_EQ(hints.count(Hint::fix), static_cast<int>(fixes.size()));
        // One per recorded fix, and the Track_begin mark's.
        EXPECT_GE(hints.count(Hint::track_changed), static_cast<int>(fixes.size()) + 1);
        EXPECT_GT(hints.count(Hint::position), 0);
        EXPECT_EQ(hints.codes.back(), Hint::no_position);
        // A state change comes first: the receiver speaks before it has a fix.
        EXPECT_TRUE(hints.codes.front() == Hint::no_position ||
                    hints.codes.front() == Hint::position);
        EXPECT_EQ(document.track->marks.front().kind, mark_kind_track_begin);
        EXPECT_EQ(document.track->marks.front().index, 0);
        EXPECT_GT(document.run_mark().value, 10.0);
    }
    const StoredTrack reopened((sandbox_.today() / "track").u16string());
    expect_same_places(reopened, fixes);
    ASSERT_FALSE(reopened.marks.empty());
    EXPECT_EQ(reopened.marks.front().kind, mark_kind_track_begin);
    EXPECT_GT(reopened.marks.front().value, 10.0);
    EXPECT_FALSE(std::filesystem::exists(sandbox_.track_folder()));
}

TEST_F(DocumentEndToEnd, NextDaysFixArchivesTheDayForGdalAndStartsTheNewDaysTrack)
{
    // The session moved to run over local midnight (23:59 local), then to the next evening.
    const std::int64_t to_midnight = 4 * 3600 + 6 * 60 + 5;
    const std::string evening = shifted("evening.log", to_midnight);
    const std::string next_day = shifted("next-day.log", to_midnight + 20 * 3600);
    const std::vector<gps::Point> first_fixes = app_test::recorded_fixes(evening);
    const std::vector<gps::Point> second_fixes = app_test::recorded_fixes(next_day);
    {
        Document document;
        record(document, evening);
        ASSERT_NE(document.track, nullptr);
        // The recording ran on past midnight: still one track of the first day.
        expect_same_places(*document.track, first_fixes);
        EXPECT_EQ(date_text(document.track->date), u"2007-04-08");
        EXPECT_EQ(to_local_time(first_fixes.back().time).day(), 9);
    }
    {
        Document document;
        document.open_today_track();
        ASSERT_NE(document.track, nullptr);
        EXPECT_EQ(document.track->marks.back().kind, mark_kind_disconnect);
        record(document, next_day);
        ASSERT_NE(document.track, nullptr);
        expect_same_places(*document.track, second_fixes);
        EXPECT_EQ(date_text(document.track->date), u"2007-04-09");
        ASSERT_FALSE(document.track->marks.empty());
        EXPECT_EQ(document.track->marks.front().kind, mark_kind_track_begin);
        EXPECT_EQ(document.track->marks.front().index, 0);
    }
    const std::filesystem::path archive = sandbox_.archive("2007-04-08");
    ASSERT_TRUE(std::filesystem::exists(archive));
    if (!have("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr is not installed (tools/setup.sh installs gdal-bin)";
    const std::string json =
        peer::run("ogr2ogr -f GeoJSON /vsistdout/ '" + archive.string() + "' 2>/dev/null");
    const auto lines = lines_in(json);
    ASSERT_EQ(lines.size(), 1u) << json;
    ASSERT_EQ(lines[0].size(), first_fixes.size()) << json;
    for (std::size_t i = 0; i < first_fixes.size(); ++i) {
        EXPECT_NEAR(lines[0][i].first, first_fixes[i].longitude, 1e-6) << i;
        EXPECT_NEAR(lines[0][i].second, first_fixes[i].latitude, 1e-6) << i;
    }
}

// A receiver unplugged and plugged in again on the same link (a USB cable that slipped): the
// Document makes new drivers on the saved receiver while the link is gone, and the one made
// after its return records the rest of the day into today's track, after the Disconnect mark
// that the hour's gap gives.
TEST_F(DocumentEndToEnd, AReceiverThatComesBackOnItsLinkIsRecordedAgain)
{
    const std::string later = shifted("later.log", 3600);
    std::vector<gps::Point> fixes = app_test::recorded_fixes(session_log);
    const std::size_t before_gap = fixes.size();
    for (const gps::Point& fix : app_test::recorded_fixes(later))
        fixes.push_back(fix);
    const std::string link = (sandbox_.home() / "receiver").string();
    const std::vector<std::string> serve = {"--rate", "3000", "--baud", "4800", "--link", link};

    Document document;
    HintLog hints;
    {
        ReplayPeer unplugged(session_log, serve);
        ASSERT_FALSE(unplugged.path().empty());
        save_gps_settings(gps::PortSettings(std::u16string(link.begin(), link.end()), 4800, false));
        document.create_driver();
        ASSERT_TRUE(run_until(
            [&] { return document.driver && document.driver->get_state() == GpsState::NO_GPS; }));
    }
    ASSERT_NE(document.track, nullptr);
    ASSERT_EQ(document.track->point_count(), static_cast<std::int32_t>(before_gap));
    // At least one new driver meets no link and goes off again; the views still hear NO_GPS.
    const int lost = hints.count(Hint::no_position);
    ASSERT_TRUE(
        run_until([&] { return hints.count(Hint::no_position) > lost; }, std::chrono::seconds(15)));
    EXPECT_EQ(document.driver->get_state(), GpsState::NO_GPS);
    EXPECT_EQ(document.track->point_count(), static_cast<std::int32_t>(before_gap));

    ReplayPeer plugged(later, serve);
    ASSERT_FALSE(plugged.path().empty());
    ASSERT_TRUE(run_until(
        [&] { return document.track->point_count() == static_cast<std::int32_t>(fixes.size()); },
        std::chrono::seconds(20)));
    expect_same_places(*document.track, fixes);
    // Besides the Break marks of the walk's stops.
    MarkList marks;
    std::copy_if(document.track->marks.begin(), document.track->marks.end(),
                 std::back_inserter(marks),
                 [](const Mark& mark) { return mark.kind != mark_kind_break; });
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].kind, mark_kind_track_begin);
    EXPECT_EQ(marks[1].kind, mark_kind_disconnect);
    EXPECT_EQ(marks[1].index, static_cast<std::int32_t>(before_gap));
}

} // namespace
