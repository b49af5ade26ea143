// The grid: column widths, scroll ranges and the rows kept in view, hit tests turned into cell
// and header events, the single-row selection policy, the in-place editor, the Enter-hold
// context event, the fatal misuses, and its look.

#include <gtest/gtest.h>

#include "base/os/application.h"
#include "platform/device/clock.h"
#include "platform/text/utf8.h"
#include "tests/ui/support/back_buffer.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/golden.h"
#include "tests/ui/support/picture_files.h"
#include "ui/controls/control_grid.h"
#include "ui/controls/grid_selection_strategy_single_row.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

#include <memory>

using vestro::ControlMode;
using vestro::GridCellEvent;
using vestro::KeyCode;
using vestro::Point;
using vestro::Size;

namespace {

// Skin compiled by the fixture. grdList and grdFramed share one rectangle; grdFramed adds a border
// and hovered and disabled frame pictures. The bars' kinds are VBar and HBar, whose end buttons
// are 8 pixels. The picture names refer to the files the fixture writes.
const char* const grid_skin = R"(skin "Marvento_test"
resolution 240 320
form Grids
  point Size 240 320
  control grdList
    point Position 10 20
    point Size 190 100
    int ScrollWidth 10
    string KindScroll "VBar"
    string KindHScroll "HBar"
    picture Normal frame 0 0 10 10 stretch
    picture ItemNormal cell 0 0 2 2 8 8 10 10 stretch
    picture ItemSelection selected 0 0 2 2 8 8 10 10 stretch
    picture ItemHighlight highlighted 0 0 2 2 8 8 10 10 stretch
    picture HeaderNormal header 0 0 10 10 stretch
  control grdFramed
    point Position 10 20
    point Size 190 100
    point BorderMin 3 3
    int ScrollWidth 10
    string KindScroll "VBar"
    string KindHScroll "HBar"
    picture Normal frame 0 0 10 10 stretch
    picture Highlighted hovered 0 0 10 10 stretch
    picture Disabled grey 0 0 10 10 stretch
    picture ItemNormal cell 0 0 2 2 8 8 10 10 stretch
    picture ItemSelection selected 0 0 2 2 8 8 10 10 stretch
kind VBar
  int Vertical 1
  int MinButtonSize 8
  int MaxButtonSize 8
  string KindMin "Arrow"
  string KindMax "Arrow"
  string KindSpace "Space"
  string KindTrack "Thumb"
kind HBar
  int MinButtonSize 8
  int MaxButtonSize 8
  string KindMin "Arrow"
  string KindMax "Arrow"
  string KindSpace "Space"
  string KindTrack "Thumb"
kind Arrow
  picture Normal arrow 0 0 10 10 stretch
kind Space
  picture Normal space 0 0 10 10 stretch
kind Thumb
  picture Normal thumb 0 0 10 10 stretch
)";

// A grid of a given shape whose cells draw their style's picture.
class TestGrid : public vestro::ControlGrid, public vestro::GridSelectionStrategySingleRow {
public:
    TestGrid(vestro::Container& container, std::vector<int> widths, int rows,
             const std::u16string& id = u"grdList")
        : ControlGrid(container, id, ControlMode::BY_ID), widths(std::move(widths)), rows(rows)
    {
        // Refresh must run after widths and rows are set, because it reads them through the
        // overridden getters, and those overrides are not in effect while the ControlGrid base is
        // being constructed.
        refresh();
    }

