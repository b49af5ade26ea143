#pragma once

// One 2 km path ridden to and fro all day: one way of 400 fixes 5 m apart that bends gently, up
// to its top 300 m above, then the same way back, each way a metre or two beside the last. The
// fixes come 12 a second from the start, so that 10^6 of them fit in one day.

#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/time/date_time.h"
#include "bench/support/path_fix.h"
#include "gps/geo/point.h"

class ToAndFroPath {
public:
    static constexpr std::int64_t way_fixes = 400;
    static constexpr std::int64_t fixes_per_second = 12;

    explicit ToAndFroPath(const DateTime& start) : start_(start.ticks()) {}

    // The fix i, 0 being the first at the start.
    gps::Point fix(std::int64_t i) const
    {
        const std::int64_t way = i / way_fixes;
        const std::int64_t step = i % way_fixes;
        const double along = 5.0 * static_cast<double>(way % 2 == 0 ? step : way_fixes - step);
        const double share = along / 2000.0;
        const double beside = 1.5 * std::sin(static_cast<double>(way) * 1.3);
        const double east = 120.0 * std::sin(share * 2.0 * std::numbers::pi) + beside;
        return path_fix(along, east, 300.0 * share,
                        start_ + static_cast<std::uint64_t>(i) * DateTime::ticks_per_second /
                                     fixes_per_second);
    }

private:
    std::uint64_t start_;
};
