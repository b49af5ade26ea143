// A ski day of known lifts and runs end to end: tools/ski-day writes it as the NMEA log of a
// receiver, nmea-replay serves the log on a pseudo-terminal, the Document's serial driver
// records it as today's track, and the statistics table of that track shows the day's own
// figures (speeds, distances, times, altitudes and slope angles) in every unit system, within
// one unit of the last digit shown. The figures are derived from the day's plan as the tool
// summarises it, never read back from the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document.h"
#include "app/document/saved_receiver.h"
#include "app/forms/form_statistics.h"
#include "app/forms/form_view.h"
#include "app/track/track_marks.h"
#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/os/application.h"
#include "gps/track/track_reader.h"
#include "platform/text/utf8.h"
#include "tests/app/support/dialog_screen.h"
#include "tests/app/support/document_sandbox.h"
#include "tests/app/support/log_fixes.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/gps/replay_peer.h"
#include "tests/support/peer_command.h"

namespace {

// --- The day as the tool summarises it ------------------------------------------------------

// One line of the plan: a stand, a lift or a slope with the fixes it made, or a gap after a fix.
struct Stretch {
    std::string kind;
    long first = 0;
    long last = 0; // of a gap: the fix before it
    long seconds = 0;
    double altitude = 0.0; // at the last fix
    double across = 0.0;   // metres
    double rise = 0.0;     // metres, negative down
    double length = 0.0;   // metres in three dimensions
    double speed = 0.0;    // m/s over the ground
    double angle = 0.0;    // degrees
};

struct DaySummary {
    long fixes = 0;
    long seconds = 0;
    double rest_speed = 0.0;
    double min_altitude = 0.0;
    double max_altitude = 0.0;
    std::vector<Stretch> stretches;

    std::vector<Stretch> legs(const std::string& kind) const
    {
        std::vector<Stretch> found;
        for (const Stretch& s : stretches)
            if (s.kind == kind)
                found.push_back(s);
        return found;
    }

    double altitude_at(long fix) const
    {
        for (const Stretch& s : stretches) {
            if (s.kind == "gap" || fix > s.last)
                continue;
            const double start = s.altitude - s.rise;
            if (fix < s.first)
                return start;
            return start +
                   s.rise * static_cast<double>(fix - s.first + 1) / static_cast<double>(s.seconds);
        }
        return stretches.back().altitude;
    }

    // The day of fixes first to last alone, with the legs that lie wholly in it.
    DaySummary part(long first, long last) const
    {
        DaySummary part;
        part.fixes = last - first + 1;
        part.seconds = last - first;
        part.rest_speed = rest_speed;
        part.min_altitude = std::min(altitude_at(first), altitude_at(last));
        part.max_altitude = std::max(altitude_at(first), altitude_at(last));
        for (const Stretch& s : stretches) {
            if (s.kind == "gap" && s.last >= first && s.last < last)
                part.seconds += s.seconds - 1;
            if ((s.kind != "lift" && s.kind != "slope") || s.first <= first || s.last > last)
                continue;
            part.stretches.push_back(s);
            part.min_altitude = std::min({part.min_altitude, s.altitude, s.altitude - s.rise});
            part.max_altitude = std::max({part.max_altitude, s.altitude, s.altitude - s.rise});
        }
        return part;
    }
};

std::map<std::string, std::string> fields_of(std::istringstream& words)
{
    std::map<std::string, std::string> fields;
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos)
            fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

DaySummary read_summary(const std::string& path)
{
    DaySummary day;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string record;
        words >> record;
        auto fields = fields_of(words);
        const auto number = [&](const char* key) { return std::stod(fields.at(key)); };
        if (record == "day") {
            day.fixes = std::stol(fields.at("fixes"));
            day.seconds = std::stol(fields.at("seconds"));
            day.rest_speed = number("rest_speed");
            day.min_altitude = number("min_altitude");
            day.max_altitude = number("max_altitude");
            continue;
        }
        Stretch s;
        s.kind = record;
        s.seconds = std::stol(fields.at("seconds"));
        if (record == "gap") {
            s.last = std::stol(fields.at("after"));
            day.stretches.push_back(s);
            continue;
        }
        s.first = std::stol(fields.at("first"));
        s.last = std::stol(fields.at("last"));
        s.altitude = number("altitude");
        if (record == "lift" || record == "slope") {
            s.across = number("across");
            s.rise = number("rise");
            s.length = number("length");
            s.speed = number("speed");
            s.angle = number("angle");
        }
        day.stretches.push_back(s);
    }
    return day;
}

