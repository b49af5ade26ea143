#pragma once

// The selection policy of a grid, as an interface that the grid and the policy classes both
// inherit virtually: a derived grid mixes in one policy class, and grid and policy then call
// each other through this one interface. The derived grid answers the row and column counts;
// the policy answers what is selected and highlighted and handles the pointer and the keys; the
// grid implements the last four operations for the policy.

#include "ui/draw/geometry.h"
#include "ui/form/key_code.h"

#include <utility>

namespace vestro {

class Control;

class GridSelectionStrategy {
public:
    virtual ~GridSelectionStrategy() = default;

    virtual int get_row_count() const = 0;
    virtual int get_column_count() const = 0;
    virtual bool is_selected(int column, int row) const = 0;
    // `inside` is the point's place inside the cell, `point` in form coordinates; `painter` is
    // the grid's client area.
    virtual void on_pointer_down(int column, int row, Point inside, Point point,
                                 Control& painter) = 0;
    virtual void on_pointer_move(int column, int row, Point inside, Point point,
                                 Control& painter) = 0;
    virtual void on_pointer_up(int column, int row, Point inside, Point point,
                               Control& painter) = 0;
    virtual void on_hold_down(int column, int row, Control& painter) = 0;
    virtual void on_hold_up(int column, int row, Control& painter) = 0;
    // `count` rows were inserted or removed after the row `after`.
    virtual void on_rows_inserted(int after, int count) {}
    virtual void on_rows_removed(int after, int count) {}
    virtual void set_highlight(int column, int row) = 0;
    virtual bool is_highlighted(int column, int row) const = 0;
    virtual int get_highlight_column() const = 0;
    virtual int get_highlight_row() const = 0;
    // The (column, row) that keyboard commands refer to.
    virtual std::pair<int, int> get_current() const = 0;
    // True when the policy handled the key.
    virtual bool on_key(KeyCode key) = 0;

    // What the grid does for the policy.
    virtual void on_selection_changed() = 0;
    virtual void on_highlight_changed() = 0;
    virtual void ensure_column_visible(int column) = 0;
    virtual void ensure_row_visible(int row) = 0;
};

} // namespace vestro
