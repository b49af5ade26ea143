// The runs of the main form's preview: colours by run after checked marks, the current run wide
// and on top, mark pictures on the first point at or after each mark.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/forms/preview_runs.h"

namespace {

ScreenPointList points_at(const std::vector<std::int32_t>& indices)
{
    ScreenPointList points;
    for (const std::int32_t index : indices) {
        ScreenPoint point;
        point.index = index;
        point.joined = true;
        points.push_back(point);
    }
    return points;
}

Mark mark(std::int32_t index, std::int32_t kind, bool checked = true)
{
    return Mark(u"", index, kind, 0.0, checked);
}

std::vector<std::int32_t> colours(const ScreenPointList& points)
{
    std::vector<std::int32_t> result;
    for (const ScreenPoint& point : points)
        result.push_back(point.style.colour);
    return result;
}

std::vector<bool> wide(const ScreenPointList& points)
{
    std::vector<bool> result;
    for (const ScreenPoint& point : points)
        result.push_back(point.style.width == 1 && point.style.on_top);
    return result;
}

std::vector<std::int32_t> mark_kinds(const ScreenPointList& points)
{
    std::vector<std::int32_t> result;
    for (const ScreenPoint& point : points)
        result.push_back(point.style.mark);
    return result;
}

TEST(PreviewRuns, WithoutARunOpeningMarkTheWholeTrackIsTheCurrentRunInColourZero)
{
    ScreenPointList points = points_at({0, 3, 7, 9});
    style_preview_runs({mark(3, mark_kind_break)}, points);
    EXPECT_EQ(colours(points), (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(wide(points), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(mark_kinds(points), (std::vector<std::int32_t>{0, mark_kind_break, 0, 0}));
}

TEST(PreviewRuns, EachRunOpeningMarkStartsTheNextColourAndTheLastOneTheWideRun)
{
    ScreenPointList points = points_at({0, 2, 4, 5, 8, 10});
    // Break (kind 2) opens no run; Pass, Pushpin and Disconnect do.
    style_preview_runs({mark(0, mark_kind_track_begin), mark(2, mark_kind_break),
                        mark(4, mark_kind_pushpin), mark(8, mark_kind_pass)},
                       points);
    EXPECT_EQ(colours(points), (std::vector<std::int32_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(wide(points), (std::vector<bool>{false, false, false, false, true, true}));
}

TEST(PreviewRuns, PointsAfterAnUncheckedMarkKeepColourZeroUpToTheNextMark)
{
    ScreenPointList points = points_at({0, 2, 4, 6, 8});
    style_preview_runs({mark(0, mark_kind_track_begin), mark(2, mark_kind_pushpin, false),
                        mark(6, mark_kind_pass)},
                       points);
    EXPECT_EQ(colours(points), (std::vector<std::int32_t>{1, 0, 0, 3, 3}));
}

TEST(PreviewRuns, AMarkGoesOnTheFirstPointAtOrAfterItALaterOneReplacesItAndOnesBeyondAreDropped)
{
    // The preview holds only the points the track store chose: marks fall between them.
    ScreenPointList points = points_at({0, 10, 20});
    style_preview_runs({mark(3, mark_kind_break), mark(7, mark_kind_pushpin),
                        mark(20, mark_kind_pass), mark(25, mark_kind_pushpin)},
                       points);
    EXPECT_EQ(mark_kinds(points),
              (std::vector<std::int32_t>{0, mark_kind_pushpin, mark_kind_pass}));
}

// Where the line breaks is the track's to say, by its steps: the runs leave the line alone.
TEST(PreviewRuns, ADisconnectOpensTheWideRunAndLeavesTheLineAsItWas)
{
    ScreenPointList points = points_at({0, 4, 6});
    style_preview_runs({mark(5, mark_kind_disconnect)}, points);
    for (const ScreenPoint& point : points) {
        EXPECT_TRUE(point.joined) << point.index;
        EXPECT_FALSE(point.style.translucent) << point.index;
    }
    EXPECT_EQ(wide(points), (std::vector<bool>{false, false, true}));
}

} // namespace