// --- What the table must show ---------------------------------------------------------------

enum class Shown { speed, distance, altitude, duration, angle };

// A row's figure in metres, m/s, seconds or degrees.
struct Figure {
    std::u16string row;
    Shown shown;
    double value;
};

double sum_of(const std::vector<Stretch>& legs, double (*term)(const Stretch&))
{
    double sum = 0.0;
    for (const Stretch& leg : legs)
        sum += term(leg);
    return sum;
}

double max_of(const std::vector<Stretch>& legs, double (*term)(const Stretch&))
{
    double highest = 0.0;
    for (const Stretch& leg : legs)
        highest = std::max(highest, term(leg));
    return highest;
}

double seconds_of(const Stretch& leg)
{
    return static_cast<double>(leg.seconds);
}
double distance_of(const Stretch& leg)
{
    return leg.length;
}
double speed_of(const Stretch& leg)
{
    return leg.speed;
}
double speed_time_of(const Stretch& leg)
{
    return leg.speed * static_cast<double>(leg.seconds);
}
double height_of(const Stretch& leg)
{
    return std::fabs(leg.rise);
}
double angle_of(const Stretch& leg)
{
    return leg.angle;
}

// The angle of a point is the weighted mean of the five oldest step angles of the last ten
// seconds, so after a stand it takes the leg's angle only from the leg's tenth fix on: the
// fixes 6 to 9 see 5, 9, 12 and 14 fifteenths of it, the first five none. A leg of T fixes
// after at least nine standing ones thus adds its angle (T - 19/3) times to the angle sum.
double lagged_angle_time_of(const Stretch& leg)
{
    return leg.angle * (static_cast<double>(leg.seconds) - 19.0 / 3.0);
}

// The figures of the day's table; a table without lifts or without slopes shows none of their
// rows. `extra_points`: standing fixes counted twice (a point where two segments meet belongs
// to both).
std::vector<Figure> expected_figures(const DaySummary& day, int extra_points = 0)
{
    const auto lifts = day.legs("lift");
    const auto slopes = day.legs("slope");
    const double lift_seconds = sum_of(lifts, seconds_of);
    const double slope_seconds = sum_of(slopes, seconds_of);
    const double moving_seconds = lift_seconds + slope_seconds;
    const double points = static_cast<double>(day.fixes + extra_points);
    const double speed_sum = sum_of(lifts, speed_time_of) + sum_of(slopes, speed_time_of) +
                             (points - moving_seconds) * day.rest_speed;
    std::vector<Figure> figures = {
        {u"Max_speed", Shown::speed,
         std::max({max_of(lifts, speed_of), max_of(slopes, speed_of), day.rest_speed})},
        {u"Average_speed", Shown::speed, speed_sum / points},
        {u"Total_distance", Shown::distance,
         sum_of(lifts, distance_of) + sum_of(slopes, distance_of)},
        // A gap's step counts in no figure, its time neither.
        {u"Total_time", Shown::duration,
         static_cast<double>(day.seconds) - sum_of(day.legs("gap"), seconds_of)},
        {u"Moving_time", Shown::duration, moving_seconds},
        {u"Max_altitude", Shown::altitude, day.max_altitude},
        {u"Min_altitude", Shown::altitude, day.min_altitude},
    };
    const auto add_group = [&](const std::vector<Stretch>& legs, const std::u16string& name,
                               const std::u16string& cap) {
        if (legs.empty())
            return;
        const double seconds = sum_of(legs, seconds_of);
        const std::vector<Figure> group = {
            {u"Max_" + name + u"_speed", Shown::speed, max_of(legs, speed_of)},
            {u"Average_" + name + u"_speed", Shown::speed, sum_of(legs, speed_time_of) / seconds},
            {u"Total_" + name + u"_distance", Shown::distance, sum_of(legs, distance_of)},
            {u"Longest_" + name + u"_distance", Shown::distance, max_of(legs, distance_of)},
            {cap + u"_time", Shown::duration, seconds},
            {u"Total_" + name, Shown::altitude, sum_of(legs, height_of)},
            {u"Max_" + name + u"_angle", Shown::angle, max_of(legs, angle_of)},
            {u"Average_" + name + u"_angle", Shown::angle,
             sum_of(legs, lagged_angle_time_of) / seconds},
        };
        figures.insert(figures.end(), group.begin(), group.end());
    };
    add_group(lifts, u"lift", u"Lift");
    add_group(slopes, u"slope", u"Slope");
    return figures;
}

