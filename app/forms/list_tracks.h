#pragma once

// The grid of the track list: today's track while it has points, then every archive ("*.kmz")
// of the track folders, one row each with its kind icon, name, a rule and its size. A tap on
// the current row or Enter opens the row menu: "Select" for every row, "Rename" and "Delete"
// for archives, then "Save_gpx" for every row (Select and Save_gpx go to the form). Renaming
// edits the name in place over the row and never replaces another file nor takes a name another
// row shows; a name refused in a box is in the editor again as typed; deleting asks first. An
// archive's GPX file stays where it is when the archive is renamed or deleted, and a box says
// so. Today's row is today's track, and names the archive it keeps, whatever becomes of the
// track and the archives while the list is open.
//
//   ListTracks tracks(form, u"lstTracks", vestro::ControlMode::BY_ID);   // fills itself
//   tracks.entries()[tracks.selected_row()].path ...
//
// The list is filled once, when the grid is built; renames and deletes change single rows and
// nothing sorts it again while it is shown. Messages and questions go through the Document's
// dialogs skin, so the Document must exist.
//
// UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/os/file_info.h"
#include "base/os/finder.h"
#include "ui/controls/control_edit.h"
#include "ui/controls/control_grid.h"
#include "ui/controls/grid_selection_strategy_single_row.h"
#include "ui/draw/picture.h"

struct TrackEntry {
    // Today's track: the archive it will be exported to.
    static constexpr std::int32_t kind_today = 0;
    static constexpr std::int32_t kind_main_memory = 1;
    static constexpr std::int32_t kind_storage_card = 2;

    std::u16string path; // macros expanded
    std::u16string size_text;
    std::int32_t kind = kind_today;
};

class ListTracks : public vestro::ControlGrid,
                   public vestro::GridSelectionStrategySingleRow,
                   public os::Finder {
public:
    // Hears when the rename editor opens and when it ends, however it ends (before the new
    // name is checked), so that the form can give the edit its own keys meanwhile.
    class RenameListener {
    public:
        virtual void on_rename_open(bool open) = 0;
        virtual ~RenameListener() = default;
    };

    static constexpr int column_count = 4;
    // Left and Right move the current row by this many rows.
    static constexpr int page_rows = 10;
    // Names whose path in the folder reaches this length are refused.
    static constexpr std::size_t max_path_length = 255;

    ListTracks(vestro::Container& container, const std::u16string& name, vestro::ControlMode mode);
    ~ListTracks() override;

    void on_item_click_broadcast(vestro::Control& sender,
                                 const vestro::GridCellEvent& event) override;
    void on_item_edit_end_broadcast(vestro::Control& sender,
                                    const vestro::GridCellEvent& event) override;
    bool on_key_down(vestro::KeyCode key) override;
    void load_properties() override;
    void draw_cell(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                   vestro::Size size, bool selected, bool highlighted) override;
    int get_column_width(int column) const override;
    int get_row_count() const override { return static_cast<int>(entries_.size()); }
    int get_column_count() const override { return column_count; }
    // An archive of the folder walk; listed unless a row of that file exists. Always true.
    bool on_file(const std::u16string& path) override;

    // The rows anew from today's track and the track folders, sorted, then the layout.
    void refresh();
    // The row menu of the current row at a point of the form; (0, 0) places it at the row, as
    // for a key. A point outside the current row opens nothing.
    void show_menu(vestro::Point point);
    // Shows the editor over the current row's name, holding the name, all of it selected.
    void start_rename();
    // Asks, then deletes the current row's archive; the row goes when the file is gone.
    void delete_selected();
    // The listener is not owned; null: nobody.
    void set_rename_listener(RenameListener* listener) { rename_listener_ = listener; }

    const std::vector<TrackEntry>& entries() const { return entries_; }
    const vestro::ControlEdit& rename_editor() const { return editor_; }
    vestro::ControlEdit& rename_editor() { return editor_; }

    // What tells one row's file from another's: its device and inode (names that differ only
    // in case are two files here, and one on a case-insensitive card); where the inode is 0,
    // for an archive not yet written and on file systems that number no files (some FUSE and
    // network ones), its expanded path as spelled.
    using FileKey = std::tuple<std::uint64_t, std::uint64_t, std::u16string>;
    static FileKey file_key(std::uint64_t device, std::uint64_t inode, const std::u16string& path);

private:
    static FileKey file_key(const FileInfo& info);

    void load_list_properties();
    void add_today_track();
    void follow_today_archive();
    bool is_name_shown_elsewhere(std::size_t row, const std::u16string& name);
    void add_entry(const TrackEntry& entry, const FileKey& key, bool replace);
    void sort_entries();
    bool has_current_row() const;
    void move_current_by(int rows);
    // Shows the editor over a row's name holding `text`, selected from `selected_from` on.
    void open_editor(int row, const std::u16string& text, int selected_from);
    // Renames a row's archive; false when a box refused the name (a move that fails is no
    // refusal: the row keeps its file).
    bool rename_row(std::size_t row, const std::u16string& name);
    bool move_file(const std::u16string& from, const std::u16string& to) const;
    void show_warning(const std::u16string& text);
    void draw_background(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                         vestro::Size size, bool selected, bool highlighted) const;
    const vestro::Picture& kind_icon(std::int32_t kind) const;
    // Where the part of the row's name that tells it from the other rows begins: a name too
    // long for its cell is cut before that part, never within it while it fits.
    std::size_t distinct_start(std::size_t row);

    std::vector<TrackEntry> entries_;
    // distinct_start of each row, worked out of the names when first needed; emptied whenever
    // a name changes.
    std::vector<std::size_t> distinct_starts_;
    // While the list is filled: the row of each file, and the documents folder that tells main
    // memory from a card.
    std::map<FileKey, std::size_t> rows_by_file_;
    std::u16string documents_folder_;
    int size_width_ = 0;
    int icon_width_ = 0;
    vestro::Picture item_even_;
    vestro::Picture line_normal_;
    vestro::Picture line_even_;
    vestro::Picture line_selected_;
    vestro::Picture current_track_;
    vestro::Picture main_memory_;
    vestro::Picture storage_card_;
    vestro::ControlEdit editor_;
    RenameListener* rename_listener_ = nullptr;
};
