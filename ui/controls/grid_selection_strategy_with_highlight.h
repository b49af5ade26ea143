#pragma once

// The part of a selection policy that keeps the highlighted cell (the one under the pointer);
// -1 for none.

#include "ui/controls/grid_selection_strategy.h"

namespace vestro {

class GridSelectionStrategyWithHighlight : public virtual GridSelectionStrategy {
public:
    // Tells the grid when either index changed.
    void set_highlight(int column, int row) override;
    int get_highlight_column() const override { return highlight_column_; }
    int get_highlight_row() const override { return highlight_row_; }

private:
    int highlight_column_ = -1;
    int highlight_row_ = -1;
};

} // namespace vestro
