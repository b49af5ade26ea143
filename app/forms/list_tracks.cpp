/*
 * Builds, orders, draws and edits the rows of the track grid. refresh lists today's track first,
 * then every archive that the folder walk hands to on_file; each candidate goes through add_entry,
 * which keeps one row per file by looking up its FileKey in rows_by_file_, and sort_entries then
 * orders the rows from one snapshot key per row. Column 1 draws each name cut at its
 * distinct_start, worked out lazily by distinct_starts and cached in distinct_starts_, which every
 * step that changes a name empties. Rename and delete act on the selected row, refuse through
 * warning boxes and call tell_gpx_kept once the archive has moved or gone.
 */
#include "app/forms/list_tracks.h"

#include <algorithm>

#include "app/document/document.h"
#include "app/forms/form_message.h"
#include "app/forms/gpx_save.h"
#include "app/track/track_folders.h"
#include "app/units/unit_system.h"
#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/folder_walk.h"
#include "base/os/path.h"
#include "ui/form/form.h"
#include "ui/menu/menu_item.h"
#include "ui/menu/popup_menu.h"

namespace {

// Alignment codes given to the font's draw calls, used for both the horizontal and the vertical
// placement.
constexpr int track_text_left = 0;
constexpr int track_text_centred = 1;
// Characters a typed name must not contain; rename_row checks them after the empty and length
// checks.
constexpr std::u16string_view bad_track_name_characters = u"*+/:<>?\\";

// What the order of two rows depends on, looked up once per row: a file that vanished or
// whose time changed during the sort must not make the order contradict itself.
struct TrackSortKey {
    // The row's position in entries_ before sorting, used to move the entry into its sorted place.
    std::size_t index = 0;
    bool today = false;
    bool exists = false;
    // Creation ticks; compared only when both rows exist, so a missing file's zero never orders
    // it.
    std::uint64_t created = 0;
    // The file title as normalize_path gives it; this is the last tie-breaker.
    std::u16string title;
};

// One FileInfo read per row gives existence and creation time together.
TrackSortKey track_sort_key(const TrackEntry& entry, std::size_t index)
{
    const FileInfo info(entry.path);
    return TrackSortKey{index, entry.kind == TrackEntry::kind_today, info.exists(),
                        info.creation_time().ticks(),
                        os::normalize_path(os::get_file_title(entry.path))};
}

// Today's track first; then the archives that exist, newest first; then by name, descending,
// so date names come newest first too.
bool track_comes_before(const TrackSortKey& a, const TrackSortKey& b)
{
    if (a.today != b.today)
        return a.today;
    if (a.exists != b.exists)
        return a.exists;
    // The exists flags are equal here, so testing a alone means both exist.
    if (a.exists && a.created != b.created)
        return a.created > b.created;
    // Descending: with titles "b" and "a", b.title < a.title puts "b" first; equal titles give
    // false both ways, and stable_sort keeps their walk order.
    return b.title < a.title;
}

std::u16string quoted_track_name(const std::u16string& text)
{
    return u"\"" + text + u"\"";
}

// The four-iterator mismatch stops at the shorter string's end: "abc" and "abd" give 2, "ab" and
// "abc" give 2.
std::size_t common_prefix_length(const std::u16string& a, const std::u16string& b)
{
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                    a.begin());
}

