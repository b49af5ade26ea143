#pragma once

// The framework's list and table: rows and columns of cells that a derived grid paints, an
// optional header row, columns of fixed width or proportional shares of the free width,
// vertical scrolling by whole rows and horizontal scrolling by pixels (the two scroll bars of
// the auto-scroll panel), a highlighted cell that follows the pointer, a selection kept by a
// selection policy the derived grid mixes in, in-place editing of one cell with another
// control, and cell, header, context and edit-end events.
//
// The grid holds no rows: the derived grid answers the counts, widths and cell painting, and
// calls `refresh` whenever its row or column count changes (painting with a changed column
// count and no refresh is a programming error, reported as fatal).
//
//   class TrackGrid : public ControlGrid, public GridSelectionStrategySingleRow { ... };
//
// Enter held for half a second, like the Apps key, raises the context event at the current
// cell; Enter released sooner is left to the form.
//
// UI thread only.

#include "base/fundo/timer.h"
#include "ui/controls/control_panel_auto_scroll.h"
#include "ui/controls/grid_cell_event.h"
#include "ui/controls/grid_selection_strategy.h"
#include "ui/controls/state_skin.h"

#include <array>
#include <vector>

namespace vestro {

class ControlGrid : public ControlPanelAutoScroll,
                    public fundo::Timer::Listener,
                    public virtual GridSelectionStrategy {
public:
    // The client area: paints header and cells and turns pointer input into cell events.
    class Painter : public Control {
    public:
        explicit Painter(ControlGrid& grid);

        void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
        void on_pointer_move(Point point) override;
        void on_pointer_leave(Control* hovered) override;
        void on_pointer_down(Point point, bool double_tap) override;
        void on_pointer_up(Point point, bool double_tap) override;
        void on_hold_down(Point point, bool double_tap) override;
        void on_hold_up(Point point, bool double_tap) override;
        void on_scroll_wheel(Point point, int lines) override;

    private:
        enum Region { header = 0, cells = 1, none = 2 };
        struct Hit {
            Region region = none;
            int column = -1;
            int row = 0;
            Point inside;
        };
        Hit hit_test(Point point) const;
        // The grid as its selection policy (its own pointer operations hide the policy's).
        GridSelectionStrategy& policy() { return grid_; }
        // The highlight follows the cell under the point.
        void highlight_at(const Hit& hit);
        bool on_expander(const Hit& hit) const;
        void paint_header(Canvas& canvas, int columns, int header_height);
        void paint_rows(Canvas& canvas, int columns, int header_height, int row_height);

        ControlGrid& grid_;
        Region press_region_ = none;
        bool hold_started_ = false;
    };

    ControlGrid(Container& container, const std::u16string& name, ControlMode mode);
    ~ControlGrid() override;

    // The policy's operations of the same names stay visible beside the pointer input's.
    using GridSelectionStrategy::on_hold_down;
    using GridSelectionStrategy::on_pointer_down;

    // Repaints when one of its own scroll bars moved, then passes the event on.
    void on_scroll_broadcast(Control& sender) override;
    // Ends a running edit with commit.
    void on_focus_lost() override;
    void set_gestures(int gestures) override;
    // Disabling ends a running edit without commit.
    void on_enabled_changed(bool enabled) override;
    void paint(Canvas& canvas, Point clip_position, Size clip_size) override;
    bool contains(Point point) const override;
    void on_pointer_enter() override;
    void on_pointer_leave(Control* hovered) override;
    // A press outside a running editor ends the edit with commit.
    void on_pointer_down(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool double_tap) override;
    void on_alt_pointer_down(Point point, bool double_tap) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    // Column offsets, scroll ranges and the editor's place anew.
    void set_rect(Point position, Size size) override;
    void load_properties() override;

    virtual void draw_cell(int column, int row, Canvas& canvas, Point position, Size size,
                           bool selected, bool highlighted) = 0;
    virtual void draw_header_cell(int column, Canvas& canvas, Point position, Size size) {}
    virtual void raise_item_click(const GridCellEvent& event);
    virtual void raise_item_context(const GridCellEvent& event);
    virtual void raise_header_click(const GridCellEvent& event);
    virtual void raise_header_context(const GridCellEvent& event);
    virtual void raise_item_edit_end(const GridCellEvent& event);
    // A tap on the expander area at the start of column 0.
    virtual void on_expander_tap(const GridCellEvent& event) {}
    virtual int get_expander_width(int row) const { return 0; }
    virtual int get_row_height(int row) const { return row_height_; }
    // 0: no header row.
    virtual int get_header_height() const { return 0; }
    // A negative width is a share of the width the fixed columns leave.
    virtual int get_column_width(int column) const { return -1; }
    virtual const StateSkin& get_item_style(bool selected, bool highlighted) const;
    const StateSkin& item_style_for(bool selected, bool highlighted) const;
    const StateSkin& header_style() const { return cell_styles_[header_normal]; }

    // Raises the change event, then repaints.
    void on_selection_changed() override;
    // Raises the highlight-change event, then repaints.
    void on_highlight_changed() override;
    void ensure_column_visible(int column) override;
    void ensure_row_visible(int row) override;

    // The hold timer of the Enter key fired.
    void on_timer_event(fundo::Timer* timer) override;

    // To call whenever the number of rows or columns changed.
    void refresh();
    // Measured from the grid's own position.
    Point get_cell_position(int column, int row) const;
    Size get_cell_size(int column, int row) const;
    // Ends a running edit with commit, then shows `editor` (a control of the grid's own
    // container) over the cell with the focus.
    void start_inplace_edit(Control* editor, int column, int row);
    void end_inplace_edit(bool commit);

    int first_visible_row() const { return v_scroll_bar().get_position(); }
    int horizontal_scroll() const { return h_scroll_bar().get_position(); }
    const std::vector<int>& column_offsets() const { return column_offsets_; }
    Control* inplace_editor() const { return inplace_editor_; }
    int edit_column() const { return edit_column_; }
    int edit_row() const { return edit_row_; }
    const Painter& painter() const { return painter_; }

private:
    enum CellStyle {
        item_normal = 0,
        item_selection = 1,
        item_highlight = 2,
        item_selection_highlight = 3,
        header_normal = 4,
    };
    struct ColumnWidths {
        int fixed_sum = 0;
        int negative_sum = 0;
        int last_negative = -1;
    };

    void read_grid_properties();
    StateSkin read_style(const std::u16string& key, const StateSkin& fallback) const;
    const Picture& state_picture() const;
    ColumnWidths sum_column_widths(int columns) const;
    void compute_column_offsets(int columns, const ColumnWidths& widths);
    void update_scroll_ranges(int rows, int columns, int row_height, int header_height);
    void place_editor(int row_height, int header_height);
    // The width of a column that exists; 0 for any other.
    int column_width(int column) const;
    void raise_context_at_current();

    Picture normal_picture_;
    Picture highlighted_picture_;
    Picture disabled_picture_;
    int row_height_ = 40;
    Control* inplace_editor_ = nullptr;
    std::vector<int> column_offsets_;
    int edit_row_ = -1;
    int edit_column_ = -1;
    fundo::Timer hold_timer_;
    std::array<StateSkin, 5> cell_styles_;
    Painter painter_;
};

} // namespace vestro