    int get_row_count() const override { return rows; }
    int get_column_count() const override { return static_cast<int>(widths.size()); }
    // Positive entries are fixed pixel widths. Negative entries share the width the fixed columns
    // leave, in proportion to their size: -2 gets twice what -1 gets. The column index is not
    // range-checked.
    int get_column_width(int column) const override { return widths[column]; }
    int get_header_height() const override { return header_height; }
    int get_row_height(int row) const override
    {
        // Zero keeps the base grid's own row height, which is 40 for grdList, as the tests show. A
        // test can set a fixed height, or a negative one to check the degenerate case.
        return row_height ? row_height : ControlGrid::get_row_height(row);
    }
    int get_expander_width(int row) const override { return expander_width; }
    void draw_cell(int column, int row, vestro::Canvas& canvas, Point position, Size size,
                   bool selected, bool highlighted) override
    {
        // Each painted row is recorded, so a test can see exactly which rows a paint reached,
        // including partly shown ones.
        get_item_style(selected, highlighted).picture.draw(canvas, position, size);
        drawn_rows.push_back(row);
    }
    void draw_header_cell(int column, vestro::Canvas& canvas, Point position, Size size) override
    {
        header_style().picture.draw(canvas, position, size);
    }
    // Expander taps are recorded here, so a test can check they reach this hook and not the form.
    void on_expander_tap(const GridCellEvent& event) override { expander_taps.push_back(event); }

    // Public so a test can change the column count behind the grid's back without calling refresh.
    std::vector<int> widths;
    int rows;
    // Zero means the grid has no header band.
    int header_height = 0;
    int row_height = 0;
    // Zero means no expander area at the left of a row.
    int expander_width = 0;
    std::vector<int> drawn_rows;
    std::vector<GridCellEvent> expander_taps;
};

// A form that notes the grid events reaching it.
class GridForm : public vestro::Form {
public:
    // Builds the form described by the skin's "Grids" section, with no parent form.
    explicit GridForm(vestro::Properties& skin) : Form(nullptr, skin, u"Grids") {}
    void on_item_click_broadcast(vestro::Control&, const GridCellEvent& e) override
    {
        note("item_click", e);
    }
    void on_item_context_broadcast(vestro::Control&, const GridCellEvent& e) override
    {
        note("item_context", e);
    }
    void on_header_click_broadcast(vestro::Control&, const GridCellEvent& e) override
    {
        note("header_click", e);
    }
    void on_header_context_broadcast(vestro::Control&, const GridCellEvent& e) override
    {
        note("header_context", e);
    }
    void on_item_edit_end_broadcast(vestro::Control&, const GridCellEvent& e) override
    {
        // The flag tells commit (1) from cancel (0), as the in-place editor test shows.
        events.push_back("edit_end " + std::to_string(e.column) + " " + std::to_string(e.row) +
                         " " + std::to_string(e.flag));
    }
    void on_change_broadcast(vestro::Control&) override { ++changes; }
    void on_highlight_change_broadcast(vestro::Control&) override { ++highlight_changes; }

    std::vector<std::string> events;
    int changes = 0;
    int highlight_changes = 0;

private:
    // Formats one event as its kind, column, row, the point inside the cell, the form point and
    // the flag. The tests compare these strings.
    void note(const char* what, const GridCellEvent& e)
    {
        events.push_back(std::string(what) + " " + std::to_string(e.column) + " " +
                         std::to_string(e.row) + " in " + std::to_string(e.inside.x) + "," +
                         std::to_string(e.inside.y) + " at " + std::to_string(e.point.x) + "," +
                         std::to_string(e.point.y) + " " + std::to_string(e.flag));
    }
};

class ControlGridTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the fake clock and the application exist before
    // the skin is loaded and the form is made. The PNGs must be written before the compiled skin
    // is loaded, because the skin names them.
    ControlGridTest()
    {
        platform::set_screen_size(240, 320);
        write_png(folder_.file("frame.png"), solid(10, 10, 0x404040));
        write_png(folder_.file("hovered.png"), solid(10, 10, 0x40A040));
        write_png(folder_.file("grey.png"), solid(10, 10, 0xA0A0A0));
        write_png(folder_.file("cell.png"), bordered(0xF0F0F0));
        write_png(folder_.file("selected.png"), bordered(0x3070D0));
        write_png(folder_.file("highlighted.png"), bordered(0xB0D0F0));
        write_png(folder_.file("header.png"), solid(10, 10, 0x806020));
        write_png(folder_.file("arrow.png"), solid(10, 10, 0x2040A0));
        write_png(folder_.file("space.png"), solid(10, 10, 0xD0D8E0));
        write_png(folder_.file("thumb.png"), solid(10, 10, 0x607080));
        // An empty result means the skin did not compile; the compiler's error file is printed to
        // explain why.
        const auto bytes = folder_.compile(grid_skin);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        skin_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), Size{240, 320},
                        Size{240, 320});
        form_ = std::make_unique<GridForm>(skin_);
        form_->set_active(true);
    }
    // The form is destroyed first, and the queue is pumped afterwards so its pending messages are
    // handled before the next test.
    ~ControlGridTest() override
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
    }

    // A 10 by 10 dark picture whose inner 6 by 6 square, from 2 to 7 on both axes, carries the
    // fill colour.
    static PixelRows bordered(std::uint32_t fill)
    {
        PixelRows rows = solid(10, 10, 0x202020);
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x)
                rows[y][x] = fill;
        return rows;
    }
    GridForm& form() { return *form_; }
    // Uses the default id grdList, so each grid takes that skin entry's rectangle at (10, 20), 190
    // by 100.
    std::unique_ptr<TestGrid> grid(std::vector<int> widths, int rows)
    {
        return std::make_unique<TestGrid>(form(), std::move(widths), rows);
    }
    // Pointer down and up at the same point with no hold in between, which counts as a click.
    void tap(Point point)
    {
        form().on_pointer_down(point, false);
        form().on_pointer_up(point, false);
    }

    platform::FakeClock clock_{100000};
    os::Application application_{0};
    SkinTestFolder folder_;
    vestro::Properties skin_;
    std::unique_ptr<GridForm> form_;
};

// Worked case: in 190 pixels the fixed 30 leaves 160. That is four shares of 40, so the widths are
// 30, 40, 80 and 40, giving offsets 0, 30, 70, 150 and 190. Three equal shares of 100 give 33
// each, and the last offset still reaches 100. Fixed columns summing to 250 in 190 leave the
// shared column 0 wide and need the horizontal bar.
TEST_F(ControlGridTest, ColumnsAreFixedOrShareTheWidthTheFixedOnesLeave)
{
    struct Case {
        std::vector<int> widths;
        int width;
        std::vector<int> offsets;
        bool horizontal_bar;
    };
    const Case cases[] = {
        {{30, -1, -2, -1}, 190, {0, 30, 70, 150, 190}, false},
        {{-1, -1, -1}, 100, {0, 33, 66, 100}, false},
        {{150, -1, 100}, 190, {0, 150, 150, 250}, true},
        {{-1}, 190, {0, 190}, false},
        {{}, 190, {0}, false},
    };
    for (const Case& c : cases) {
        // Zero rows in every case, so the vertical bar never takes width and the whole rectangle
        // goes to the columns.
        const auto g = grid(c.widths, 0);
        g->set_rect(Point{10, 20}, Size{c.width, 100});
        EXPECT_EQ(g->column_offsets(), c.offsets) << c.widths.size() << " columns in " << c.width;
        EXPECT_EQ(g->h_scroll_bar().is_visible(), c.horizontal_bar);
        EXPECT_FALSE(g->v_scroll_bar().is_visible()) << "no rows need no vertical bar";
    }
}

