#pragma once

// Walks a form's zoom from where it stands in to its finest scale and out again to its
// coarsest, one button click at a time, and notes every click that left the scale where it was
// although the bound lay still ahead.
//
//   const ZoomWalk walk = walk_zoom([&] { return form.scale(); }, click_in, click_out,
//                                   FormMain::finest_scale, FormMain::coarsest_scale);
//   EXPECT_TRUE(walk.stuck.empty());

#include <functional>
#include <vector>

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

} // namespace app_test
