// Real receiver logs read by the sentence layer and by gpsbabel, fix by fix.
//
// gpsbabel ("gpsbabel -t -i nmea -f LOG -o unicsv,utc=0 -F -") is the reference. It prints
// latitude and longitude with 6 decimals, altitude with 1, speed (m/s) and HDOP with 2, course
// with 1, and the time to the millisecond; every field it prints must match ours within half a
// unit of its last printed digit. Every fix we hand over must be one of its records, and every
// record of it must be one of our fixes, except for these intended differences:
//
// - The last epoch of a log is never handed over: a point is complete only when the next epoch
//   begins, so gpsbabel's last record has no counterpart.
// - Sentences without a checksum are refused. gpsbabel refuses them as well, but then still
//   makes a point of the epoch's GGA with the date of an earlier RMC; we hand over only an epoch
//   that an RMC with status A dated.
// - Impossible dates are refused: april6_2019.log has an RMC dated "2208-1" (a year of -1 after
//   a GPS week rollover), which gpsbabel reads as a date of 2099.
// - Sentences are grouped by their time of day. ch-4701 sends the GGA of second t-1 before the
//   RMC of second t; gpsbabel joins each RMC with the GGA before it, so its position, altitude,
//   HDOP and satellites belong to the second before. There only the RMC's own fields (time,
//   speed, course) are compared.
// - Speed comes from the RMC's knots. gpsbabel takes the VTG's km/h where a receiver sends VTG
//   (haicom-305N); both are rounded by the receiver to two decimals (at most 0.0026 m/s and
//   0.0014 m/s off), which widens the speed tolerance of such logs by that much.
// - Satellites are the GGA's count. When a GGA reports "00" with a fix, gpsbabel counts the GSA
//   list instead; such fixes are not compared on satellites.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gps/geo/geodesy.h"
#include "gps/nmea/driver_nmea.h"
#include "nmea_test_support.h"
#include "tests/support/peer_command.h"
#include "tests/support/scratch_folder.h"

namespace {

using Record = std::map<std::string, std::string>;

// The reads of a port driver are at most this long.
constexpr std::size_t chunk = 512;

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The fields of one line (gpsbabel ends its lines with CR LF).
std::vector<std::string> split(std::string line, char separator)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

std::vector<Record> read_csv(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::vector<Record> records;
    if (!std::getline(in, line))
        return records;
    const std::vector<std::string> names = split(line, ',');
    while (std::getline(in, line)) {
        const std::vector<std::string> values = split(line, ',');
        Record record;
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            record[names[i]] = values[i];
        records.push_back(record);
    }
    return records;
}

// gpsbabel's reading of the log, run once per log.
const std::vector<Record>& gpsbabel_records(const std::string& log)
{
    static std::map<std::string, std::vector<Record>> read;
    const auto found = read.find(log);
    if (found != read.end())
        return found->second;
    int status = 0;
    const std::string output = peer::output_of(
        "gpsbabel -t -i nmea -f " + quoted(log) + " -o unicsv,utc=0 -F - 2>/dev/null", status);
    EXPECT_EQ(status, 0) << "gpsbabel failed on " << log;
    return read[log] = read_csv(output);
}

// gpsbabel's "2007/04/08" and "09:53:04.802" (or "09:53:04") as "2007-04-08T09:53:04.802".
std::string gpsbabel_time(const Record& record)
{
    std::string date = record.at("Date");
    for (char& c : date) {
        if (c == '/')
            c = '-';
    }
    std::string time = record.at("Time");
    if (time.find('.') == std::string::npos)
        time += ".000";
    return date + "T" + time;
}

std::string utc_text(const DateTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year(), t.month(),
                  t.day(), t.hour(), t.minute(), t.calendar().second, t.milliseconds());
    return text;
}

std::vector<gps::Point> parse_in_process(const std::string& log)
{
    nmea_test::Recorder recorder;
    gps::DriverNMEA driver(&recorder);
    const std::string bytes = nmea_test::read_file(log);
    for (std::size_t from = 0; from < bytes.size(); from += chunk) {
        driver.process_bytes(bytes.data() + from, std::min(chunk, bytes.size() - from));
    }
    return recorder.points;
}

struct LogCase {
    const char* name;
    std::size_t fixes;                // handed over by us
    bool positions_comparable = true; // false where gpsbabel joins sentences of two seconds
    bool speed_from_vtg = false;
    std::set<std::string> refused = {}; // gpsbabel records we intend not to hand over
};

const LogCase logs[] = {
    {"nmea-fuzzy-cases.log", 13}, {"bu353-glonass.log", 9},
    {"beidou-bd.log", 4},         {"triton400.log", 3},
    {"mtk-3301.log", 3},          {"haicom-305N.log", 67, true, true},
    {"ch-4701.log", 26, false},   {"april6_2019.log", 0, true, false, {"2099-08-22T00:02:31.099"}},
    {"garmin-geko201.log", 0}, // demo mode: every RMC void
    {"holux-gm-210.log", 0},   // no fix at all
};