// The units of the three systems: the international foot of 0.3048 m and mile of 1609.344 m,
// and the sea mile of 1852 m.
struct Units {
    double speed; // shown per m/s
    const char* short_unit;
    double short_length; // metres of the short unit
    const char* long_unit;
    double long_length;
    double altitude; // metres of the altitude unit
};

Units units_of(UnitSystem system)
{
    switch (system) {
    case unit_system_english:
        return {3.6 / 1.609344, "ft", 0.3048, "mi", 1609.344, 0.3048};
    case unit_system_nautical:
        return {3.6 / 1.852, "ft", 0.3048, "mi", 1852.0, 0.3048};
    default:
        return {3.6, "m", 1.0, "km", 1000.0, 1.0};
    }
}

// The number a text starts with and the value of one unit of its last digit. Numbers keep one
// decimal below 99.5 (and always, unless `whole`) but drop a decimal of 0, so "12" stands for
// 12.0 there.
bool read_shown(const std::string& text, bool whole, double& value, double& unit)
{
    std::size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    const std::size_t dot = text.substr(0, used).find('.');
    if (dot != std::string::npos)
        unit = std::pow(10.0, -static_cast<double>(used - dot - 1));
    else
        unit = whole && value > 99.5 ? 1.0 : 0.1;
    return true;
}

// Seconds of "1:05 h", "2:05 min" or "42 s", and the seconds of one unit of its last digit.
bool read_duration(const std::string& text, double& seconds, double& unit)
{
    int first = 0;
    int second = 0;
    char word[8] = {};
    if (std::sscanf(text.c_str(), "%d:%d %7s", &first, &second, word) == 3) {
        const bool hours = std::string(word) == "h";
        seconds = hours ? first * 3600.0 + second * 60.0 : first * 60.0 + second;
        unit = hours ? 60.0 : 1.0;
        return hours || std::string(word) == "min";
    }
    if (std::sscanf(text.c_str(), "%d %7s", &first, word) != 2)
        return false;
    seconds = first;
    unit = 1.0;
    return std::string(word) == "s";
}

