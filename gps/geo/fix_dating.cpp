/*
 * Decides whether a receiver's fix time can be trusted as a date, using two references: the day
 * this program was built and the device's clock. true_time moves a time forward by whole
 * week-counter rollovers when that brings it within a day of a set clock. It then refuses any time
 * still more than a day from that clock, or any time before the build. set_clock counts the clock
 * as set only once it is later than the build. Both references come from the newest live
 * Replacement when there is one; Replacements form a stack through previous_, so they must end in
 * reverse order of creation.
 */
#include "gps/geo/fix_dating.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "gps/nmea/nmea_fields.h"

namespace gps {

namespace {

FixDating::Replacement* dating_replacement = nullptr;

// A number n in yyyymmdd form is split by division: the year is n / 10000, the month n / 100 %
// 100, and the day n % 100.
DateTime from_day_number(long yyyymmdd)
{
    DateTime::Calendar calendar;
    calendar.year = static_cast<std::uint16_t>(yyyymmdd / 10000);
    calendar.month = static_cast<std::uint16_t>(yyyymmdd / 100 % 100);
    calendar.day = static_cast<std::uint16_t>(yyyymmdd % 100);
    return DateTime::from_calendar(calendar);
}

// GPS time begins on 6 January of the first year an NMEA date names; the two digits name a
// hundred years from there.
constexpr long gps_time_start = nmea_first_year * 10000L + 106;
// This bound is exclusive in receiver_can_give: it is the first day past the hundred years.
constexpr long nmea_years_end = (nmea_first_year + 100) * 10000L + 101;

// 1024 weeks are 7168 days, which is 172032 whole hours.
constexpr int rollover_hours = static_cast<int>(FixDating::rollover_seconds / 3600);

// The rollovers that bring time within a day of clock; 0 when none do.
int rollovers_before(const DateTime& time, const DateTime& clock)
{
    const double behind = clock.diff_seconds(time);
    // A time less than a day behind the clock, or any time ahead of it, gets no rollover.
    if (behind <= FixDating::clock_tolerance_seconds)
        return 0;
    // Example: a time two rollovers and one hour behind gives a count of 2 and a rest of 3600 s,
    // which is within the tolerance, so the result is 2. A time half a rollover behind matches no
    // count and gives 0.
    const double count = std::round(behind / static_cast<double>(FixDating::rollover_seconds));
    const double rest = behind - count * static_cast<double>(FixDating::rollover_seconds);
    return std::fabs(rest) <= FixDating::clock_tolerance_seconds ? static_cast<int>(count) : 0;
}

} // namespace

std::optional<DateTime> FixDating::true_time(const DateTime& time) const
{
    DateTime result = time;
    // Without a set clock, the time stays as it is and only the build check applies.
    if (const std::optional<DateTime> clock = set_clock()) {
        result.add_hours(rollovers_before(time, *clock) * rollover_hours);
        // After the shift, the time must be within a day of the clock either way.
        if (std::fabs(result.diff_seconds(*clock)) > clock_tolerance_seconds)
            return std::nullopt;
    }
    // The comparison is strict, so a time equal to the start of the build day passes.
    if (build_in_force().is_later_than(result))
        return std::nullopt;
    return result;
}

std::optional<DateTime> FixDating::set_clock() const
{
    const DateTime clock = dating_replacement ? dating_replacement->clock_() : device_clock();
    // A clock equal to the build also counts as not set.
    if (!clock.is_later_than(build_in_force()))
        return std::nullopt;
    return clock;
}

DateTime FixDating::build_in_force()
{
    return dating_replacement ? dating_replacement->build_ : build_date();
}

bool FixDating::receiver_can_give(const DateTime& time)
{
    // Both bounds are built once, on the first call. The accepted range includes first and
    // excludes end.
    static const DateTime first = from_day_number(gps_time_start);
    static const DateTime end = from_day_number(nmea_years_end);
    return !first.is_later_than(time) && end.is_later_than(time);
}

DateTime FixDating::build_date()
{
    return from_day_number(MARVENTO_BUILD_DAY);
}

DateTime FixDating::device_clock()
{
    return DateTime::utc_now();
}

FixDating::Replacement::Replacement(const DateTime& build, Clock clock)
    : build_(build), clock_(std::move(clock)), previous_(dating_replacement)
{
    // The newest Replacement takes over; its destructor hands control back to the one before it.
    dating_replacement = this;
}

FixDating::Replacement::~Replacement()
{
    dating_replacement = previous_;
}

} // namespace gps