// Ten rows of 40 do not fit in 100, so the vertical bar appears. It takes its 10 pixels from the
// 190, leaving a painter 180 wide. The range is 10 rows, and the page is 2, the whole rows that
// fit.
TEST_F(ControlGridTest, RowsScrollByWholeRowsAndTheSelectionIsKeptInView)
{
    const auto g = grid({-1}, 10);
    EXPECT_TRUE(g->v_scroll_bar().is_visible());
    EXPECT_EQ(g->painter().size(), (Size{180, 100}));
    EXPECT_EQ(g->v_scroll_bar().get_max(), 10);
    EXPECT_EQ(g->v_scroll_bar().get_page(), 2);
    EXPECT_EQ(g->column_offsets(), (std::vector<int>{0, 180}));

    // Selecting a row below the view scrolls just far enough to show it as the last whole row: 5 -
    // 2 + 1 = 4.
    g->select(5);
    EXPECT_EQ(g->first_visible_row(), 4) << "rows 4 and 5 show";
    g->select(1);
    EXPECT_EQ(g->first_visible_row(), 1);
    // Row 2 is one row below first visible row 1, so it is drawn at the painter's top plus 40.
    EXPECT_EQ(g->get_cell_position(0, 2), (Point{10, 20 + 40}));
    EXPECT_EQ(g->get_cell_size(0, 2), (Size{180, 40}));

    BackBuffer buffer(240, 320);
    g->drawn_rows.clear();
    g->paint(buffer.canvas(), Point{0, 0}, Size{240, 320});
    // 100 pixels hold rows 1 and 2 whole and 20 pixels of row 3.
    EXPECT_EQ(g->drawn_rows, (std::vector<int>{1, 2, 3})) << "the cut third row is drawn too";

    // The wheel scrolls three rows a line, within the range.
    form().on_scroll_wheel(Point{50, 50}, -1);
    // One line down moves the first row 1 to 4. Five lines would give 19, but the range clamps it
    // to 10 - 2 = 8. One line up then gives 5.
    EXPECT_EQ(g->first_visible_row(), 4);
    form().on_scroll_wheel(Point{50, 50}, -5);
    EXPECT_EQ(g->first_visible_row(), 8);
    form().on_scroll_wheel(Point{50, 50}, 1);
    EXPECT_EQ(g->first_visible_row(), 5);
}

TEST_F(ControlGridTest, KeysMoveTheSingleRowSelectionWithinTheRows)
{
    auto g = grid({-1}, 10);
    struct Press {
        KeyCode key;
        bool handled;
        int selected;
    };
    // Each press is checked for whether the grid handled it and where the selection ends. Up with
    // nothing selected picks row 0, but up at row 0 is not handled. Page down from row 0 stops at
    // row 1, the last whole visible row. Page up from row 9 stops at row 8, the first visible row.
    // Left is never handled.
    const Press presses[] = {
        {KeyCode::up, true, 0},      {KeyCode::up, false, 0},  {KeyCode::page_down, true, 1},
        {KeyCode::down, true, 2},    {KeyCode::end, true, 9},  {KeyCode::down, false, 9},
        {KeyCode::page_up, true, 8}, {KeyCode::home, true, 0}, {KeyCode::left, false, 0},
    };
    for (const Press& p : presses) {
        EXPECT_EQ(g->on_key_down(p.key), p.handled) << static_cast<int>(p.key);
        EXPECT_EQ(g->selected_row(), p.selected) << static_cast<int>(p.key);
    }
    EXPECT_EQ(g->get_highlight_row(), -1) << "keys drop the pointer's highlight";
    // Six presses moved the selection; the three unhandled ones raised no change.
    EXPECT_EQ(form().changes, 6);

    g.reset();
    const auto empty = grid({-1}, 0);
    // With no rows every key is unhandled and nothing gets selected.
    EXPECT_FALSE(empty->on_key_down(KeyCode::home));
    EXPECT_FALSE(empty->on_key_down(KeyCode::down));
    EXPECT_EQ(empty->selected_row(), -1);
}