::testing::AssertionResult shows(const StatisticsRow& row, const Figure& figure, UnitSystem system)
{
    const std::string text = platform::utf16_to_utf8(row.value);
    const Units units = units_of(system);
    double expected = figure.value;
    std::string unit_word;
    bool whole = true;
    switch (figure.shown) {
    case Shown::speed:
        expected *= units.speed;
        whole = false;
        break;
    case Shown::distance: {
        const bool long_unit = figure.value >= units.long_length;
        expected /= long_unit ? units.long_length : units.short_length;
        unit_word = long_unit ? units.long_unit : units.short_unit;
        break;
    }
    case Shown::altitude:
        expected /= units.altitude;
        whole = false;
        break;
    case Shown::angle:
        unit_word = "\u00B0";
        break;
    case Shown::duration:
        break;
    }
    double value = 0.0;
    double unit = 0.0;
    const bool read = figure.shown == Shown::duration ? read_duration(text, value, unit)
                                                      : read_shown(text, whole, value, unit);
    const std::string name = platform::utf16_to_utf8(figure.row);
    if (!read)
        return ::testing::AssertionFailure() << name << " shows \"" << text << "\"";
    if (!unit_word.empty() &&
        (text.size() < unit_word.size() ||
         text.compare(text.size() - unit_word.size(), std::string::npos, unit_word) != 0))
        return ::testing::AssertionFailure()
               << name << " shows \"" << text << "\", not in " << unit_word;
    if (std::fabs(value - expected) > unit * (1.0 + 1e-9))
        return ::testing::AssertionFailure() << name << " shows \"" << text << "\" for " << expected
                                             << " (system " << system << ")";
    return ::testing::AssertionSuccess();
}

// --- The program -------------------------------------------------------------------------

// Three lifts and three runs of different lengths, speeds and slopes, with stands of at least
// thirty seconds at the stations. Started at 09:40 local time (ten hours east), it crosses
// midnight UTC, so the receiver's date changes during the day.
constexpr const char* three_runs = "stand 60\n"
                                   "lift 1600 400 640    # 2.5 m/s, 14 degrees\n"
                                   "stand 40\n"
                                   "slope 1200 300 150   # 8 m/s\n"
                                   "stand 30\n"
                                   "lift 800 250 400     # steepest lift\n"
                                   "stand 30\n"
                                   "slope 1980 360 180   # longest run, 11 m/s, 10.3 degrees\n"
                                   "stand 45\n"
                                   "lift 1800 450 600    # longest lift\n"
                                   "stand 30\n"
                                   "slope 1560 390 120   # fastest run, 13 m/s\n"
                                   "stand 30\n";

class SkiDay : public testing::Test {
protected:
    SkiDay()
        : screen_(vestro::FormImpl::is_smartphone() ? "smartphone:176x220" : "pocketpc:240x320",
                  "default/default.skin")
    {}

    // Runs the tool on the plan, writing the log "day.nmea" and the summary "day.summary" in
    // the sandbox; its exit status and what it wrote on its standard error.
    int run_tool(const std::string& plan, const std::string& start, std::string& errors)
    {
        const std::string folder = sandbox_.app().string();
        log_ = folder + "/day.nmea";
        summary_ = folder + "/day.summary";
        {
            std::ofstream(folder + "/day.plan") << plan;
        }
        const std::string command = MARVENTO_BINARY_DIR "/tools/ski-day '" + log_ + "' --plan '" +
                                    folder + "/day.plan' --summary '" + summary_ + "' --start '" +
                                    start + "' 2>&1";
        int status = -1;
        errors = peer::output_of(command, status);
        return status;
    }

    // The day of the plan.
    DaySummary generate(const std::string& plan, const std::string& start)
    {
        std::string errors;
        EXPECT_EQ(run_tool(plan, start, errors), 0) << errors;
        return read_summary(summary_);
    }

    // Replays the log at two thousand times its pace until the terminal closes after the last of
    // the day's fixes.
    void record(long fixes)
    {
        test_support::ReplayPeer peer(log_, {"--pace", "2000", "--baud", "4800"});
        ASSERT_FALSE(peer.path().empty());
        save_gps_settings(gps::PortSettings(peer.port(), 4800, false));
        document_.create_driver();
        ASSERT_NE(document_.driver, nullptr);
        ASSERT_TRUE(test_support::pump_until([&] {
            return document_.driver->get_state() == GpsState::NO_GPS && document_.track &&
                   document_.track->point_count() >= fixes;
        })) << (document_.track ? document_.track->point_count() : 0)
            << " of " << fixes;
        ASSERT_EQ(document_.track->point_count(), fixes);
    }

