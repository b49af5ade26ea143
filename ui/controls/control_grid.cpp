/*
 * Displays rows and columns inside an auto-scrolling panel: the grid lays out one Painter control,
 * sized to the fixed column widths by the header plus all rows, and the panel's scroll bars choose
 * which part shows. set_rect computes column_offsets_, which the painter uses to draw and to
 * hit-test, so a change of the column count needs refresh() before the next paint. The painter
 * turns pointer input into cell hits, hands cell presses to the policy and raises click and
 * context events through the grid. An optional in-place editor, a control of the same panel
 * container, is placed over one cell; focus loss, outside presses, Escape, Enter or disabling end
 * it.
 */
#include "ui/controls/control_grid.h"

#include "base/fatal/gluck.h"
#include "ui/draw/clip_scope.h"
#include "ui/draw/geometry.h"

#include <algorithm>
#include <cstdint>

namespace vestro {

namespace {

// A held Enter key raises the context event after this many seconds.
constexpr double hold_seconds = 0.5;
// Each wheel line scrolls three rows, and lines are subtracted, so a positive count moves toward
// the first row.
constexpr int wheel_rows_per_line = 3;

} // namespace

// --- The painter ------------------------------------------------------------------------------

ControlGrid::Painter::Painter(ControlGrid& grid)
    : Control(grid.panel_container(), u"", ControlMode::NO_SKIN), grid_(grid)
{}

// The region comes from the vertical offset alone; the column is found by scanning the offsets
// after adding the horizontal scroll, and stays at the Hit default when the point is left of the
// painter or past the last column.
ControlGrid::Painter::Hit ControlGrid::Painter::hit_test(Point point) const
{
    const int header_height = grid_.get_header_height();
    // Every row is taken to be as high as row 0.
    const int row_height = grid_.get_row_height(0);
    const int height = size().y;
    const int dy = point.y - position().y;
    Hit hit;
    if (dy < 0 || dy >= height)
        hit.region = none;
    else
        hit.region = dy < header_height ? header : cells;

    const int dx = point.x - position().x;
    const int columns = static_cast<int>(grid_.column_offsets_.size()) - 1;
    if (dx >= 0) {
        const int content_x = dx + grid_.horizontal_scroll();
        for (int i = 0; i < columns; ++i)
            if (grid_.column_offsets_[i] <= content_x && content_x < grid_.column_offsets_[i + 1]) {
                hit.column = i;
                hit.inside.x = content_x - grid_.column_offsets_[i];
                break;
            }
    }

    const int rows = grid_.get_row_count();
    // The row starts as the row count, which names no row, and stays so when rows have no height
    // or the point lies below the last row.
    hit.row = rows;
    if (row_height < 1)
        return hit;
    const int first = grid_.first_visible_row();
    // last is the lowest row whose top is inside the painter; e.g. height 200, header 40, rows 40:
    // (200 - 40 - 1) / 40 = 3, so first + 3.
    const int last = first + std::max((height - header_height - 1) / row_height, 0);
    // A point in the header or above the painter takes the first visible row, and one below the
    // painter is pulled back to last.
    int row = dy < header_height ? first : first + (dy - header_height) / row_height;
    row = std::min(row, last);
    if (row < rows) {
        hit.row = row;
        // The offset inside the row's cell; e.g. header 40, rows 40, dy 130 on the second visible
        // row gives 130 - 40 - 40 = 50.
        hit.inside.y = dy - row_height * (row - first) - header_height;
    }
    // In the header row the place inside the cell is measured from the header's top.
    if (hit.region == header)
        hit.inside.y = dy;
    return hit;
}

void ControlGrid::Painter::highlight_at(const Hit& hit)
{
    // Only a point over the cells highlights a cell; the header and points outside clear the
    // highlight with -1, -1.
    if (hit.region == cells)
        grid_.set_highlight(hit.column, hit.row);
    else
        grid_.set_highlight(-1, -1);
}

bool ControlGrid::Painter::on_expander(const Hit& hit) const
{
    // The expander is the leading part of column 0, whose width the grid gives per row.
    return hit.column == 0 && hit.inside.x < grid_.get_expander_width(hit.row);
}

void ControlGrid::Painter::on_pointer_move(Point point)
{
    const Hit hit = hit_test(point);
    highlight_at(hit);
    // Moves reach the policy only while a press that began on the cells is held.
    if (press_region_ == cells)
        policy().on_pointer_move(hit.column, hit.row, hit.inside, point, *this);
}

void ControlGrid::Painter::on_pointer_leave(Control*)
{
    // The highlight is cleared whatever control the pointer moved to.
    grid_.set_highlight(-1, -1);
}

void ControlGrid::Painter::on_pointer_down(Point point, bool double_tap)
{
    const Hit hit = hit_test(point);
    // An expander tap goes to the grid alone and leaves press_region_ as it was, so the policy
    // hears neither this press nor its release as a cell press.
    if (on_expander(hit)) {
        grid_.on_expander_tap(GridCellEvent{0, hit.row, hit.inside, point, double_tap});
        return;
    }
    // The press region decides at the release whether a header click or an item click may follow.
    press_region_ = hit.region;
    if (press_region_ == cells)
        policy().on_pointer_down(hit.column, hit.row, hit.inside, point, *this);
}

void ControlGrid::Painter::on_pointer_up(Point point, bool double_tap)
{
    // The press is cleared before any handler runs, whatever the release turns out to be.
    const Region previous = press_region_;
    press_region_ = none;
    const Hit hit = hit_test(point);
    // A header click needs both press and release in the header; after a press on the cells the
    // policy hears the release wherever it is, but an item click is raised only when it is on the
    // cells.
    if (previous == header && hit.region == header) {
        grid_.raise_header_click(GridCellEvent{hit.column, -1, hit.inside, point, double_tap});
    } else if (previous == cells) {
        policy().on_pointer_up(hit.column, hit.row, hit.inside, point, *this);
        if (hit.region == cells)
            grid_.raise_item_click(
                GridCellEvent{hit.column, hit.row, hit.inside, point, double_tap});
    }
}

void ControlGrid::Painter::on_hold_down(Point point, bool)
{
    const Hit hit = hit_test(point);
    // Holds on the expander or outside the cells start nothing, and hold_started_ stays false so
    // the matching hold up is ignored.
    if (on_expander(hit) || hit.region != cells)
        return;
    hold_started_ = true;
    policy().on_hold_down(hit.column, hit.row, *this);
}

void ControlGrid::Painter::on_hold_up(Point point, bool double_tap)
{
    if (!hold_started_)
        return;
    hold_started_ = false;
    const Hit hit = hit_test(point);
    // The policy hears the hold's end wherever it is; the context event follows the region at
    // release, with row -1 in the header.
    policy().on_hold_up(hit.column, hit.row, *this);
    if (hit.region == header)
        grid_.raise_header_context(GridCellEvent{hit.column, -1, hit.inside, point, double_tap});
    else if (hit.region == cells)
        grid_.raise_item_context(GridCellEvent{hit.column, hit.row, hit.inside, point, double_tap});
}

void ControlGrid::Painter::on_scroll_wheel(Point point, int lines)
{
    ControlScrollBar& bar = grid_.v_scroll_bar();
    bar.set_position(saturate_to_int(std::int64_t{bar.get_position()} -
                                     std::int64_t{wheel_rows_per_line} * lines));
    // The highlight follows the row that scrolled under the still pointer.
    highlight_at(hit_test(point));
}

void ControlGrid::Painter::paint(Canvas& canvas, Point, Size)
{
    const ClipScope clip(canvas, position(), size());
    const int columns = grid_.get_column_count();
    const int header_height = grid_.get_header_height();
    const int row_height = grid_.get_row_height(0);
    // column_offsets_ is rebuilt only by set_rect, so a count that differs from it means the
    // columns changed without refresh().
    if (grid_.column_offsets_.size() != static_cast<std::size_t>(columns) + 1)
        Gluck(u"ControlGrid::Painter::paint", u"Number of items in grid " + grid_.id() +
                                                  u" had changed, but no refresh was called");
    paint_header(canvas, columns, header_height);
    paint_rows(canvas, columns, header_height, row_height);
}

void ControlGrid::Painter::paint_header(Canvas& canvas, int columns, int header_height)
{
    const std::vector<int>& offsets = grid_.column_offsets_;
    const int scroll = grid_.horizontal_scroll();
    // Header cells shift left by the horizontal scroll but stay at the painter's top.
    for (int i = 0; i < columns; ++i)
        grid_.draw_header_cell(i, canvas, Point{position().x + offsets[i] - scroll, position().y},
                               Size{offsets[i + 1] - offsets[i], header_height});
}

// Every row is as high as the grid asks for row 0.
void ControlGrid::Painter::paint_rows(Canvas& canvas, int columns, int header_height,
                                      int row_height)
{
    // Without a positive row height no rows are drawn, matching hit_test, which then reports no
    // row.
    if (row_height < 1)
        return;
    const std::vector<int>& offsets = grid_.column_offsets_;
    const int scroll = grid_.horizontal_scroll();
    const int rows = grid_.get_row_count();
    int y = header_height;
    // Drawing starts at the first visible row and stops after the last row or once a row's top
    // reaches the painter's bottom, so the last row drawn may be cut by the clip.
    for (int row = grid_.first_visible_row(); row < rows && y < size().y; ++row) {
        for (int j = 0; j < columns; ++j)
            grid_.draw_cell(j, row, canvas,
                            Point{position().x + offsets[j] - scroll, position().y + y},
                            Size{offsets[j + 1] - offsets[j], row_height},
                            grid_.is_selected(j, row), grid_.is_highlighted(j, row));
        y += row_height;
    }
}

// --- The grid -----------------------------------------------------------------------------

ControlGrid::ControlGrid(Container& container, const std::u16string& name, ControlMode mode)
    : ControlPanelAutoScroll(container, name, mode), hold_timer_(this), painter_(*this)
{
    // The properties are read at construction and again at each load_properties.
    read_grid_properties();
}

ControlGrid::~ControlGrid() = default;

void ControlGrid::load_properties()
{
    ControlPanelAutoScroll::load_properties();
    read_grid_properties();
}

void ControlGrid::read_grid_properties()
{
    // ItemHeight defaults to 40 before scaling.
    row_height_ = get_scaled_int(u"ItemHeight", 40);
    cell_styles_[item_normal] = read_style(u"ItemNormal", StateSkin{});
    // The styles fall back in a chain: selection and highlight to normal, selection with highlight
    // to selection, header to normal, so a skin giving only ItemNormal styles every cell.
    cell_styles_[item_selection] = read_style(u"ItemSelection", cell_styles_[item_normal]);
    cell_styles_[item_highlight] = read_style(u"ItemHighlight", cell_styles_[item_normal]);
    cell_styles_[item_selection_highlight] =
        read_style(u"ItemSelectionHighlight", cell_styles_[item_selection]);
    cell_styles_[header_normal] = read_style(u"HeaderNormal", cell_styles_[item_normal]);
    normal_picture_ = get_picture(u"Normal", Picture());
    // Highlighted and Disabled fall back to Normal, which defaults to an empty picture.
    highlighted_picture_ = get_picture(u"Highlighted", normal_picture_);
    disabled_picture_ = get_picture(u"Disabled", normal_picture_);
}

StateSkin ControlGrid::read_style(const std::u16string& key, const StateSkin& fallback) const
{
    // Picture, font and color are all read under the same key, each falling back to the fallback's
    // own.
    return StateSkin{get_picture(key, fallback.picture), get_font(key, fallback.font),
                     get_color(key, fallback.color)};
}

const StateSkin& ControlGrid::get_item_style(bool selected, bool highlighted) const
{
    return item_style_for(selected, highlighted);
}

const StateSkin& ControlGrid::item_style_for(bool selected, bool highlighted) const
{
    // Selection with highlight takes its own style before either state alone.
    if (selected && highlighted)
        return cell_styles_[item_selection_highlight];
    if (selected)
        return cell_styles_[item_selection];
    if (highlighted)
        return cell_styles_[item_highlight];
    return cell_styles_[item_normal];
}

// --- Events -------------------------------------------------------------------------------

void ControlGrid::raise_item_click(const GridCellEvent& event)
{
    on_item_click_broadcast(*this, event);
}
void ControlGrid::raise_item_context(const GridCellEvent& event)
{
    on_item_context_broadcast(*this, event);
}
void ControlGrid::raise_header_click(const GridCellEvent& event)
{
    on_header_click_broadcast(*this, event);
}
void ControlGrid::raise_header_context(const GridCellEvent& event)
{
    on_header_context_broadcast(*this, event);
}
void ControlGrid::raise_item_edit_end(const GridCellEvent& event)
{
    on_item_edit_end_broadcast(*this, event);
}

void ControlGrid::on_selection_changed()
{
    // Listeners hear the change before the grid is redrawn.
    on_change_broadcast(*this);
    redraw();
}

void ControlGrid::on_highlight_changed()
{
    on_highlight_change_broadcast(*this);
    redraw();
}

void ControlGrid::on_scroll_broadcast(Control& sender)
{
    // Only the grid's own scroll bars force a redraw; every sender still goes on to the panel.
    if (&sender == &v_scroll_bar() || &sender == &h_scroll_bar())
        redraw();
    ControlPanelAutoScroll::on_scroll_broadcast(sender);
}

// --- Layout -------------------------------------------------------------------------------

void ControlGrid::refresh()
{
    // Laying out again at the same rectangle recomputes the offsets and scroll ranges from the
    // current counts.
    set_rect(position(), size());
    redraw();
}

void ControlGrid::set_rect(Point position, Size size)
{
    // The order matters: the painter gets its size from layout before the column offsets split
    // that width, and the offsets exist before the horizontal range and the editor's place use
    // them.
    place(position, size);
    const int rows = get_row_count();
    // A negative column count is treated as none.
    const int columns = std::max(get_column_count(), 0);
    const int row_height = get_row_height(0);
    const int header_height = get_header_height();
    const ColumnWidths widths = sum_column_widths(columns);
    // The painter's content is the fixed widths wide and the header plus all rows high, computed
    // in 64 bits and saturated; proportional columns add nothing here and share what is left of
    // the painter's width.
    layout(painter_,
           Size{widths.fixed_sum, saturate_to_int(std::int64_t{header_height} +
                                                  std::int64_t{row_height} * std::max(rows, 0))});
    compute_column_offsets(columns, widths);
    if (row_height > 0)
        update_scroll_ranges(rows, columns, row_height, header_height);
    place_scroll_bars();
    // The editor is placed only while an edit runs.
    if (inplace_editor_)
        place_editor(row_height, header_height);
}

// Widths of 0 or more are fixed pixels; negative widths are proportional weights, and the index of
// the last one is kept to take the rounding remainder.
ControlGrid::ColumnWidths ControlGrid::sum_column_widths(int columns) const
{
    ColumnWidths widths;
    std::int64_t fixed = 0;
    std::int64_t negative = 0;
    for (int i = 0; i < columns; ++i) {
        const int width = get_column_width(i);
        if (width >= 0) {
            fixed += width;
        } else {
            negative += width;
            widths.last_negative = i;
        }
    }
    widths.fixed_sum = saturate_to_int(fixed);
    widths.negative_sum = saturate_to_int(negative);
    return widths;
}

// Proportional columns share what the fixed ones leave; the last of them takes the remainder
// of the divisions.
void ControlGrid::compute_column_offsets(int columns, const ColumnWidths& widths)
{
    // rest is what the painter's width leaves after the fixed columns, never below 0.
    const int rest = std::max(painter_.size().x - widths.fixed_sum, 0);
    column_offsets_.assign(static_cast<std::size_t>(columns) + 1, 0);
    std::int64_t left = 0;
    std::int64_t shared = 0;
    for (int i = 0; i < columns; ++i) {
        const int width = get_column_width(i);
        std::int64_t w = width;
        if (width < 0) {
            if (i == widths.last_negative)
                w = rest - shared;
            else
                w = (std::int64_t{width} * rest) / widths.negative_sum;
            shared += w;
        }
        left += w;
        // Each entry is a column's left edge, with one more for the last column's right edge;
        // entry 0 stays 0.
        column_offsets_[i + 1] = saturate_to_int(left);
    }
}

void ControlGrid::update_scroll_ranges(int rows, int columns, int row_height, int header_height)
{
    // The vertical bar counts rows, with a page of the whole rows under the header; the horizontal
    // bar counts pixels up to the last column's right edge, with a page of the painter's width.
    v_scroll_bar().set_range(0, rows);
    v_scroll_bar().set_page((painter_.size().y - header_height) / row_height);
    h_scroll_bar().set_range(0, column_offsets_[columns]);
    h_scroll_bar().set_page(painter_.size().x);
}

int ControlGrid::column_width(int column) const
{
    // Gives 0 for a column without offsets, such as -1.
    if (column < 0 || static_cast<std::size_t>(column) + 1 >= column_offsets_.size())
        return 0;
    return column_offsets_[column + 1] - column_offsets_[column];
}

void ControlGrid::place_editor(int row_height, int header_height)
{
    // The cell is scrolled into view before its place is computed.
    ensure_column_visible(edit_column_);
    ensure_row_visible(edit_row_);
    const Size area = painter_.size();
    const bool column_exists =
        edit_column_ >= 0 && static_cast<std::size_t>(edit_column_) + 1 < column_offsets_.size();
    const int x = column_exists ? column_offsets_[edit_column_] - horizontal_scroll() : 0;
    const int y = header_height + row_height * (edit_row_ - first_visible_row());
    // The editor is cut at the painter's right and bottom edges, and a place past them gives a
    // zero size rather than a negative one.
    const int width = std::clamp(column_width(edit_column_), 0, std::max(area.x - x, 0));
    const int height = std::clamp(row_height, 0, std::max(area.y - y, 0));
    inplace_editor_->set_rect(painter_.position() + Point{x, y}, Size{width, height});
    inplace_editor_->set_visible(true);
}

void ControlGrid::ensure_row_visible(int row)
{
    ControlScrollBar& bar = v_scroll_bar();
    const int first = bar.get_position();
    // Scrolls as little as needed: up so the row comes first, or down so it comes last on the
    // page; e.g. page 5, first 0, row 7 gives position 3.
    if (row < first)
        bar.set_position(row);
    else if (std::int64_t{row} >= std::int64_t{first} + bar.get_page())
        bar.set_position(saturate_to_int(std::int64_t{row} - bar.get_page() + 1));
}

void ControlGrid::ensure_column_visible(int column)
{
    if (column < 0 || static_cast<std::size_t>(column) + 1 >= column_offsets_.size())
        return;
    ControlScrollBar& bar = h_scroll_bar();
    const int width = painter_.size().x;
    const int right = column_offsets_[column + 1];
    // The right edge is brought in first, then the left edge, so a column wider than the view
    // shows from its left.
    if (right - bar.get_position() > width)
        bar.set_position(right - width);
    if (column_offsets_[column] < bar.get_position())
        bar.set_position(column_offsets_[column]);
}

Point ControlGrid::get_cell_position(int column, int row) const
{
    // at() throws std::out_of_range for a column outside column_offsets_.
    return Point{position().x + column_offsets_.at(column) - horizontal_scroll(),
                 position().y + get_header_height() +
                     get_row_height(row) * (row - first_visible_row())};
}

Size ControlGrid::get_cell_size(int column, int row) const
{
    return Size{column_offsets_.at(column + 1) - column_offsets_.at(column), get_row_height(row)};
}

// --- In-place editing ---------------------------------------------------------------------

void ControlGrid::start_inplace_edit(Control* editor, int column, int row)
{
    // A running edit ends committed before another starts; a null editor only ends it.
    end_inplace_edit(true);
    // The editor must belong to the panel container, the one the painter is in and where set_rect
    // places it.
    if (editor && &editor->container() != &panel_container())
        Gluck(u"ControlGrid::start_inplace_edit",
              u"inplace_control->get_container() != get_panel_container()");
    inplace_editor_ = editor;
    edit_column_ = column;
    edit_row_ = row;
    if (!editor)
        return;
    // The editor gets z-order 1, is laid out over its cell by set_rect and then takes the focus.
    editor->set_zorder(1);
    set_rect(position(), size());
    editor->set_focus();
}

void ControlGrid::end_inplace_edit(bool commit)
{
    if (!inplace_editor_)
        return;
    // The edit is over before the editor hides: hiding moves the focus, which may lower the
    // input panel and lay the grid out again, and that must not place the editor anew.
    Control* editor = inplace_editor_;
    // The event keeps the cell and whether the edit was committed (1) or cancelled (0), taken
    // before the fields are cleared.
    const GridCellEvent event{edit_column_, edit_row_, Point{}, Point{},
                              static_cast<std::uint8_t>(commit ? 1 : 0)};
    inplace_editor_ = nullptr;
    edit_column_ = -1;
    edit_row_ = -1;
    editor->set_visible(false);
    panel_container().set_focus_control(nullptr);
    raise_item_edit_end(event);
    redraw();
}

// --- Painting and hits --------------------------------------------------------------------

const Picture& ControlGrid::state_picture() const
{
    // Disabled wins over hover.
    if (!is_enabled())
        return disabled_picture_;
    if (is_hovered())
        return highlighted_picture_;
    return normal_picture_;
}

void ControlGrid::paint(Canvas& canvas, Point clip_position, Size clip_size)
{
    state_picture().draw(canvas, position(), size());
    ControlPanelAutoScroll::paint(canvas, clip_position, clip_size);
}

bool ControlGrid::contains(Point point) const
{
    // Besides the panel's own hit, any non-transparent point of the current state picture counts
    // as inside.
    return ControlPanelAutoScroll::contains(point) ||
           !state_picture().is_transparent_at(point, position(), size());
}

// --- Input --------------------------------------------------------------------------------

void ControlGrid::on_pointer_enter()
{
    ControlPanelAutoScroll::on_pointer_enter();
    redraw();
}

void ControlGrid::on_pointer_leave(Control* hovered)
{
    ControlPanelAutoScroll::on_pointer_leave(hovered);
    redraw();
}

void ControlGrid::on_pointer_down(Point point, bool double_tap)
{
    ControlPanelAutoScroll::on_pointer_down(point, double_tap);
    // The base class handles the press first; a press outside the editor then commits the edit.
    if (inplace_editor_ && !inplace_editor_->contains(point))
        end_inplace_edit(true);
}

void ControlGrid::on_hold_down(Point point, bool double_tap)
{
    ControlPanelAutoScroll::on_hold_down(point, double_tap);
    if (inplace_editor_ && !inplace_editor_->contains(point))
        end_inplace_edit(true);
}

void ControlGrid::on_alt_pointer_down(Point point, bool double_tap)
{
    ControlPanelAutoScroll::on_alt_pointer_down(point, double_tap);
    if (inplace_editor_ && !inplace_editor_->contains(point))
        end_inplace_edit(true);
}

bool ControlGrid::on_key_down(KeyCode key)
{
    if (inplace_editor_) {
        // While editing, Escape cancels and Enter commits; every other key goes to the panel
        // container that holds the editor.
        if (key == KeyCode::escape || key == KeyCode::enter) {
            end_inplace_edit(key == KeyCode::enter);
            return true;
        }
        return panel_container().on_key_down(key);
    }
    if (key == KeyCode::enter) {
        // Left to the form too, which may take it as its default button's key.
        if (!hold_timer_.is_active())
            hold_timer_.start(hold_seconds);
        return false;
    }
    if (key == KeyCode::apps) {
        // The menu key raises the context event at once.
        raise_context_at_current();
        return true;
    }
    // When on_key takes a key, the grid is laid out and redrawn so the scroll and offsets follow
    // the new current cell.
    if (!on_key(key))
        return false;
    set_rect(position(), size());
    redraw();
    return true;
}

bool ControlGrid::on_key_up(KeyCode key)
{
    // Enter's release always cancels the hold, even while editing.
    if (key == KeyCode::enter)
        hold_timer_.cancel();
    if (inplace_editor_)
        return panel_container().on_key_up(key);
    return false;
}

void ControlGrid::on_timer_event(fundo::Timer*)
{
    raise_context_at_current();
}

// The context event of a key: at the middle of the current cell, as far as it is on screen.
void ControlGrid::raise_context_at_current()
{
    // x and the width are clamped into the painter so the point stays on screen; e.g. area 300
    // wide, column at 250 and 100 wide: x 250, width cut to 50, point at 275.
    const auto [column, row] = get_current();
    const Point at = painter_.position();
    const Size area = painter_.size();
    const int columns = static_cast<int>(column_offsets_.size()) - 1;
    const int header_height = get_header_height();
    const int row_height = get_row_height(0);

    // A column past the last starts at the right edge, and -1 at the left edge.
    int x = area.x;
    if (column < 0)
        x = 0;
    else if (column < columns)
        x = column_offsets_[column] - horizontal_scroll();
    x = std::clamp(x, 0, std::max(area.x, 0));
    const int width = std::clamp(column_width(column), 0, std::max(area.x - x, 0));
    int y = header_height + row_height * (row - first_visible_row());
    // y is kept between the header's height and the painter's height less the header's.
    y = std::max(std::min(y, area.y - header_height), header_height);

    const Point half{width / 2, row_height / 2};
    // With no current column or row, the point lies a fifth into the painter in that direction.
    const int left = column == -1 ? at.x + area.x / 5 : at.x + x;
    const int top = row == -1 ? at.y + area.y / 5 : at.y + y;
    raise_item_context(GridCellEvent{column, row, half, Point{left, top} + half, 0});
}

// --- State --------------------------------------------------------------------------------

void ControlGrid::on_focus_lost()
{
    ControlPanelAutoScroll::on_focus_lost();
    // Losing the focus commits any running edit.
    end_inplace_edit(true);
}

void ControlGrid::set_gestures(int gestures)
{
    ControlPanelAutoScroll::set_gestures(gestures);
    // The painter, which takes the pointer input over the cells, gets the same gestures.
    painter_.set_gestures(gestures);
}

void ControlGrid::on_enabled_changed(bool enabled)
{
    ControlPanelAutoScroll::on_enabled_changed(enabled);
    // Disabling cancels the edit rather than committing it.
    if (!enabled)
        end_inplace_edit(false);
}

} // namespace vestro