void expect_near_printed(const Record& record, const char* column, double ours, double half_unit,
                         const std::string& where)
{
    const auto found = record.find(column);
    if (found == record.end() || found->second.empty())
        return;
    const double theirs = std::stod(found->second);
    EXPECT_LE(std::fabs(ours - theirs), half_unit + 1e-9)
        << where << " " << column << ": ours " << ours << ", gpsbabel " << found->second;
}

void expect_same_fix(const LogCase& log, const Record& record, const gps::Point& p,
                     const std::string& where)
{
    constexpr double knots_rounding = 0.005 * gps::CSRMC::metres_per_second_per_knot;
    constexpr double kmh_rounding = 0.005 / 3.6;
    const double speed_tolerance = 0.005 + (log.speed_from_vtg ? knots_rounding + kmh_rounding : 0);
    expect_near_printed(record, "Speed", p.speed, speed_tolerance, where);
    expect_near_printed(record, "Course", p.course / gps::radians_per_degree, 0.05, where);
    if (!log.positions_comparable)
        return;
    expect_near_printed(record, "Latitude", p.latitude, 0.5e-6, where);
    expect_near_printed(record, "Longitude", p.longitude, 0.5e-6, where);
    expect_near_printed(record, "Altitude", p.altitude, 0.05, where);
    expect_near_printed(record, "HDOP", p.hdop, 0.005, where);
    if (p.satellites != 0)
        expect_near_printed(record, "Satellites", p.satellites, 0, where);
}

// Matches our fixes with gpsbabel's records by time and compares each pair.
void compare_with_gpsbabel(const LogCase& log, const std::string& path,
                           const std::vector<gps::Point>& ours)
{
    const std::vector<Record>& theirs = gpsbabel_records(path);
    std::map<std::string, const gps::Point*> by_time;
    for (const gps::Point& p : ours)
        by_time[utc_text(p.time)] = &p;
    EXPECT_EQ(by_time.size(), ours.size()) << "two fixes of one time in " << log.name;
    std::size_t matched = 0;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (theirs[i].count("Date") == 0)
            continue;
        const std::string time = gpsbabel_time(theirs[i]);
        const auto found = by_time.find(time);
        const bool last = i + 1 == theirs.size();
        if (found == by_time.end()) {
            EXPECT_TRUE(last || log.refused.count(time) == 1)
                << log.name << ": gpsbabel's fix of " << time << " is missing";
            continue;
        }
        EXPECT_EQ(log.refused.count(time), 0u) << log.name << " " << time;
        expect_same_fix(log, theirs[i], *found->second, std::string(log.name) + " " + time);
        ++matched;
    }
    EXPECT_EQ(matched, ours.size()) << log.name << ": fixes gpsbabel does not have";
}

TEST(RealReceivers, MatchGpsbabelFixByFix)
{
    for (const LogCase& log : logs) {
        SCOPED_TRACE(log.name);
        const std::string path = nmea_test::log_path(log.name);
        const std::vector<gps::Point> ours = parse_in_process(path);
        EXPECT_EQ(ours.size(), log.fixes);
        compare_with_gpsbabel(log, path, ours);
    }
}

TEST(RealReceivers, KnownFixes)
{
    const std::vector<gps::Point> fuzzy =
        parse_in_process(nmea_test::log_path("nmea-fuzzy-cases.log"));
    ASSERT_EQ(fuzzy.size(), 13u);
    // $GPGGA,132820.60,4134.49821229,N,09345.03351845,W,2,09,1.0,278.020,...
    // $GPRMC,132820.60,A,4134.49821229,N,09345.03351845,W,3.252,92.308,180320,...
    EXPECT_EQ(utc_text(fuzzy[0].time), "2020-03-18T13:28:20.600");
    EXPECT_DOUBLE_EQ(fuzzy[0].latitude, 41.0 + 34.49821229 / 60);
    EXPECT_DOUBLE_EQ(fuzzy[0].longitude, -(93.0 + 45.03351845 / 60));
    EXPECT_DOUBLE_EQ(fuzzy[0].altitude, 278.02);
    EXPECT_DOUBLE_EQ(fuzzy[0].speed, 3.252 * gps::CSRMC::metres_per_second_per_knot);
    EXPECT_DOUBLE_EQ(fuzzy[0].course, 92.308 * gps::radians_per_degree);
    EXPECT_EQ(fuzzy[0].satellites, 9);
    EXPECT_DOUBLE_EQ(fuzzy[0].hdop, 1.0);
    // A GN talker and an RTK fix (quality 4).
    EXPECT_EQ(utc_text(fuzzy[12].time), "2020-03-18T13:39:00.700");
    EXPECT_EQ(fuzzy[12].satellites, 19);

    const std::vector<gps::Point> triton = parse_in_process(nmea_test::log_path("triton400.log"));
    ASSERT_EQ(triton.size(), 3u);
    // The GGA cut short by the next "$" costs 03:01:30 its point; the GLL behind it is kept.
    EXPECT_EQ(utc_text(triton[0].time), "2013-04-01T03:01:29.000");
    EXPECT_EQ(utc_text(triton[1].time), "2013-04-01T03:01:31.000");
    EXPECT_DOUBLE_EQ(triton[1].altitude, 16.0);
}