// Where the part of each name that no other name shares begins, from the word it falls in (a
// blank, hyphen, underscore or dot before it), so that "_12" of "2026-12-18_12" beside
// "2026-12-18_11" stays whole; 0 for a name that shares no word with another. The names are
// sorted once: a name shares the most with one of its neighbours in that order.
std::vector<std::size_t> distinct_starts(const std::vector<std::u16string>& names)
{
    // Indices are sorted instead of the names, so each result lines up with the caller's names.
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    // shared[i] ends as the longest prefix name i shares with either neighbour in sorted order; a
    // name that is alone keeps 0.
    std::vector<std::size_t> shared(names.size(), 0);
    for (std::size_t k = 1; k < order.size(); ++k) {
        const std::size_t length = common_prefix_length(names[order[k - 1]], names[order[k]]);
        shared[order[k - 1]] = std::max(shared[order[k - 1]], length);
        shared[order[k]] = std::max(shared[order[k]], length);
    }
    std::vector<std::size_t> starts(names.size(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator is searched for at or before the last shared character, and the start is
        // the separator itself: "ab_1" beside "ab_2" share 3 characters, the search from index 2
        // finds '_' at 2, so "_1" is kept. The zero test keeps shared[i] - 1 from wrapping.
        const std::size_t word =
            shared[i] == 0 ? std::u16string::npos : names[i].find_last_of(u" -_.", shared[i] - 1);
        // Shared characters without any separator among them give 0, the whole name.
        starts[i] = word == std::u16string::npos ? 0 : word;
    }
    return starts;
}

} // namespace

ListTracks::ListTracks(vestro::Container& container, const std::u16string& name,
                       vestro::ControlMode mode)
    : ControlGrid(container, name, mode),
      editor_(panel_container(), u"EditInList", vestro::ControlMode::BY_KIND)
{
    // Read before the first refresh, so the widths get_column_width returns are in place for the
    // grid's first layout.
    load_list_properties();
    editor_.set_visible(false);
    refresh();
    select(0);
}

ListTracks::~ListTracks() = default;

void ListTracks::load_properties()
{
    // A reload of the skin reads the grid's own properties first, then this list's.
    ControlGrid::load_properties();
    load_list_properties();
}

void ListTracks::load_list_properties()
{
    // Each default is the current value, so a property the skin lacks keeps what the field held.
    size_width_ = get_scaled_int(u"SizeWidth", size_width_);
    icon_width_ = get_scaled_int(u"IconWidth", icon_width_);
    const vestro::Picture none;
    item_even_ = get_picture(u"ItemEven", none);
    line_normal_ = get_picture(u"LineNormal", none);
    line_even_ = get_picture(u"LineEven", none);
    line_selected_ = get_picture(u"LineSelected", none);
    current_track_ = get_picture(u"CurrentTrack", none);
    main_memory_ = get_picture(u"MainMemory", none);
    storage_card_ = get_picture(u"StorageCard", none);
}

// Column 1, the name, gets -1, as does any column this list does not size itself.
int ListTracks::get_column_width(int column) const
{
    switch (column) {
    case 0:
        return icon_width_;
    case 2:
        return line_normal_.get_size().x;
    case 3:
        return size_width_;
    default:
        return -1;
    }
}

// --- The rows ------------------------------------------------------------------------------

void ListTracks::refresh()
{
    // Rebuilt from nothing: no row of an earlier refresh survives.
    entries_.clear();
    rows_by_file_.clear();
    // Read once per refresh; on_file uses it to tell main memory from a card.
    documents_folder_ = os::expand_path(u"%my_documents%");
    // Today's row goes in first, so its key is taken before the walk meets an archive of the same
    // file.
    add_today_track();
    std::vector<std::u16string> folders;
    find_track_folders(folders);
    for (const std::u16string& folder : folders)
        walk_folder(*this, folder, u"*.kmz", u"*", false);
    // The keys serve only while filling; once emptied, no stale row numbers remain after the rows
    // are reordered.
    rows_by_file_.clear();
    sort_entries();
    // Emptied so the next draw of a name works the starts out of the new order.
    distinct_starts_.clear();
    ControlGrid::refresh();
}

bool ListTracks::is_name_shown_elsewhere(std::size_t row, const std::u16string& name)
{
    // Today's path is brought up to date first, so the comparison sees the archive it now names.
    follow_today_archive();
    // Titles are compared as spelled, so a name differing only in case is not counted as shown
    // elsewhere.
    for (std::size_t other = 0; other < entries_.size(); ++other)
        if (other != row && os::get_file_title(entries_[other].path) == name)
            return true;
    return false;
}