    // The record of points first to last of today's track, read as the track view reads it.
    TrackStatistics statistics_of(std::int32_t first, std::int32_t last)
    {
        TrackStatistics statistics;
        gps::TrackReader reader(document_.track->track, 1024);
        gps::Point point;
        for (std::int32_t i = first; i <= last && reader.read_point(i, point); ++i)
            statistics.add_point(point, i);
        return statistics;
    }
    TrackStatistics whole_track() { return statistics_of(0, document_.track->point_count() - 1); }

    // The rows of the statistics form of the record in the unit system.
    std::vector<StatisticsRow> table_of(const TrackFigures& statistics, UnitSystem system)
    {
        document_.unit_system = system;
        FormStatistics form(nullptr, screen_.skin(), statistics);
        return form.values().rows();
    }

    // The table of the record in the unit system shows every figure.
    void expect_table(const TrackFigures& statistics, const std::vector<Figure>& figures,
                      UnitSystem system)
    {
        const std::vector<StatisticsRow> rows = table_of(statistics, system);
        for (const Figure& figure : figures) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const StatisticsRow& r) {
                return r.name == figure.row;
            });
            ASSERT_NE(row, rows.end()) << platform::utf16_to_utf8(figure.row);
            EXPECT_TRUE(shows(*row, figure, system));
        }
    }

    app_test::DocumentSandbox sandbox_;
    os::Application application_{0};
    DialogScreen screen_;
    Document document_;
    std::string log_;
    std::string summary_;
};

TEST_F(SkiDay, ReplayedDayShowsItsFiguresInEveryUnitSystem)
{
    const DaySummary day = generate(three_runs, "2026-02-14T23:40:00Z");
    ASSERT_EQ(day.legs("lift").size(), 3u);
    ASSERT_EQ(day.legs("slope").size(), 3u);
    record(day.fixes);
    EXPECT_EQ(date_text(document_.track->date), u"2026-02-15");

    const TrackStatistics statistics = whole_track();
    EXPECT_EQ(statistics.points, day.fixes);
    EXPECT_EQ(statistics.lift_points, 640 + 400 + 600);
    EXPECT_EQ(statistics.slope_points, 150 + 180 + 120);
    const std::vector<Figure> figures = expected_figures(day);
    for (const UnitSystem system :
         {unit_system_metric, unit_system_english, unit_system_nautical}) {
        SCOPED_TRACE(system);
        expect_table(statistics, figures, system);
    }
}

// The log with the GGA of `count` fixes from `first` on as a receiver in 2D sends them: the
// altitude empty.
std::string without_heights(const std::string& log, long first, long count)
{
    std::istringstream lines(nmea_test::read_file(log));
    std::string written;
    long gga = 0;
    for (std::string line; std::getline(lines, line);) {
        const bool is_gga = line.rfind("$GPGGA,", 0) == 0;
        const long index = is_gga ? gga++ : -1;
        if (index >= first && index < first + count) {
            std::vector<std::string> fields;
            std::istringstream body(line.substr(1, line.find('*') - 1));
            for (std::string field; std::getline(body, field, ',');)
                fields.push_back(field);
            fields.at(9).clear();
            std::string joined = fields[0];
            for (std::size_t i = 1; i < fields.size(); ++i)
                joined += "," + fields[i];
            written += nmea_test::sentence(joined);
            continue;
        }
        written += line + "\n";
    }
    return written;
}

TrackStatistics statistics_of_fixes(const std::vector<gps::Point>& fixes)
{
    TrackStatistics statistics;
    for (std::size_t i = 0; i < fixes.size(); ++i)
        statistics.add_point(fixes[i], static_cast<std::int32_t>(i));
    return statistics;
}

