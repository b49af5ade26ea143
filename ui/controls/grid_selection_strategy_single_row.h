#pragma once

// Whole-row selection of one row at a time (-1 for none): the pointer selects the row it goes
// down on and drags the selection along; Up, Down, the page keys (one row, like the arrows),
// Home and End move it; inserted and removed rows keep it on the same entry. The highlight is
// the whole row under the pointer.

#include "ui/controls/grid_selection_strategy_with_highlight.h"

namespace vestro {

class GridSelectionStrategySingleRow : public GridSelectionStrategyWithHighlight {
public:
    // A different row is stored and reported; a row that exists is scrolled into view.
    void select(int row);
    int selected_row() const { return selected_row_; }

    bool is_selected(int column, int row) const override { return row == selected_row_; }
    bool is_highlighted(int column, int row) const override { return row == get_highlight_row(); }
    void on_pointer_down(int column, int row, Point inside, Point point, Control& painter) override;
    void on_pointer_move(int column, int row, Point inside, Point point, Control& painter) override;
    void on_pointer_up(int column, int row, Point inside, Point point, Control& painter) override {}
    void on_hold_down(int column, int row, Control& painter) override;
    void on_hold_up(int column, int row, Control& painter) override {}
    void on_rows_inserted(int after, int count) override;
    void on_rows_removed(int after, int count) override;
    std::pair<int, int> get_current() const override { return {-1, selected_row_}; }
    bool on_key(KeyCode key) override;

private:
    void select_existing(int row);
    // Moves the selection as the key asks; false for a key that does not move it.
    bool move_by_key(KeyCode key, int rows);

    int selected_row_ = -1;
};

} // namespace vestro