TEST_F(ControlGridTest, InsertedAndRemovedRowsKeepTheSelectionOnItsEntry)
{
    struct Case {
        bool insert;
        int after, count;
        int selected;
    };
    // "after" counts from the next row. Inserting 2 after row 4 puts rows at 5 and 6, pushing the
    // selection from 5 to 7. Inserting after row 5 leaves it alone. Removing 3 after row 2 deletes
    // rows 3 to 5, taking the selected row, so it becomes -1. Removing 2 after row 1 deletes rows
    // 2 and 3, so it becomes 3.
    const Case cases[] = {
        {true, 4, 2, 7},   {true, 5, 2, 5},   {true, -1, 3, 8}, {false, 1, 2, 3},
        {false, 2, 3, -1}, {false, 4, 3, -1}, {false, 5, 2, 5},
    };
    for (const Case& c : cases) {
        const auto g = grid({-1}, 20);
        g->select(5);
        if (c.insert)
            g->on_rows_inserted(c.after, c.count);
        else
            g->on_rows_removed(c.after, c.count);
        EXPECT_EQ(g->selected_row(), c.selected)
            << (c.insert ? "insert " : "remove ") << c.count << " after " << c.after;
    }
}

// The 60-wide first column leaves 120 for the second. refresh picks up the new header height.
TEST_F(ControlGridTest, PointerInputBecomesCellAndHeaderEvents)
{
    const auto g = grid({60, -1}, 10);
    g->header_height = 20;
    g->refresh();
    // Painter at (10, 20), 180 wide; rows of 40 start 20 below its top.
    form().on_pointer_move(Point{30, 45});
    EXPECT_EQ(g->get_highlight_row(), 0);
    EXPECT_EQ(g->get_highlight_column(), 0);

    // Pressed on row 0 and released on row 1: the selection followed and the click is row 1's.
    form().on_pointer_down(Point{30, 45}, false);
    // Pressing selects at once, before the release.
    EXPECT_EQ(g->selected_row(), 0);
    form().on_pointer_move(Point{80, 85});
    EXPECT_EQ(g->selected_row(), 1);
    // (80, 86) is 70 into the painter, which is column 1 at 10 inside. It is 66 down, which is 46
    // below the header: row 1 at 6 inside.
    form().on_pointer_up(Point{80, 86}, false);
    tap(Point{20, 25});                           // the header
    // A header press released over the cells raises no event, as the list below shows.
    form().on_pointer_down(Point{20, 25}, false); // header pressed, released over the cells
    form().on_pointer_up(Point{20, 70}, false);
    // (75, 50) is column 1 at 5 inside, and 30 - 20 = 10 into row 0.
    form().on_hold_down(Point{75, 50}, false);
    form().on_hold_up(Point{75, 50}, false);
    EXPECT_EQ(g->selected_row(), 0) << "a hold selects the row too";
    EXPECT_EQ(form().events, (std::vector<std::string>{
                                 "item_click 1 1 in 10,6 at 80,86 0",
                                 "header_click 0 -1 in 10,5 at 20,25 0",
                                 "item_context 1 0 in 5,10 at 75,50 0",
                             }));

    // Leaving the form clears the highlighted cell.
    form().on_pointer_leave();
    EXPECT_EQ(g->get_highlight_row(), -1);
}

TEST_F(ControlGridTest, ATapOnTheExpanderGoesToItAlone)
{
    const auto g = grid({-1}, 10);
    g->expander_width = 12;
    // With no header, (15, 65) is 5 into the painter and 45 down. That lies inside the 12-pixel
    // expander of row 1, at (5, 5) within it.
    tap(Point{15, 65});
    ASSERT_EQ(g->expander_taps.size(), 1u);
    EXPECT_EQ(g->expander_taps[0].row, 1);
    EXPECT_EQ(g->expander_taps[0].inside, (Point{5, 5}));
    // The expander tap neither selected the row nor reached the form.
    EXPECT_EQ(g->selected_row(), -1);
    tap(Point{30, 65});
    EXPECT_EQ(g->selected_row(), 1);
    EXPECT_EQ(form().events.size(), 1u);
}