// Five epochs sent in 2D (the GGA's altitude empty), in the middle of the last slope or at the
// end of the last lift, read by the receiver's driver: their steps go on with the leg they lie
// in along the ground, so the lifts and the slopes keep the distances of the day without them,
// within the metres that six steps along the ground are shorter.
TEST_F(SkiDay, FixesWithoutAHeightKeepTheDistancesOfLiftsAndSlopes)
{
    const DaySummary day = generate(three_runs, "2026-02-14T23:40:00Z");
    const std::vector<gps::Point> fixes = app_test::recorded_fixes(log_);
    ASSERT_EQ(static_cast<long>(fixes.size()), day.fixes);
    const TrackStatistics whole = statistics_of_fixes(fixes);
    const Stretch last_lift = day.legs("lift").back();
    const Stretch last_slope = day.legs("slope").back();
    const struct {
        const char* where;
        long first;
    } cases[] = {
        {"the middle of the last slope", (last_slope.first + last_slope.last) / 2},
        {"the end of the last lift", last_lift.last - 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string log = sandbox_.app().string() + "/2d.nmea";
        std::ofstream(log, std::ios::binary) << without_heights(log_, c.first, 5);
        const std::vector<gps::Point> with_2d = app_test::recorded_fixes(log);
        ASSERT_EQ(with_2d.size(), fixes.size());
        ASSERT_FALSE(with_2d[static_cast<std::size_t>(c.first)].has_altitude());
        const TrackStatistics s = statistics_of_fixes(with_2d);
        EXPECT_NEAR(s.lift_distance, whole.lift_distance, 5.0);
        EXPECT_NEAR(s.slope_distance, whole.slope_distance, 5.0);
        EXPECT_EQ(s.lift_points, whole.lift_points);
        EXPECT_EQ(s.slope_points, whole.slope_points);
        EXPECT_NEAR(s.total_distance, whole.total_distance, 5.0);
        EXPECT_LE(s.climb, whole.climb);
        EXPECT_LE(s.descent, whole.descent);
    }
}

// The log as a receiver without heights sends it: every GGA left out (RMC alone), or every
// GGA's altitude left empty (a receiver in 2D).
std::string without_any_height(const std::string& log, bool rmc_alone)
{
    if (!rmc_alone)
        return without_heights(log, 0, std::numeric_limits<long>::max() / 2);
    std::istringstream lines(nmea_test::read_file(log));
    std::string written;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("$GPGGA,", 0) != 0)
            written += line + "\n";
    return written;
}

// The figures of the day that hold without heights: its speeds, times and distance along the
// ground; no altitude, lift or slope.
std::vector<Figure> totals_without_heights(const DaySummary& day)
{
    std::vector<Figure> figures;
    for (const Figure& f : expected_figures(day))
        if (f.row == u"Max_speed" || f.row == u"Average_speed" || f.row == u"Total_time" ||
            f.row == u"Moving_time")
            figures.push_back(f);
    double across = 0.0;
    for (const Stretch& leg : day.stretches)
        if (leg.kind == "lift" || leg.kind == "slope")
            across += leg.across;
    figures.push_back({u"Total_distance", Shown::distance, across});
    return figures;
}

