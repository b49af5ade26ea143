#pragma once

// The table of the statistics form: one statistics record shown as five groups (speeds,
// distances, times, altitudes, slope angles), each under a header row with its icon and unit.
// The rows are formatted once, when the grid is built, in the user's unit system. Activating a
// row (a tap, or Enter) closes the form and leaves behind the chart mode and, for an extreme
// value, the index of its point, for the caller to read after the modal loop.
//
//   ListValues grid(form, u"lstValues", vestro::ControlMode::BY_ID, statistics);
//   ... grid.chart_mode(), grid.point_index()
//
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/statistics/track_figures.h"
#include "ui/controls/control_grid.h"
#include "ui/controls/grid_selection_strategy_single_row.h"
#include "ui/draw/picture.h"
#include "ui/font/font.h"

struct StatisticsRow {
    std::u16string name; // language key, translated when drawn
    std::u16string value;
    std::int32_t is_group = 0;
};

class ListValues : public vestro::ControlGrid, public vestro::GridSelectionStrategySingleRow {
public:
    static constexpr int column_count = 4;
    static constexpr std::int32_t chart_none = -1;
    static constexpr std::int32_t chart_speed = 0;
    static constexpr std::int32_t chart_altitude = 1;

    // `statistics` is not owned and must outlive the grid.
    ListValues(vestro::Container& container, const std::u16string& name, vestro::ControlMode mode,
               const TrackFigures& statistics);
    ~ListValues() override;

    void on_item_click_broadcast(vestro::Control& sender,
                                 const vestro::GridCellEvent& event) override;
    bool on_key_down(vestro::KeyCode key) override;
    void load_properties() override;
    void draw_cell(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                   vestro::Size size, bool selected, bool highlighted) override;
    int get_column_width(int column) const override;
    int get_row_count() const override { return static_cast<int>(rows_.size()); }
    int get_column_count() const override { return column_count; }

    // The rows anew from the record, then the grid's layout.
    void fill();
    // Chart mode and point index of the current row, then the form's "Close".
    void activate_row();

    const std::vector<StatisticsRow>& rows() const { return rows_; }
    std::int32_t chart_mode() const { return chart_mode_; }
    std::int32_t point_index() const { return point_index_; }

private:
    void load_values_properties();
    void draw_background(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                         vestro::Size size, bool selected, bool highlighted) const;
    void draw_name(const StatisticsRow& row, const vestro::Font& font, const vestro::Color& color,
                   vestro::Canvas& canvas, vestro::Point position, vestro::Size size) const;
    const vestro::Picture& group_icon(const std::u16string& name) const;

    const TrackFigures* statistics_;
    std::vector<StatisticsRow> rows_;
    int indent_ = 0;
    int value_width_ = 0;
    vestro::Font head_font_;
    vestro::Picture item_even_;
    vestro::Picture head_back_;
    vestro::Picture line_normal_;
    vestro::Picture line_even_;
    vestro::Picture line_selected_;
    vestro::Picture line_head_;
    vestro::Picture speed_;
    vestro::Picture distance_;
    vestro::Picture time_;
    vestro::Picture height_;
    vestro::Picture angle_;
    std::int32_t chart_mode_ = chart_none;
    std::int32_t point_index_ = -1;
};