// Today's row names the archive today's track keeps, which changes when the track does (the
// restart archives it and a new one begins) while the list is open.
void ListTracks::follow_today_archive()
{
    Document* document = Document::instance();
    if (!document || !document->track)
        return;
    const std::u16string archive = archive_name(*document->track);
    for (TrackEntry& entry : entries_)
        if (entry.kind == TrackEntry::kind_today && entry.path != archive) {
            entry.path = archive;
            distinct_starts_.clear();
        }
}

void ListTracks::add_today_track()
{
    Document* document = Document::instance();
    // A track without points gets no row.
    if (!document || !document->track || document->track->point_count() <= 0)
        return;
    StoredTrack& track = *document->track;
    // A negative size is clamped to 0 before the unsigned conversion.
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(track.size(), 0));
    const std::u16string path = archive_name(track);
    add_entry({path, format_byte_size(size), TrackEntry::kind_today}, file_key(FileInfo(path)),
              true);
}

bool ListTracks::on_file(const std::u16string& path)
{
    // An archive under the documents folder is main memory; any other is a card.
    const std::int32_t kind = os::is_path_under(documents_folder_, path)
                                  ? TrackEntry::kind_main_memory
                                  : TrackEntry::kind_storage_card;
    const FileInfo info(path);
    // No replace: an archive whose file already has a row, such as today's, adds nothing.
    add_entry({path, format_byte_size(info.size()), kind}, file_key(info), false);
    return true;
}

ListTracks::FileKey ListTracks::file_key(const FileInfo& info)
{
    return file_key(info.device(), info.inode(), info.path());
}

ListTracks::FileKey ListTracks::file_key(std::uint64_t device, std::uint64_t inode,
                                         const std::u16string& path)
{
    // With an inode, the path is left empty, so two spellings of one file give equal keys.
    if (inode != 0)
        return {device, inode, u""};
    // Device and inode 0 keep these path keys apart from every inode key.
    return {0, 0, os::expand_path(path)};
}

// A row of the same file is replaced, or the new row kept out. The rows are found by their
// files' keys, so that a folder of many archives is listed in n log n time.
void ListTracks::add_entry(const TrackEntry& entry, const FileKey& key, bool replace)
{
    // The new row's index is stored before the push, so it is entries_.size() at that moment; an
    // existing key returns the earlier row's index.
    const auto [row, added] = rows_by_file_.try_emplace(key, entries_.size());
    if (added)
        entries_.push_back(entry);
    else if (replace)
        entries_[row->second] = entry;
}

void ListTracks::sort_entries()
{
    // Each key holds its row's original index; the entries are reordered only after the keys are
    // sorted.
    std::vector<TrackSortKey> keys;
    keys.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        keys.push_back(track_sort_key(entries_[i], i));
    std::stable_sort(keys.begin(), keys.end(), track_comes_before);
    std::vector<TrackEntry> sorted;
    sorted.reserve(entries_.size());
    for (const TrackSortKey& key : keys)
        sorted.push_back(std::move(entries_[key.index]));
    entries_ = std::move(sorted);
}

bool ListTracks::has_current_row() const
{
    // selected_row can be negative when nothing is selected.
    const int row = selected_row();
    return row >= 0 && row < get_row_count();
}

// --- The row menu and the keys ---------------------------------------------------------------

void ListTracks::on_item_click_broadcast(vestro::Control&, const vestro::GridCellEvent& event)
{
    show_menu(event.point);
}