// A day read from a receiver that gives no heights cannot tell a lift from a slope: the
// statistics make no split (every lift, slope and altitude row "-"), and the totals hold: the
// fixes, the times, the speeds and the distance along the ground. Replayed through the
// Document's serial driver, and read by the receiver's driver for the receiver in 2D.
TEST_F(SkiDay, ADayWithoutHeightsMakesNoLiftOrSlopeAndKeepsItsTotals)
{
    const DaySummary day = generate(three_runs, "2026-02-14T23:40:00Z");
    const TrackStatistics with_heights = statistics_of_fixes(app_test::recorded_fixes(log_));
    const std::string heights_log = log_;
    for (const bool rmc_alone : {true, false}) {
        SCOPED_TRACE(rmc_alone ? "RMC alone" : "2D");
        log_ = sandbox_.app().string() + (rmc_alone ? "/rmc.nmea" : "/2d.nmea");
        std::ofstream(log_, std::ios::binary) << without_any_height(heights_log, rmc_alone);
        TrackStatistics s;
        if (rmc_alone) {
            record(day.fixes);
            s = whole_track();
        } else {
            s = statistics_of_fixes(app_test::recorded_fixes(log_));
        }
        EXPECT_EQ(s.points, day.fixes);
        EXPECT_EQ(s.altitude_points, 0);
        EXPECT_EQ(s.lift_points, 0);
        EXPECT_EQ(s.slope_points, 0);
        EXPECT_EQ(s.lift_distance + s.slope_distance, 0.0);
        EXPECT_EQ(s.climb + s.descent, 0.0);
        EXPECT_EQ(s.moving_time, with_heights.moving_time);
        EXPECT_EQ(s.total_time, with_heights.total_time);
        expect_table(s, totals_without_heights(day), unit_system_metric);
        for (const StatisticsRow& row : table_of(s, unit_system_metric)) {
            const std::u16string name = fundo::to_lower(row.name);
            if (row.is_group || (name.find(u"lift") == std::u16string::npos &&
                                 name.find(u"slope") == std::u16string::npos &&
                                 name.find(u"altitude") == std::u16string::npos))
                continue;
            EXPECT_EQ(row.value, u"-") << platform::utf16_to_utf8(row.name);
        }
    }
}

// A morning run, lunch with the receiver switched off for forty minutes, an afternoon run.
constexpr const char* lunch_break = "stand 30\n"
                                    "lift 1200 300 400\n"
                                    "stand 20\n"
                                    "slope 1400 350 140\n"
                                    "stand 15\n"
                                    "gap 2400\n"
                                    "stand 60\n"
                                    "lift 1200 300 400\n"
                                    "stand 20\n"
                                    "slope 900 300 100   # steeper and shorter\n"
                                    "stand 30\n";

