/*
 * Keeps one selected row for a grid and moves it on pointer, key and row-change events; select is
 * the one place that stores the row, tells the grid and scrolls.
 */
#include "ui/controls/grid_selection_strategy_single_row.h"

namespace vestro {

void GridSelectionStrategySingleRow::select(int row)
{
    if (row == selected_row_)
        return;
    selected_row_ = row;
    on_selection_changed();
    if (0 <= row && row < get_row_count())
        ensure_row_visible(row);
}

void GridSelectionStrategySingleRow::select_existing(int row)
{
    // A pointer row outside 0 to count-1 leaves the selection unchanged.
    if (0 <= row && row < get_row_count())
        select(row);
}

void GridSelectionStrategySingleRow::on_pointer_down(int, int row, Point, Point, Control&)
{
    select_existing(row);
}

void GridSelectionStrategySingleRow::on_pointer_move(int, int row, Point, Point, Control&)
{
    select_existing(row);
}

void GridSelectionStrategySingleRow::on_hold_down(int, int row, Control&)
{
    select_existing(row);
}

void GridSelectionStrategySingleRow::on_rows_inserted(int after, int count)
{
    // Example: selection 5 with two rows inserted after row 3 becomes 7; a selection at row 3 or
    // above stays.
    if (selected_row_ > after)
        select(selected_row_ + count);
}

void GridSelectionStrategySingleRow::on_rows_removed(int after, int count)
{
    // Example: removing two rows after row 3 removes rows 4 and 5, so selection 6 becomes 4, 4 or
    // 5 becomes -1, and 3 or below stays.
    if (selected_row_ > after + count)
        select(selected_row_ - count);
    else if (after < selected_row_ && selected_row_ <= after + count)
        select(-1);
}

bool GridSelectionStrategySingleRow::on_key(KeyCode key)
{
    const int rows = get_row_count();
    if (rows <= 0 || !move_by_key(key, rows))
        return false;
    // Row -1 clears the highlight, since is_highlighted compares rows only; scrolling here also
    // covers select's early return, as for Home on row 0.
    set_highlight(0, -1);
    ensure_row_visible(selected_row_);
    return true;
}

bool GridSelectionStrategySingleRow::move_by_key(KeyCode key, int rows)
{
    switch (key) {
    case KeyCode::up:
    case KeyCode::page_up:
        // On row 0 the key is left unhandled; from no selection (-1), Up selects row 0.
        if (selected_row_ == 0)
            return false;
        select(selected_row_ == -1 ? 0 : selected_row_ - 1);
        return true;
    case KeyCode::down:
    case KeyCode::page_down:
        // From no selection, Down selects row 0; on the last row the key is left unhandled.
        if (selected_row_ >= rows - 1)
            return false;
        select(selected_row_ + 1);
        return true;
    case KeyCode::home:
        select(0);
        return true;
    case KeyCode::end:
        select(rows - 1);
        return true;
    default:
        return false;
    }
}

} // namespace vestro
