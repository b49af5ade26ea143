// ski-day LOG [--plan PLAN] [--summary SUMMARY] [--start YYYY-MM-DDTHH:MM:SSZ]
//         [--latitude DEG] [--longitude DEG] [--altitude M] [--rest-speed M/S]
//         [--rest-jitter M] [--hdop H] [--no-speed]
//
// Writes a synthetic ski day as the NMEA log of a receiver with a fix every second (GGA, GSA and
// RMC of each epoch, checksums included), ended by an epoch without a fix so that a reader hands
// over the last one. The day follows a plan of lines, "#" starting a comment:
//
//   stand SECONDS                    standing still: a fix a second at the rest speed
//   lift ACROSS RISE SECONDS         riding up: ACROSS metres north, RISE metres up
//   slope ACROSS DROP SECONDS        skiing down: ACROSS metres south, DROP metres down
//   gap SECONDS                      receiver off: the next fix comes SECONDS after the last
//
// Lifts and slopes are straight lines at constant speed; their fixes report the horizontal speed
// and the course (north up, south down), a standing fix the rest speed (receivers never report
// a clean 0) and the course of the next leg; with --rest-jitter, every standing fix but a
// stand's last lies up to M metres north or south of the stand's place, as a receiver at rest
// puts it (the same day each time). Every fix reports the hdop --hdop (default 0.9); with
// --no-speed, every RMC leaves its speed field empty. The day starts with one standing fix at
// --start (default 2026-02-14T22:00:00Z) at the given place (default 46.5 N, 7.5 E, 1200 m);
// without
// --plan it is three lifts and three runs. Positions are laid on the meridian with the
// recorder's own metres per degree of latitude, so a leg's length is the same in its flat
// model of the ground.
//
// The summary (--summary) lists the day as the plan made it, one record a line of "key=value"
// fields after the record's name: "day" (fixes, start and end time, seconds, rest speed,
// lowest and highest altitude), then a "stand", "lift", "slope" or "gap" record per plan line:
// a stand or leg gives its first and last fix index, seconds and the altitude it ends at, a leg
// also across, rise (negative down), length in three dimensions, speed and angle in degrees; a
// gap gives the index of the last fix before it and its seconds.

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gps/geo/geodesy.h"
#include "gps/nmea/cs_rmc.h"
#include "tools/support/nmea_sentence.h"

namespace {

constexpr const char* default_plan = "stand 120\n"
                                     "lift 1800 450 480\n"
                                     "stand 90\n"
                                     "slope 1500 370 200\n"
                                     "stand 45\n"
                                     "lift 2400 620 600\n"
                                     "stand 60\n"
                                     "slope 2700 700 300\n"
                                     "stand 300\n"
                                     "lift 1800 450 480\n"
                                     "stand 60\n"
                                     "slope 1800 450 150\n"
                                     "stand 60\n";

struct Options {
    std::string log;
    std::string plan;
    std::string summary;
    std::string start = "2026-02-14T22:00:00Z";
    double latitude = 46.5;
    double longitude = 7.5;
    double altitude = 1200.0;
    double rest_speed = 0.1;
    double rest_jitter = 0.0; // metres
    double hdop = 0.9;
    bool speed_given = true;
};

enum class Kind { stand, lift, slope, gap };

struct Item {
    Kind kind = Kind::stand;
    double across = 0.0; // metres, northward
    double rise = 0.0;   // metres, upward
    long seconds = 0;
};

// One fix of the day: seconds after the start, metres north of the start, and what it reports.
struct Fix {
    long second = 0;
    double north = 0.0;
    double altitude = 0.0;
    double speed = 0.0;  // m/s
    double course = 0.0; // degrees
};

// What the plan made of one of its lines: its first and last fix, or for a gap the last fix
// before it, and the altitude it ends at.
struct Stretch {
    Item item;
    long first = 0;
    long last = 0;
    double altitude = 0.0;
};

struct Day {
    std::vector<Fix> fixes;
    std::vector<Stretch> stretches;
};

int usage()
{
    std::fprintf(stderr, "usage: ski-day LOG [--plan PLAN] [--summary SUMMARY] "
                         "[--start YYYY-MM-DDTHH:MM:SSZ] [--latitude DEG] [--longitude DEG] "
                         "[--altitude M] [--rest-speed M/S] [--rest-jitter M] [--hdop H] "
                         "[--no-speed]\n");
    return 2;
}

bool read_number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool good = value != nullptr;
        if (arg == "--plan" && good)
            options.plan = value;
        else if (arg == "--summary" && good)
            options.summary = value;
        else if (arg == "--start" && good)
            options.start = value;
        else if (arg == "--latitude" && good)
            good = read_number(value, options.latitude) && std::fabs(options.latitude) < 80.0;
        else if (arg == "--longitude" && good)
            good = read_number(value, options.longitude) && std::fabs(options.longitude) < 180.0;
        else if (arg == "--altitude" && good)
            good = read_number(value, options.altitude) && options.altitude > 0.0;
        else if (arg == "--rest-speed" && good)
            good = read_number(value, options.rest_speed) && options.rest_speed >= 0.0;
        else if (arg == "--rest-jitter" && good)
            good = read_number(value, options.rest_jitter) && options.rest_jitter >= 0.0;
        else if (arg == "--hdop" && good)
            good = read_number(value, options.hdop) && options.hdop > 0.0 && options.hdop < 100.0;
        else if (arg == "--no-speed") {
            options.speed_given = false;
            continue;
        } else if (options.log.empty() && !arg.empty() && arg[0] != '-') {
            options.log = arg;
            continue;
        } else
            return false;
        if (!good)
            return false;
        ++i;
    }
    return !options.log.empty();
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ"; false when it is not such a time.
bool parse_start(const std::string& text, time_t& start)
{
    tm fields{};
    char zone = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &zone,
                    &rest) != 7 ||
        zone != 'Z' || fields.tm_year < 2000 || fields.tm_year > 2099)
        return false;
    const tm given = fields;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    start = timegm(&fields);
    // timegm normalises what is out of range: a time that does not exist comes back changed.
    return fields.tm_mday == given.tm_mday && fields.tm_hour == given.tm_hour &&
           fields.tm_min == given.tm_min && fields.tm_sec == given.tm_sec;
}

