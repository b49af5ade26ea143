/*
 * Stores the highlighted cell and calls on_highlight_changed only when the column or the row
 * differs from what is stored.
 */
#include "ui/controls/grid_selection_strategy_with_highlight.h"

namespace vestro {

void GridSelectionStrategyWithHighlight::set_highlight(int column, int row)
{
    if (column == highlight_column_ && row == highlight_row_)
        return;
    highlight_column_ = column;
    highlight_row_ = row;
    on_highlight_changed();
}

} // namespace vestro