TEST(RealReceivers, SentenceWithoutChecksumCostsItsEpoch)
{
    const std::string original = nmea_test::read_file(nmea_test::log_path("nmea-fuzzy-cases.log"));
    const std::string with =
        "$GPRMC,132821.50,A,4134.49834733,N,09345.03335569,W,0.963,69.197,180320,11.5985,E,D*19";
    const std::size_t at = original.find(with);
    ASSERT_NE(at, std::string::npos);
    std::string stripped = original;
    stripped.erase(at + with.size() - 3, 3);

    const test_support::ScratchFolder folder;
    folder.write("no-checksum.log", stripped);
    const std::string path = folder.file("no-checksum.log").string();

    const std::vector<gps::Point> ours = parse_in_process(path);
    EXPECT_EQ(ours.size(), 12u);
    for (const gps::Point& p : ours)
        EXPECT_NE(utc_text(p.time), "2020-03-18T13:28:21.500");
    const LogCase log{"no-checksum.log", 12, true, false, {"2020-03-18T13:28:21.500"}};
    compare_with_gpsbabel(log, path, ours);
}

// The built tool prints what the in-process parser hands over, with the decimals promised.
TEST(NmeaDumpTool, PrintsEveryFixOfTheLog)
{
    const std::string tool = MARVENTO_BINARY_DIR "/tools/nmea-dump";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << tool << " is not built in this tree";
    for (const LogCase& log : logs) {
        SCOPED_TRACE(log.name);
        const std::string path = nmea_test::log_path(log.name);
        int status = 0;
        const std::string from_file = peer::output_of(quoted(tool) + " " + quoted(path), status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(from_file.substr(0, from_file.find('\n') + 1),
                  "time,lat,lon,alt,speed,course,hdop,sats\n");

        const std::vector<Record> printed = read_csv(from_file);
        const std::vector<gps::Point> ours = parse_in_process(path);
        ASSERT_EQ(printed.size(), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const Record& r = printed[i];
            const gps::Point& p = ours[i];
            const std::string where = r.at("time");
            EXPECT_EQ(r.at("time"), utc_text(p.time) + "Z");
            expect_near_printed(r, "lat", p.latitude, 0.5e-9, where);
            expect_near_printed(r, "lon", p.longitude, 0.5e-9, where);
            expect_near_printed(r, "alt", p.altitude, 0.5e-3, where);
            expect_near_printed(r, "speed", p.speed, 0.5e-4, where);
            expect_near_printed(r, "course", p.course / gps::radians_per_degree, 0.5e-4, where);
            expect_near_printed(r, "hdop", p.hdop, 0.005, where);
            EXPECT_EQ(r.at("sats"), std::to_string(p.satellites)) << where;
            EXPECT_EQ(r.at("lat").size() - r.at("lat").find('.'), 10u) << where;
        }
        // The tool against gpsbabel directly, on the numbers it printed.
        std::vector<gps::Point> reread;
        for (const Record& r : printed) {
            gps::Point p = ours[reread.size()];
            p.latitude = std::stod(r.at("lat"));
            p.longitude = std::stod(r.at("lon"));
            reread.push_back(p);
        }
        compare_with_gpsbabel(log, path, reread);
    }
}

TEST(NmeaDumpTool, ReadsStandardInputAsItComes)
{
    const std::string tool = MARVENTO_BINARY_DIR "/tools/nmea-dump";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << tool << " is not built in this tree";
    const std::string path = nmea_test::log_path("haicom-305N.log");
    int status = 0;
    const std::string from_file = peer::output_of(quoted(tool) + " " + quoted(path), status);
    ASSERT_EQ(status, 0);
    // Through a pipe the bytes arrive in reads of whatever size the pipe delivers.
    const std::string from_pipe = peer::output_of(
        "dd bs=37 status=none < " + quoted(path) + " | " + quoted(tool) + " -", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(from_pipe, from_file);
    EXPECT_EQ(static_cast<std::size_t>(std::count(from_file.begin(), from_file.end(), '\n')), 68u);
}

TEST(NmeaDumpTool, RefusesAMissingFile)
{
    const std::string tool = MARVENTO_BINARY_DIR "/tools/nmea-dump";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << tool << " is not built in this tree";
    int status = 0;
    const std::string output = peer::output_of(quoted(tool) + " /nonexistent/log 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("cannot open /nonexistent/log"), std::string::npos) << output;
    peer::output_of(quoted(tool) + " 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

} // namespace