void ListTracks::show_menu(vestro::Point point)
{
    if (!has_current_row())
        return;
    const int row = selected_row();
    // A point of (0, 0) is taken as coming from a key, so a tap at exactly that point is handled
    // the same way.
    const bool keyboard = point.x == 0 && point.y == 0;
    const vestro::Point top_left = get_cell_position(0, row);
    const int row_height = get_cell_size(0, row).y;
    // A tap outside the band of the current row, the grid's width across and one row high, opens
    // nothing.
    if (!keyboard && (point.x < top_left.x || point.x > top_left.x + size().x ||
                      point.y < top_left.y || point.y > top_left.y + row_height))
        return;
    vestro::MenuItem menu(u"", u"");
    menu.sub_items.add(vestro::MenuItem(u"Select", translate(u"Select")));
    // Today's row offers neither Rename nor Delete.
    if (entries_[static_cast<std::size_t>(row)].kind != TrackEntry::kind_today) {
        menu.sub_items.add(vestro::MenuItem(u"Rename", translate(u"Rename")));
        menu.sub_items.add(vestro::MenuItem(u"Delete", translate(u"Delete")));
    }
    menu.sub_items.add(vestro::MenuItem(u"Save_gpx", translate(u"Save_gpx")));
    if (keyboard) {
        const vestro::Point name_cell = get_cell_position(1, row);
        // For a key, the menu opens one row height into the name cell, halfway down the row.
        point = {name_cell.x + row_height, name_cell.y + row_height / 2};
    }
    vestro::Form* form = get_form();
    if (!form)
        return;
    const std::u16string choice = vestro::show_popup_menu(*form, menu, point);
    // A choice other than these four does nothing.
    if (choice == u"Select")
        form->on_menu_item_click_broadcast(u"Select");
    else if (choice == u"Rename")
        start_rename();
    else if (choice == u"Delete")
        delete_selected();
    else if (choice == u"Save_gpx")
        form->on_menu_item_click_broadcast(u"Save_gpx");
}

bool ListTracks::on_key_down(vestro::KeyCode key)
{
    // While the editor is shown, every key goes to the grid unchanged, so Enter and the arrows
    // reach the edit.
    if (editor_.is_visible())
        return ControlGrid::on_key_down(key);
    if (key == vestro::KeyCode::enter) {
        show_menu({0, 0});
        return true;
    }
    // The empty-list test keeps clamp from getting a last row below 0.
    if ((key == vestro::KeyCode::left || key == vestro::KeyCode::right) && get_row_count() > 0) {
        move_current_by(key == vestro::KeyCode::left ? -page_rows : page_rows);
        return true;
    }
    return ControlGrid::on_key_down(key);
}

void ListTracks::move_current_by(int rows)
{
    const int last = get_row_count() - 1;
    // From row 5, Left gives 5 - 10 = -5, clamped to row 0.
    const int current = std::clamp(selected_row() + rows, 0, last);
    select(current);
    // The rows on either side are made visible too, so the current one never sits at an edge
    // unless it is the first or last.
    ensure_row_visible(std::max(current - 1, 0));
    ensure_row_visible(std::min(current + 1, last));
    redraw();
}

// --- Rename and delete -----------------------------------------------------------------------

void ListTracks::start_rename()
{
    if (!has_current_row())
        return;
    const int row = selected_row();
    // A selection from 0 takes in the whole name.
    open_editor(row, os::get_file_title(entries_[static_cast<std::size_t>(row)].path), 0);
}

void ListTracks::open_editor(int row, const std::u16string& text, int selected_from)
{
    // Column 1 is the name column the editor covers.
    start_inplace_edit(&editor_, 1, row);
    editor_.set_text(text);
    editor_.set_selection(selected_from, static_cast<int>(text.size()));
    if (rename_listener_)
        rename_listener_->on_rename_open(true);
}

// A name refused in a box is offered again as it was typed, the caret after it, so that the
// user mends it instead of typing it anew.
void ListTracks::on_item_edit_end_broadcast(vestro::Control&, const vestro::GridCellEvent& event)
{
    if (rename_listener_)
        rename_listener_->on_rename_open(false);
    // A flag of 0 or a row outside the list ends the edit with no rename.
    if (event.flag == 0 || event.row < 0 || event.row >= get_row_count())
        return;
    const std::u16string typed = editor_.get_text();
    if (!rename_row(static_cast<std::size_t>(event.row), typed))
        open_editor(event.row, typed, static_cast<int>(typed.size()));
}

