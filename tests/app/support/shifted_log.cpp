/*
 * Rewrites NMEA receiver logs shifted in time. Each sentence is reduced to its body between "$"
 * and "*", split into comma fields, and for RMC and GGA the time field is moved. For RMC the date
 * field is moved by the whole days that the time crossed. The result is rejoined and wrapped again
 * by nmea_test::sentence. shift_to_today and today_text read the UTC date of the system clock.
 */
#include "shifted_log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/gps/nmea_test_support.h"

namespace app_test {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

std::vector<std::string> split_fields(const std::string& body)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(body);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline gives no field after a trailing comma: "A,B," splits into "A","B" and this adds the
    // empty third field, so join_fields restores the same text.
    if (!body.empty() && body.back() == ',')
        fields.emplace_back();
    return fields;
}

std::string join_fields(const std::vector<std::string>& fields)
{
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i)
        body += (i ? "," : "") + fields[i];
    return body;
}

// "hhmmss[.fff]" moved by the seconds; returns the whole days that the move crossed.
std::int64_t shift_time_of_day(std::string& text, std::int64_t shift)
{
    if (text.size() < 6)
        return 0;
    const std::int64_t of_day = std::stoll(text.substr(0, 2)) * 3600 +
                                std::stoll(text.substr(2, 2)) * 60 + std::stoll(text.substr(4, 2));
    const std::int64_t moved = of_day + shift;
    // Floor division, so negative moves land on the day before: a moved value of -1 gives days -1
    // and in_day 86399 ("235959"); 86401 gives days 1, in_day 1.
    const std::int64_t days =
        moved >= 0 ? moved / seconds_per_day : (moved + 1) / seconds_per_day - 1;
    const std::int64_t in_day = moved - days * seconds_per_day;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", static_cast<int>(in_day / 3600),
                  static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
    // Any fractional part after the six digits is kept: "235959.50" moved by 2 becomes
    // "000001.50".
    text = digits + text.substr(6);
    return days;
}

// "ddmmyy" moved by whole days (years 2000 to 2099).
void shift_date(std::string& text, std::int64_t days)
{
    if (text.size() != 6 || days == 0)
        return;
    using namespace std::chrono;
    const year_month_day date{year{2000 + std::stoi(text.substr(4, 2))},
                              month{static_cast<unsigned>(std::stoi(text.substr(2, 2)))},
                              day{static_cast<unsigned>(std::stoi(text.substr(0, 2)))}};
    // Works through sys_days, so month and year ends follow: "311208" plus one day becomes
    // "010109".
    const year_month_day moved{sys_days{date} + std::chrono::days{days}};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02u%02u%02d", static_cast<unsigned>(moved.day()),
                  static_cast<unsigned>(moved.month()), static_cast<int>(moved.year()) % 100);
    text = digits;
}

// The sentence (without "$", checksum and ending) moved by the seconds.
std::string shift_sentence(const std::string& body, std::int64_t shift)
{
    std::vector<std::string> fields = split_fields(body);
    // The address field must be five characters, as in "GPRMC"; the last three give the type.
    if (fields.size() < 2 || fields[0].size() != 5)
        return body;
    const std::string type = fields[0].substr(2);
    if (type != "RMC" && type != "GGA")
        return body;
    const std::int64_t days = shift_time_of_day(fields[1], shift);
    // The RMC date is the tenth field; a shorter RMC keeps its date while its time still moves.
    if (type == "RMC" && fields.size() > 9)
        shift_date(fields[9], days);
    return join_fields(fields);
}

bool read_sentence_bodies(const std::string& source, std::vector<std::string>& bodies)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] != '$')
            continue;
        const std::size_t star = line.rfind('*');
        // The body runs from after "$" up to before the last "*"; a line without "*" keeps
        // everything after "$".
        bodies.push_back(line.substr(1, star == std::string::npos ? std::string::npos : star - 1));
    }
    return true;
}

std::chrono::sys_days today()
{
    // Flooring system_clock to days gives today's UTC date.
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

} // namespace

bool write_shifted_log(const std::string& source, const std::string& target,
                       std::int64_t shift_seconds, int loops, std::int64_t loop_seconds)
{
    std::vector<std::string> bodies;
    if (!read_sentence_bodies(source, bodies))
        return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    for (int loop = 0; loop < loops; ++loop) {
        for (const std::string& body : bodies)
            out << nmea_test::sentence(shift_sentence(body, shift_seconds + loop * loop_seconds));
    }
    // A target that could not be opened fails the flush, so the result is false.
    return static_cast<bool>(out.flush());
}

std::int64_t shift_to_today(const std::string& source)
{
    std::vector<std::string> bodies;
    if (!read_sentence_bodies(source, bodies))
        return 0;
    for (const std::string& body : bodies) {
        const std::vector<std::string> fields = split_fields(body);
        // Only the first RMC with a six-character date counts; GGA has no date.
        if (fields.size() < 10 || fields[0].substr(2) != "RMC" || fields[9].size() != 6)
            continue;
        using namespace std::chrono;
        const year_month_day date{year{2000 + std::stoi(fields[9].substr(4, 2))},
                                  month{static_cast<unsigned>(std::stoi(fields[9].substr(2, 2)))},
                                  day{static_cast<unsigned>(std::stoi(fields[9].substr(0, 2)))}};
        // Example: a log dated "050109", read on 2009-01-07, gives 2 days, so the result is 172800
        // seconds.
        return (today() - sys_days{date}).count() * seconds_per_day;
    }
    return 0;
}

std::string today_text()
{
    const std::chrono::year_month_day date{today()};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

} // namespace app_test