bool parse_plan_line(const std::string& line, Item& item)
{
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    double seconds = 0.0;
    if (keyword == "stand" || keyword == "gap") {
        item.kind = keyword == "stand" ? Kind::stand : Kind::gap;
        words >> seconds;
    } else if (keyword == "lift" || keyword == "slope") {
        double across = 0.0;
        double height = 0.0;
        words >> across >> height >> seconds;
        if (!words || !(across > 0.0) || !(height > 0.0))
            return false;
        item.kind = keyword == "lift" ? Kind::lift : Kind::slope;
        item.across = keyword == "lift" ? across : -across;
        item.rise = keyword == "lift" ? height : -height;
    } else {
        return false;
    }
    std::string extra;
    if (!words || words >> extra || !(seconds >= 1.0) || seconds > 86400.0 ||
        seconds != std::floor(seconds))
        return false;
    item.seconds = static_cast<long>(seconds);
    return true;
}

// The plan's lines; false with a message naming the line that does not read.
bool read_plan(const std::string& name, const std::string& text, std::vector<Item>& plan)
{
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        Item item;
        if (!parse_plan_line(line, item)) {
            std::fprintf(stderr, "ski-day: %s:%d: not a plan line: %s\n", name.c_str(), number,
                         line.c_str());
            return false;
        }
        plan.push_back(item);
    }
    if (plan.empty()) {
        std::fprintf(stderr, "ski-day: %s: the plan is empty\n", name.c_str());
        return false;
    }
    return true;
}

bool load_plan(const Options& options, std::vector<Item>& plan)
{
    if (options.plan.empty())
        return read_plan("built-in plan", default_plan, plan);
    std::ifstream in(options.plan, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ski-day: cannot read %s: %s\n", options.plan.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return read_plan(options.plan, text.str(), plan);
}

double course_of(const Item& item)
{
    return item.across >= 0.0 ? 0.0 : 180.0;
}

// The course a standing fix reports: the next leg's, else the last leg's, else north.
double standing_course(const std::vector<Item>& plan, std::size_t from)
{
    for (std::size_t i = from; i < plan.size(); ++i)
        if (plan[i].kind == Kind::lift || plan[i].kind == Kind::slope)
            return course_of(plan[i]);
    for (std::size_t i = from; i-- > 0;)
        if (plan[i].kind == Kind::lift || plan[i].kind == Kind::slope)
            return course_of(plan[i]);
    return 0.0;
}

// Where a receiver at rest puts its next fix, -1 to 1 of the jitter: a fixed sequence, so the
// same plan gives the same log.
class Jitter {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
    }

private:
    unsigned long long state_ = 47;
};

Day lay_out_day(const std::vector<Item>& plan, const Options& options)
{
    Jitter jitter;
    Day day;
    Fix here{0, 0.0, options.altitude, options.rest_speed, standing_course(plan, 0)};
    day.fixes.push_back(here);
    long step = 1; // seconds from the last fix to the next
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Item& item = plan[i];
        const Fix from = day.fixes.back();
        const long before = static_cast<long>(day.fixes.size()) - 1;
        Stretch stretch{item, before, before, from.altitude};
        if (item.kind == Kind::gap) {
            step += item.seconds - 1;
            day.stretches.push_back(stretch);
            continue;
        }
        stretch.first = before + 1;
        for (long k = 1; k <= item.seconds; ++k) {
            Fix fix = from;
            fix.second = day.fixes.back().second + step;
            step = 1;
            if (item.kind == Kind::stand) {
                fix.speed = options.rest_speed;
                fix.course = standing_course(plan, i + 1);
                if (k < item.seconds)
                    fix.north += options.rest_jitter * jitter.next();
            } else {
                const double part = static_cast<double>(k) / static_cast<double>(item.seconds);
                fix.north = from.north + item.across * part;
                fix.altitude = from.altitude + item.rise * part;
                fix.speed = std::fabs(item.across) / static_cast<double>(item.seconds);
                fix.course = course_of(item);
            }
            day.fixes.push_back(fix);
        }
        stretch.last = static_cast<long>(day.fixes.size()) - 1;
        stretch.altitude = day.fixes.back().altitude;
        day.stretches.push_back(stretch);
    }
    return day;
}