bool ListTracks::rename_row(std::size_t row, const std::u16string& name)
{
    TrackEntry& entry = entries_[row];
    // Copied, since entry.path changes before tell_gpx_kept needs the old path.
    const std::u16string old_path = entry.path;
    const std::u16string extension = os::get_extension(old_path);
    if (name.empty()) {
        show_warning(translate(u"Empty_name"));
        return false;
    }
    // Built only to measure its length, in UTF-16 units: folder "/a", name "b" and extension "kmz"
    // give "/a/b.kmz", 8 units.
    const std::u16string spelled =
        os::expand_path(os::get_folder(old_path)) + u"/" + name + u"." + extension;
    if (spelled.size() >= max_path_length) {
        show_warning(translate(u"Too_long_name"));
        return false;
    }
    if (name.find_first_of(bad_track_name_characters) != std::u16string::npos) {
        show_warning(translate(u"Bad_name"));
        return false;
    }
    const std::u16string new_path =
        os::change_extension(os::join_path(os::get_parent_folder(old_path), name), extension);
    // The same path is accepted with nothing moved.
    if (new_path == old_path)
        return true;
    // Another spelling of the same file (another case on a case-insensitive card) is no
    // other file; a different file of that name is never replaced.
    if (FileInfo(new_path).exists() && !os::is_same_file(new_path, old_path)) {
        show_warning(translate(u"Sorry_file_exists") + u"\n" +
                     quoted_track_name(os::get_file_name(new_path)));
        return false;
    }
    // Two rows of one name could not be told apart: today's, whose archive is not written yet,
    // or one on another volume.
    if (is_name_shown_elsewhere(row, name)) {
        show_warning(translate(u"Sorry_name_listed") + u"\n" + quoted_track_name(name));
        return false;
    }
    // A move that fails, or a file not found at the new path, leaves the row as it was; true keeps
    // the editor from reopening.
    if (!move_file(old_path, new_path) || !FileInfo(new_path).exists())
        return true;
    entry.path = new_path;
    distinct_starts_.clear();
    ControlGrid::refresh();
    redraw();
    // Told with the old path, whose GPX file is the one left where it was.
    tell_gpx_kept(get_form(), *Document::instance(), old_path);
    return true;
}

// A file that another spelling of its name already finds is moved through a free scratch name,
// since a move that never replaces sees its own target taken. Each step refuses to replace.
bool ListTracks::move_file(const std::u16string& from, const std::u16string& to) const
{
    // Different files: one move, which refuses to replace an existing target.
    if (!os::is_same_file(from, to))
        return FileInfo(from).move_to(to);
    // For "A.kmz" to "a.kmz" on a case-insensitive card: first "A.kmz" to "A.kmz.renaming", then
    // that to "a.kmz".
    const std::u16string scratch = from + u".renaming";
    if (!FileInfo(from).move_to(scratch))
        return false;
    if (FileInfo(scratch).move_to(to))
        return true;
    // The second step failed, so the file is moved back to its old name.
    FileInfo(scratch).move_to(from);
    return false;
}

void ListTracks::delete_selected()
{
    if (!has_current_row())
        return;
    Document* document = Document::instance();
    if (!document)
        return;
    const int row = selected_row();
    const std::u16string path = entries_[static_cast<std::size_t>(row)].path;
    const std::u16string text =
        translate(u"Confirm_deleting") + u"\n" + quoted_track_name(os::get_file_name(path)) + u"?";
    FormMessage question(get_form(), document->dialogs_skin, translate(u"Warning"), text,
                         u"MessageYesNo", u"btnNo");
    // Only Yes goes on; any other answer leaves the file.
    if (question.do_modal() != u"btnYes")
        return;
    os::delete_file(path);
    // Success is judged by the file being gone, not by the delete call.
    if (FileInfo(path).exists())
        return;
    entries_.erase(entries_.begin() + row);
    distinct_starts_.clear();
    ControlGrid::refresh();
    // The same index now shows the next row; when the last row went, the one before it is
    // selected.
    select(std::min(row, get_row_count() - 1));
    redraw();
    tell_gpx_kept(get_form(), *document, path);
}