TEST_F(ControlGridTest, ARowHeightBelowOneFindsNoRowAndKeepsTheRanges)
{
    const auto g = grid({-1}, 10);
    const int page = g->v_scroll_bar().get_page();
    // A negative height makes no row findable. After refresh the previous page size stays.
    g->row_height = -5;
    g->refresh();
    EXPECT_EQ(g->v_scroll_bar().get_page(), page);
    tap(Point{30, 50});
    EXPECT_EQ(g->selected_row(), -1);
    // The inside point is 20 into column 0, with y 0 because no row matched.
    EXPECT_EQ(form().events, (std::vector<std::string>{"item_click 0 10 in 20,0 at 30,50 0"}))
        << "a tap in the cells that finds no row reports the row count";
    BackBuffer buffer(240, 320);
    g->paint(buffer.canvas(), Point{0, 0}, Size{240, 320});
    EXPECT_TRUE(g->drawn_rows.empty()) << "painting ends without rows to draw";
}

TEST_F(ControlGridTest, EnterHeldHalfASecondRaisesTheContextEventAtTheSelectedRow)
{
    const auto g = grid({-1}, 10);
    g->set_focus();
    // With a page of 2, showing row 3 scrolls so rows 2 and 3 are visible.
    g->select(3); // first visible row 2

    EXPECT_FALSE(form().on_key_down(KeyCode::enter)) << "Enter is left to the form";
    // 499 ms is one short of the hold time, so releasing here must raise nothing even after the
    // clock moves on.
    clock_.advance(499);
    vestro::FormImpl::pump_messages();
    form().on_key_up(KeyCode::enter);
    clock_.advance(1000);
    vestro::FormImpl::pump_messages();
    EXPECT_TRUE(form().events.empty()) << "a quick Enter raises nothing";

    form().on_key_down(KeyCode::enter);
    // A repeated key-down while held must not restart the 500 ms count.
    form().on_key_down(KeyCode::enter); // the key repeat does not restart the hold
    clock_.advance(500);
    // ASSERT, because the comparisons below index the events.
    ASSERT_TRUE(pump_until([&] { return !form().events.empty(); }));
    form().on_key_up(KeyCode::enter);
    // The painter is 180 x 100 at (10, 20): a fifth of its width, the middle of row 3.
    EXPECT_EQ(form().events, (std::vector<std::string>{"item_context -1 3 in 0,20 at 46,80 0"}));

    // The Apps key is handled by the grid and raises the context event at once, without any hold.
    EXPECT_TRUE(form().on_key_down(KeyCode::apps));
    EXPECT_EQ(form().events.size(), 2u);
    EXPECT_EQ(form().events[1], form().events[0]) << "Apps raises the same event";
}

TEST_F(ControlGridTest, TheInPlaceEditorCommitsOnATapOutsideAndCancelsOnEscape)
{
    const auto g = grid({60, -1}, 10);
    std::vector<std::string> log;
    RecordingControl editor(g->panel_container(), u"editor", log, ControlMode::NO_SKIN);
    editor.set_visible(false);
    g->set_focus();

    // Column 1 starts 60 into the 180-wide painter. Row 5 becomes the second visible row, so the
    // editor sits at (10 + 60, 20 + 40), 120 by 40.
    g->start_inplace_edit(&editor, 1, 5);
    EXPECT_EQ(g->first_visible_row(), 4) << "the edited row is scrolled into view";
    EXPECT_EQ(editor.position(), (Point{70, 60}));
    EXPECT_EQ(editor.size(), (Size{120, 40}));
    EXPECT_TRUE(editor.is_visible());
    EXPECT_TRUE(editor.is_focused());
    EXPECT_EQ(editor.z_order(), 1);

    form().on_pointer_down(Point{80, 70}, false); // inside the editor
    form().on_pointer_up(Point{80, 70}, false);
    EXPECT_EQ(g->inplace_editor(), &editor);
    g->on_key_down(KeyCode::left);
    EXPECT_EQ(log.back(), "editor key_down 4") << "keys go to the editor";
    // (20, 30) is in the cells but outside the editor, so the edit ends with a commit, flag 1.
    tap(Point{20, 30});
    EXPECT_EQ(g->inplace_editor(), nullptr);
    EXPECT_FALSE(editor.is_visible());

    g->start_inplace_edit(&editor, 0, 4);
    // Escape is handled by the grid and ends the edit with a cancel, flag 0.
    EXPECT_TRUE(g->on_key_down(KeyCode::escape));
    g->start_inplace_edit(&editor, 0, 6);
    g->start_inplace_edit(&editor, 1, 6); // a new edit ends the running one with commit
    EXPECT_TRUE(g->on_key_down(KeyCode::enter));
    g->start_inplace_edit(&editor, 1, 7);
    // Disabling the grid ends the running edit with a cancel.
    g->set_enabled(false);
    std::vector<std::string> ends;
    // Only edit_end entries are kept; the taps above also logged item clicks.
    for (const std::string& e : form().events)
        if (e.rfind("edit_end", 0) == 0)
            ends.push_back(e);
    EXPECT_EQ(ends, (std::vector<std::string>{"edit_end 1 5 1", "edit_end 0 4 0", "edit_end 0 6 1",
                                              "edit_end 1 6 1", "edit_end 1 7 0"}));
}

