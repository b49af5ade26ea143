/*
 * Styles the preview points from the marks in order: colour_runs numbers the runs and returns
 * where the last one starts, widen_current_run draws that run wide and on top, and place_marks
 * stamps mark kinds on points.
 */
#include "app/forms/preview_runs.h"

#include <cstddef>
#include <cstdint>

namespace {

bool opens_run(const Mark& mark)
{
    return mark.kind >= mark_kind_disconnect;
}

// Colours the points by run and returns the first index of the current run.
std::int32_t colour_runs(const MarkList& marks, ScreenPointList& points)
{
    std::size_t next_mark = 0;
    std::int32_t run = 0;
    std::int32_t run_start = 0;
    for (ScreenPoint& point : points) {
        // Takes in every mark at or before this point, so run-opening marks at 5 and 12 give point
        // 7 run 1 and point 12 run 2.
        while (next_mark < marks.size() && point.index >= marks[next_mark].index) {
            if (opens_run(marks[next_mark])) {
                ++run;
                run_start = marks[next_mark].index;
            }
            ++next_mark;
        }
        // A point keeps its colour before any mark, or while the last mark taken in is unchecked.
        if (next_mark > 0 && marks[next_mark - 1].checked)
            point.style.colour = run;
    }
    return run_start;
}

void widen_current_run(std::int32_t run_start, ScreenPointList& points)
{
    for (ScreenPoint& point : points) {
        if (point.index >= run_start) {
            point.style.width = 1;
            point.style.on_top = true;
        }
    }
}

void place_marks(const MarkList& marks, ScreenPointList& points)
{
    std::size_t at = 0;
    for (const Mark& mark : marks) {
        // `at` stays put after a mark is placed, so two marks before the same point leave the
        // later kind, and marks past the last point are dropped.
        while (at < points.size() && points[at].index < mark.index)
            ++at;
        if (at == points.size())
            return;
        points[at].style.mark = mark.kind;
    }
}

} // namespace

void style_preview_runs(const MarkList& marks, ScreenPointList& points)
{
    widen_current_run(colour_runs(marks, points), points);
    place_marks(marks, points);
}