void ListTracks::show_warning(const std::u16string& text)
{
    Document* document = Document::instance();
    if (!document)
        return;
    // One OK box through the Document's dialogs skin; without a Document nothing is shown.
    FormMessage message(get_form(), document->dialogs_skin, translate(u"Warning"), text,
                        u"MessageOk");
    message.do_modal();
}

// --- Drawing ---------------------------------------------------------------------------------

void ListTracks::draw_cell(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                           vestro::Size size, bool selected, bool highlighted)
{
    // Only rows of the list are drawn; others get no background either.
    if (row < 0 || row >= get_row_count())
        return;
    draw_background(column, row, canvas, position, size, selected, highlighted);
    const TrackEntry& entry = entries_[static_cast<std::size_t>(row)];
    // Before today's name is drawn, its path is brought up to date, which may empty the starts
    // cache.
    if (entry.kind == TrackEntry::kind_today && column == 1)
        follow_today_archive();
    const vestro::StateSkin& style = item_style_for(selected, highlighted);
    if (column == 0) {
        const vestro::Picture& icon = kind_icon(entry.kind);
        const vestro::Size icon_size = icon.get_size();
        // The icon is centred in its cell both ways.
        icon.draw(
            canvas,
            {position.x + (size.x - icon_size.x) / 2, position.y + (size.y - icon_size.y) / 2},
            icon_size);
    } else if (column == 1) {
        // The distinct start tells draw_text_keeping where the part that must stay whole begins.
        style.font.draw_text_keeping(canvas, style.color, os::get_file_title(entry.path), position,
                                     size, track_text_left, track_text_centred,
                                     distinct_start(static_cast<std::size_t>(row)));
    } else if (column == 3) {
        style.font.draw_text_ellipsis(canvas, style.color, entry.size_text, position, size,
                                      track_text_centred, track_text_centred);
    }
}

void ListTracks::draw_background(int column, int row, vestro::Canvas& canvas,
                                 vestro::Point position, vestro::Size size, bool selected,
                                 bool highlighted) const
{
    // Odd rows take the normal pictures; even rows the even ones.
    const bool odd = row % 2 != 0;
    const vestro::Picture* picture = nullptr;
    if (column == 2)
        picture = selected ? &line_selected_ : odd ? &line_normal_ : &line_even_;
    else
        picture = selected || odd ? &item_style_for(selected, highlighted).picture : &item_even_;
    picture->draw(canvas, position, size);
}

// The names change only through refresh, a rename, a delete and today's row following its
// archive; each forgets what was worked out of them.
std::size_t ListTracks::distinct_start(std::size_t row)
{
    // A size that differs from the row count marks the cache as empty or stale, as after a delete;
    // a change of name of the same count relies on the cache having been cleared.
    if (distinct_starts_.size() != entries_.size()) {
        std::vector<std::u16string> names;
        names.reserve(entries_.size());
        for (const TrackEntry& entry : entries_)
            names.push_back(os::get_file_title(entry.path));
        distinct_starts_ = distinct_starts(names);
    }
    // draw_cell has checked the row before this lookup.
    return distinct_starts_[row];
}

const vestro::Picture& ListTracks::kind_icon(std::int32_t kind) const
{
    if (kind == TrackEntry::kind_today)
        return current_track_;
    // Any kind other than today and main memory draws the card icon.
    if (kind == TrackEntry::kind_main_memory)
        return main_memory_;
    return storage_card_;
}