// --- NMEA ----------------------------------------------------------------------------------

NmeaClock clock_at(time_t moment)
{
    tm fields{};
    gmtime_r(&moment, &fields);
    return nmea_clock(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                      fields.tm_min, fields.tm_sec, 0);
}

std::string epoch_sentences(const Fix& fix, time_t start, const Options& options)
{
    NmeaFix told;
    told.latitude = options.latitude + fix.north / gps::metres_per_degree_latitude;
    told.longitude = options.longitude;
    told.altitude = fix.altitude;
    told.knots = fix.speed / gps::CSRMC::metres_per_second_per_knot;
    told.speed_given = options.speed_given;
    told.course = fix.course;
    told.hdop = options.hdop;
    return nmea_fix_sentences(clock_at(start + fix.second), told);
}

bool write_log(const Day& day, time_t start, const Options& options)
{
    std::ofstream out(options.log, std::ios::binary | std::ios::trunc);
    for (const Fix& fix : day.fixes)
        out << epoch_sentences(fix, start, options);
    // The receiver loses its fix a second after the last one; the reader hands that one over.
    out << nmea_lost_fix_sentences(clock_at(start + day.fixes.back().second + 1));
    out.close();
    if (!out) {
        std::fprintf(stderr, "ski-day: cannot write %s\n", options.log.c_str());
        return false;
    }
    return true;
}

// --- Summary -------------------------------------------------------------------------------

std::string iso_time(time_t moment)
{
    tm fields{};
    gmtime_r(&moment, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::stand:
        return "stand";
    case Kind::lift:
        return "lift";
    case Kind::slope:
        return "slope";
    case Kind::gap:
        return "gap";
    }
    return "";
}

std::string day_record(const Day& day, time_t start, const Options& options)
{
    double lowest = day.fixes.front().altitude;
    double highest = lowest;
    for (const Fix& fix : day.fixes) {
        lowest = std::fmin(lowest, fix.altitude);
        highest = std::fmax(highest, fix.altitude);
    }
    const long seconds = day.fixes.back().second;
    char text[256];
    std::snprintf(text, sizeof text,
                  "day fixes=%zu start=%s end=%s seconds=%ld rest_speed=%.6f min_altitude=%.3f "
                  "max_altitude=%.3f\n",
                  day.fixes.size(), iso_time(start).c_str(), iso_time(start + seconds).c_str(),
                  seconds, options.rest_speed, lowest, highest);
    return text;
}

std::string stretch_record(const Stretch& stretch)
{
    const Item& item = stretch.item;
    char text[256];
    if (item.kind == Kind::gap) {
        std::snprintf(text, sizeof text, "gap after=%ld seconds=%ld\n", stretch.last, item.seconds);
        return text;
    }
    if (item.kind == Kind::stand) {
        std::snprintf(text, sizeof text, "stand first=%ld last=%ld seconds=%ld altitude=%.3f\n",
                      stretch.first, stretch.last, item.seconds, stretch.altitude);
        return text;
    }
    const double across = std::fabs(item.across);
    const double seconds = static_cast<double>(item.seconds);
    std::snprintf(text, sizeof text,
                  "%s first=%ld last=%ld seconds=%ld altitude=%.3f across=%.3f rise=%.3f "
                  "length=%.6f speed=%.6f angle=%.6f\n",
                  kind_name(item.kind), stretch.first, stretch.last, item.seconds, stretch.altitude,
                  across, item.rise, std::hypot(across, item.rise), across / seconds,
                  std::atan2(std::fabs(item.rise), across) / gps::radians_per_degree);
    return text;
}

bool write_summary(const Day& day, time_t start, const Options& options)
{
    if (options.summary.empty())
        return true;
    std::ofstream out(options.summary, std::ios::binary | std::ios::trunc);
    out << day_record(day, start, options);
    for (const Stretch& stretch : day.stretches)
        out << stretch_record(stretch);
    out.close();
    if (!out) {
        std::fprintf(stderr, "ski-day: cannot write %s\n", options.summary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options))
        return usage();
    time_t start = 0;
    if (!parse_start(options.start, start)) {
        std::fprintf(stderr, "ski-day: not a UTC time YYYY-MM-DDTHH:MM:SSZ: %s\n",
                     options.start.c_str());
        return 2;
    }
    std::vector<Item> plan;
    if (!load_plan(options, plan))
        return 1;
    const Day day = lay_out_day(plan, options);
    return write_log(day, start, options) && write_summary(day, start, options) ? 0 : 1;
}