TEST_F(ControlGridTest, MisusesAreFatal)
{
    const auto g = grid({-1, -1}, 3);
    std::vector<std::string> log;
    RecordingControl stranger(form(), u"stranger", log, ControlMode::NO_SKIN);
    // EXPECT_EXIT runs the statement in a child process, so the grid here is unchanged afterwards.
    // The editor must belong to the grid's panel container; one placed directly on the form is
    // rejected with exit code 3.
    EXPECT_EXIT(g->start_inplace_edit(&stranger, 0, 0), ::testing::ExitedWithCode(3),
                "inplace_control->get_container\\(\\) != get_panel_container\\(\\)");
    // Adds a third column without refresh, so the next paint finds the count changed and exits.
    g->widths.push_back(-1);
    BackBuffer buffer(240, 320);
    EXPECT_EXIT(g->paint(buffer.canvas(), Point{0, 0}, Size{240, 320}),
                ::testing::ExitedWithCode(3),
                "Number of items in grid grdList had changed, but no refresh was called");
}

TEST_F(ControlGridTest, TheGridDrawsHeaderCellsSelectionHighlightAndScrollBar)
{
    const auto g = grid({50, -1, -1}, 12);
    g->header_height = 16;
    g->row_height = 20;
    g->refresh();
    g->select(6);
    // Hovering over a cell adds the highlight picture to a row other than the selected row 6.
    form().on_pointer_move(Point{100, 60});
    BackBuffer buffer(210, 130, 0xFFFFFF);
    // Painting the whole form draws the grid at its skin place inside the 210 by 130 buffer.
    form().vestro::Container::paint(buffer.canvas(), Point{0, 0}, Size{210, 130});
    expect_matches_golden(buffer.pixels(), "grid_header_selection_highlight.png");
}

TEST_F(ControlGridTest, TheGridsFrameShowsHoverAndDisabledStates)
{
    TestGrid g(form(), {-1}, 3, u"grdFramed");
    g.select(1);
    platform::Surface states(210, 3 * 130);
    // Copies one 130-pixel-high shot into its band of the three-band surface, so one golden image
    // holds the normal, hovered and disabled frames.
    auto shoot = [&](int band) {
        BackBuffer buffer(210, 130, 0xFFFFFF);
        form().vestro::Container::paint(buffer.canvas(), Point{0, 0}, Size{210, 130});
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 210; ++x)
                states.set_pixel(x, y + band * 130, buffer.pixels().pixel(x, y));
    };
    shoot(0);
    // (50, 70) lies inside grdFramed's rectangle, making the grid hovered.
    form().on_pointer_move(Point{50, 70});
    ASSERT_TRUE(g.is_hovered());
    shoot(1);
    g.set_enabled(false);
    shoot(2);
    expect_matches_golden(states, "grid_framed_states.png");
}

} // namespace
