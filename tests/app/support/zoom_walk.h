#pragma once

// Walks a form's zoom from where it stands in to its finest scale and out again to its
// coarsest, one button click at a time, and notes every click that left the scale where it was
// although the bound lay still ahead.
//
//   const ZoomWalk walk = walk_zoom([&] { return form.scale(); }, click_in, click_out,
//                                   FormMain::finest_scale, FormMain::coarsest_scale);
//   EXPECT_TRUE(walk.stuck.empty());
//
// `expect_zoom_moves_at_every_width` takes that walk at each width of the scale frame and in
// each unit system, and expects every click to move and the walk to reach both bounds.
// `expect_zoom_round_trips_at_every_width` expects zoom in then out, and out then in, to come
// back to the scale it started from, all along the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/units/unit_system.h"
#include "ui/controls/control_frame.h"

namespace app_test {

struct ZoomWalk {
    std::vector<double> stuck; // the scales at which a click did not move
    double finest = 0.0;       // where zooming in ended
    double coarsest = 0.0;     // where zooming out ended
};

inline ZoomWalk walk_zoom(const std::function<double()>& scale,
                          const std::function<void()>& zoom_in,
                          const std::function<void()>& zoom_out, double finest_scale,
                          double coarsest_scale)
{
    ZoomWalk walk;
    const auto go = [&](const std::function<void()>& click, bool inwards) {
        for (int step = 0; step < 100; ++step) {
            const double before = scale();
            if (inwards ? before <= finest_scale : before >= coarsest_scale)
                return before;
            click();
            if (inwards ? scale() >= before : scale() <= before) {
                walk.stuck.push_back(before);
                return before;
            }
        }
        return scale();
    };
    walk.finest = go(zoom_in, true);
    walk.coarsest = go(zoom_out, false);
    return walk;
}

// Runs `check` with the scale frame at each of `widths` (its place and height kept) and, at each
// width, in each unit system.
inline void at_every_width_and_unit_system(vestro::ControlFrame& frame,
                                           const std::vector<int>& widths,
                                           std::int32_t& unit_system,
                                           const std::function<void(int, UnitSystem)>& check)
{
    const vestro::Point position = frame.position();
    const int height = frame.size().y;
    for (const int pixels : widths) {
        for (UnitSystem units = 0; units < unit_system_count; ++units) {
            unit_system = units;
            frame.set_rect(position, vestro::Size{pixels, height});
            check(pixels, units);
        }
    }
}

inline void expect_zoom_moves_at_every_width(
    vestro::ControlFrame& frame, const std::vector<int>& widths, std::int32_t& unit_system,
    const std::function<double()>& scale, const std::function<void()>& zoom_in,
    const std::function<void()>& zoom_out, double finest_scale, double coarsest_scale)
{
    at_every_width_and_unit_system(frame, widths, unit_system, [&](int pixels, UnitSystem units) {
        const ZoomWalk walk = walk_zoom(scale, zoom_in, zoom_out, finest_scale, coarsest_scale);
        EXPECT_TRUE(walk.stuck.empty())
            << pixels << " px, units " << units << ": stuck at " << walk.stuck.front();
        EXPECT_LE(walk.finest, finest_scale);
        EXPECT_GE(walk.coarsest, coarsest_scale);
    });
}

// At every scale that zooming in from where the form stands reaches, zoom in then out must come
// back to it; at every scale on the way out again, zoom out then in. The scales that did not
// come back, each with the scale it came back to instead.
struct ZoomRoundTrips {
    std::vector<std::pair<double, double>> missed;
};

inline ZoomRoundTrips walk_zoom_round_trips(const std::function<double()>& scale,
                                            const std::function<void()>& zoom_in,
                                            const std::function<void()>& zoom_out,
                                            double finest_scale, double coarsest_scale)
{
    ZoomRoundTrips trips;
    const auto go = [&](const std::function<void()>& there, const std::function<void()>& back,
                        bool inwards) {
        for (int step = 0; step < 100; ++step) {
            const double before = scale();
            if (inwards ? before <= finest_scale : before >= coarsest_scale)
                return;
            there();
            back();
            if (scale() != before)
                trips.missed.emplace_back(before, scale());
            there();
        }
    };
    go(zoom_in, zoom_out, true);
    go(zoom_out, zoom_in, false);
    return trips;
}

// walk_zoom_round_trips at each width of the scale frame and in each unit system.
inline void expect_zoom_round_trips_at_every_width(
    vestro::ControlFrame& frame, const std::vector<int>& widths, std::int32_t& unit_system,
    const std::function<double()>& scale, const std::function<void()>& zoom_in,
    const std::function<void()>& zoom_out, double finest_scale, double coarsest_scale)
{
    at_every_width_and_unit_system(frame, widths, unit_system, [&](int pixels, UnitSystem units) {
        // The scale shown was rounded for the frame and units before; a step rounds it anew.
        zoom_in();
        const ZoomRoundTrips trips =
            walk_zoom_round_trips(scale, zoom_in, zoom_out, finest_scale, coarsest_scale);
        EXPECT_TRUE(trips.missed.empty())
            << pixels << " px, units " << units << ": " << trips.missed.size()
            << " round trips missed, the first from " << trips.missed.front().first << " to "
            << trips.missed.front().second;
    });
}

} // namespace app_test