TEST_F(SkiDay, LunchBreakAndTheSegmentsBetweenItsMarks)
{
    const DaySummary day = generate(lunch_break, "2026-02-15T00:30:00Z");
    record(day.fixes);

    // The recorder marks the start, the stop it begins with (the day begins at rest), every stop
    // after a leg and the fix after the lunch gap.
    std::vector<std::pair<std::int32_t, std::int32_t>> expected_marks = {{0, mark_kind_track_begin},
                                                                         {0, mark_kind_break}};
    for (std::size_t i = 1; i < day.stretches.size(); ++i) {
        const Stretch& before = day.stretches[i - 1];
        const Stretch& stand = day.stretches[i];
        if (stand.kind != "stand")
            continue;
        if (before.kind == "gap")
            expected_marks.emplace_back(stand.first, mark_kind_disconnect);
        else if (before.kind != "stand")
            expected_marks.emplace_back(stand.first, mark_kind_break);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> marks;
    ASSERT_NE(document_.track, nullptr);
    for (const Mark& mark : document_.track->marks)
        marks.emplace_back(mark.index, mark.kind);
    ASSERT_EQ(marks, expected_marks);

    // The lunch's gap is in none of the day's times.
    const std::vector<Figure> figures = expected_figures(day);
    expect_table(whole_track(), figures, unit_system_metric);

    // The track view sums the day segment by segment between the marks; its totals, which its
    // "Statistics" command shows, are the same, each point where two segments meet counting
    // twice in the average speed.
    FormView view(nullptr, screen_.skin(), document_.track.get());
    ASSERT_TRUE(view.compute_with_progress());
    ASSERT_EQ(view.segment_statistics().size(), expected_marks.size());
    expect_table(view.totals(), expected_figures(day, static_cast<int>(expected_marks.size()) - 1),
                 unit_system_metric);

    // The view's segment of the afternoon's lift alone: from the fix after lunch to the stop at
    // the top.
    const std::int32_t after_lunch = expected_marks[4].first;
    const std::int32_t at_the_top = expected_marks[5].first;
    const DaySummary afternoon_lift = day.part(after_lunch, at_the_top);
    ASSERT_EQ(afternoon_lift.legs("lift").size(), 1u);
    ASSERT_TRUE(afternoon_lift.legs("slope").empty());
    const TrackFigures& segment = view.segment_statistics()[4];
    expect_table(segment, expected_figures(afternoon_lift), unit_system_metric);
    for (const StatisticsRow& row : table_of(segment, unit_system_metric))
        if (!row.is_group && fundo::to_lower(row.name).find(u"slope") != std::u16string::npos) {
            EXPECT_EQ(row.value, u"-") << platform::utf16_to_utf8(row.name);
        }
}

// A mark in the middle of every lift and every run (a pushpin set on the way, or one passed)
// splits each into two segments of the track view; its totals join them again, so its
// statistics form shows the day's longest climb and run as it does without those marks.
TEST_F(SkiDay, AMarkInTheMiddleOfEveryLegSplitsNoClimbOrRun)
{
    const DaySummary day = generate(three_runs, "2026-02-14T23:40:00Z");
    record(day.fixes);
    const auto totals_of_view = [&] {
        FormView view(nullptr, screen_.skin(), document_.track.get());
        EXPECT_TRUE(view.compute_with_progress());
        return view.totals();
    };
    const TrackFigures without_marks = totals_of_view();
    MarkList& marks = document_.track->marks;
    for (const Stretch& leg : day.stretches)
        if (leg.kind == "lift" || leg.kind == "slope")
            marks.emplace_back(u"Pushpin", static_cast<std::int32_t>((leg.first + leg.last) / 2),
                               mark_kind_pushpin, 0.0, true);
    std::sort(marks.begin(), marks.end(),
              [](const Mark& a, const Mark& b) { return a.index < b.index; });
    const TrackFigures with_marks = totals_of_view();

    EXPECT_NEAR(with_marks.longest_lift_run, without_marks.longest_lift_run,
                without_marks.longest_lift_run * 0.01);
    EXPECT_NEAR(with_marks.longest_slope_run, without_marks.longest_slope_run,
                without_marks.longest_slope_run * 0.01);
    const std::vector<Figure> longest = {
        {u"Longest_lift_distance", Shown::distance, max_of(day.legs("lift"), distance_of)},
        {u"Longest_slope_distance", Shown::distance, max_of(day.legs("slope"), distance_of)},
    };
    expect_table(with_marks, longest, unit_system_metric);
    const std::vector<StatisticsRow> shown = table_of(with_marks, unit_system_metric);
    const std::vector<StatisticsRow> plain = table_of(without_marks, unit_system_metric);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].name.rfind(u"Longest_", 0) == 0) {
            EXPECT_EQ(shown[i].value, plain[i].value) << platform::utf16_to_utf8(shown[i].name);
        }
}

TEST_F(SkiDay, ToolRefusesABadPlanNamingItsLineAndWritesNothing)
{
    struct Case {
        const char* plan;
        const char* start;
        const char* message;
    };
    const Case cases[] = {
        {"stand 10\nhop 3\n", "2026-02-14T22:00:00Z", "day.plan:2: not a plan line: hop 3"},
        {"lift 100 -5 60\n", "2026-02-14T22:00:00Z", "day.plan:1: not a plan line"},
        {"slope 100 10 0\n", "2026-02-14T22:00:00Z", "day.plan:1: not a plan line"},
        {"stand 2.5\n", "2026-02-14T22:00:00Z", "day.plan:1: not a plan line"},
        {"# comment\n\nstand 10 more\n", "2026-02-14T22:00:00Z", "day.plan:3: not a plan line"},
        {"# nothing but a comment\n", "2026-02-14T22:00:00Z", "the plan is empty"},
        {"stand 10\n", "2026-02-30T08:00:00Z", "not a UTC time"},
        {"stand 10\n", "2026-02-14 08:00", "not a UTC time"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(sandbox_.app() / "day.nmea");
        std::string errors;
        EXPECT_NE(run_tool(c.plan, c.start, errors), 0) << c.plan;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(sandbox_.app() / "day.nmea")) << c.plan;
    }
}

} // namespace
