// A recording killed with SIGKILL: a child process records minutes of fixes replayed fast
// from a real log, with its clock following the fixes' times as the receiver's one fix a
// second would move it. Started again, the program finds today's track with everything but at
// most the last minute, and marks the gap with a Disconnect mark after its last point.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document.h"
#include "app/document/saved_receiver.h"
#include "base/os/application.h"
#include "platform/device/clock.h"
#include "platform/window/message.h"
#include "support/document_sandbox.h"
#include "support/log_fixes.h"
#include "support/shifted_log.h"
#include "tests/gps/replay_peer.h"

namespace {

using test_support::ReplayPeer;

// The session loops back to its start point; four loops are five minutes of fixes.
constexpr int loops = 4;
constexpr std::int64_t loop_seconds = 81;

// In the child: moves the fake clock with every fix and reports each recorded fix on the
// pipe as "<points> <ticks of the newest fix>".
class ChildProbe : public Document::View {
public:
    ChildProbe(Document& document, platform::FakeClock& clock, int pipe)
        : document_(document), clock_(clock), pipe_(pipe)
    {}

    void update(const Hint& hint) override
    {
        if (hint.code == Hint::fix)
            follow_fix_time();
        if (hint.code == Hint::track_changed)
            report();
    }

private:
    void follow_fix_time()
    {
        gps::Point point;
        document_.driver->get_last_point(point);
        if (first_.ticks() == 0)
            first_ = point.time;
        const double seconds = std::max(0.0, point.time.diff_seconds(first_));
        clock_.set(start_ms_ + static_cast<std::uint64_t>(seconds * 1000.0));
    }
    void report()
    {
        if (!document_.track || document_.recorder.recent.empty())
            return;
        const std::string line = std::to_string(document_.track->point_count()) + " " +
                                 std::to_string(document_.recorder.recent.back().time.ticks()) +
                                 "\n";
        if (write(pipe_, line.data(), line.size()) < 0)
            _exit(3);
    }

    Document& document_;
    platform::FakeClock& clock_;
    const std::uint64_t start_ms_ = clock_.now();
    int pipe_;
    DateTime first_;
};

[[noreturn]] void record_until_killed(const std::string& port, int pipe)
{
    platform::FakeClock clock(1000000);
    os::Application application(0);
    Document document;
    ChildProbe probe(document, clock, pipe);
    document.open_today_track();
    save_gps_settings(gps::PortSettings(std::u16string(port.begin(), port.end()), 4800, false));
    document.create_driver();
    for (;;) {
        platform::wait_message(50);
        test_support::pump_messages();
    }
}

struct Report {
    std::int32_t points = 0;
    std::uint64_t newest_ticks = 0;
};

// Reads the child's reports until one has at least `points` points; the newest report.
bool read_reports(int pipe, std::int32_t points, Report& newest, int timeout_ms)
{
    std::string pending;
    for (;;) {
        pollfd ready{pipe, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = read(pipe, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::istringstream(pending.substr(0, end)) >> newest.points >> newest.newest_ticks;
            pending.erase(0, end + 1);
        }
        if (newest.points >= points)
            return true;
    }
}

// Whatever the child wrote after the report that was waited for.
void drain_reports(int pipe, Report& newest)
{
    fcntl(pipe, F_SETFL, O_NONBLOCK);
    read_reports(pipe, INT32_MAX, newest, 0);
}

// The fixes recorded before the child is killed: from a minute and a half to almost four
// minutes.
class DocumentCrash : public testing::TestWithParam<std::int32_t> {};

TEST_P(DocumentCrash, KilledRecordingReopensWithAtMostTheLastMinuteMissing)
{
    const std::int32_t kill_after = GetParam();
    app_test::DocumentSandbox sandbox;
    const std::string log = (sandbox.home() / "session.log").string();
    ASSERT_TRUE(app_test::write_shifted_log(MARVENTO_TEST_DATA "/nmea/haicom-305N.log", log, 0,
                                            loops, loop_seconds));
    const std::vector<gps::Point> fixes = app_test::recorded_fixes(log);
    ASSERT_GT(fixes.size(), static_cast<std::size_t>(kill_after) + 10);
    ReplayPeer peer(log, {"--rate", "1500", "--baud", "4800"});
    ASSERT_FALSE(peer.path().empty());

    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reports[0]);
        record_until_killed(peer.path(), reports[1]);
    }
    close(reports[1]);
    Report newest;
    const bool reached = read_reports(reports[0], kill_after, newest, 20000);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << "the child recorded " << newest.points << " fixes";
    ASSERT_TRUE(WIFSIGNALED(status));
    drain_reports(reports[0], newest);
    close(reports[0]);
    peer.stop();

    os::Application application(0);
    Document document;
    document.open_today_track();
    ASSERT_NE(document.track, nullptr);
    const std::int32_t kept = document.track->point_count();
    ASSERT_GT(kept, 0);
    ASSERT_LE(kept, newest.points);
    // What is there is the recording's beginning, unchanged.
    for (std::int32_t i = 0; i < kept; ++i) {
        const gps::Point stored = document.track->track.point_at(i);
        ASSERT_TRUE(stored.time.equals(fixes[static_cast<std::size_t>(i)].time)) << i;
        ASSERT_NEAR(stored.latitude, fixes[static_cast<std::size_t>(i)].latitude, 1e-6) << i;
    }
    const DateTime newest_time = DateTime::from_ticks(newest.newest_ticks);
    const double lost = newest_time.diff_seconds(document.track->track.point_at(kept - 1).time);
    EXPECT_LE(lost, Document::flush_seconds) << kept << " of " << newest.points << " points kept";
    EXPECT_GE(lost, 0.0);
    // The marks came back, with the reopening's Disconnect after the last kept point.
    ASSERT_GE(document.track->marks.size(), 2u);
    EXPECT_EQ(document.track->marks.front().kind, mark_kind_track_begin);
    EXPECT_EQ(document.track->marks.back().kind, mark_kind_disconnect);
    EXPECT_EQ(document.track->marks.back().index, kept);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, DocumentCrash, testing::Values(90, 160, 230));

} // namespace
