/*
 * Runs the list of stored tracks: today's track and the archives. A row can be opened in a view,
 * saved as GPX or renamed in place. While the list's in-place rename editor is open, its Ok and
 * Cancel keys replace Select and Close. The list reports that change through on_rename_open(). An
 * archive is opened through a TrackImport, shown, and then written back, with a retry while the
 * write fails and the user agrees.
 */
#include "app/forms/form_list.h"

#include <memory>

#include "app/document/document.h"
#include "app/forms/archive_box.h"
#include "app/forms/form_message.h"
#include "app/forms/form_view.h"
#include "app/forms/gpx_save.h"
#include "app/track/track_folders.h"
#include "ui/draw/wait_cursor.h"

FormList::FormList(vestro::Form* owner, vestro::Properties& skin)
    : vestro::Form(owner, skin, u"FormList"),
      menu_main_(*this, u"menuMain", vestro::ControlMode::BY_ID),
      select_key_(*this, u"Select", u":)", 0, u"#smartphone_menu#"),
      close_key_(*this, u"Close", u":)", 1, u"#smartphone_ok#"),
      rename_ok_key_(*this, u"Ok", u"Ok", 1, u"#smartphone_ok#"),
      rename_cancel_key_(*this, u"Cancel", u"Cancel", 0, u"#smartphone_menu#"),
      lst_tracks_(*this, u"lstTracks", vestro::ControlMode::BY_ID)
{
    // Starts with Select and Close shown and the rename keys hidden, before the list can report a
    // rename.
    on_rename_open(false);
    lst_tracks_.set_rename_listener(this);
}

FormList::~FormList()
{
    // Detached here so that the list makes no call into a form that is being destroyed.
    lst_tracks_.set_rename_listener(nullptr);
}

void FormList::on_menu_item_click_broadcast(const std::u16string& id)
{
    // Ok commits the rename and Cancel drops it. Select and Save_gpx are ignored while the rename
    // editor is visible.
    if (id == u"Ok" || id == u"Cancel")
        lst_tracks_.end_inplace_edit(id == u"Ok");
    else if (id == u"Select" && !lst_tracks_.rename_editor().is_visible())
        open_current_row();
    else if (id == u"Save_gpx" && !lst_tracks_.rename_editor().is_visible())
        save_current_row_as_gpx();
    else if (id == u"Close")
        close();
}

void FormList::on_rename_open(bool open)
{
    select_key_.set_visible(!open);
    close_key_.set_visible(!open);
    rename_ok_key_.set_visible(open);
    rename_cancel_key_.set_visible(open);
}

const TrackEntry* FormList::current_entry() const
{
    const int row = lst_tracks_.selected_row();
    // Null when no row is selected (-1) or the row is past the entries.
    if (row < 0 || row >= lst_tracks_.get_row_count())
        return nullptr;
    return &lst_tracks_.entries()[static_cast<std::size_t>(row)];
}

// Today's row is today's track, whatever became of the archives and their names meanwhile.
StoredTrack* FormList::today_track_of(const TrackEntry& entry)
{
    Document& document = *Document::instance();
    // Null also for today's row while the document holds no track, or holds one with no points.
    if (entry.kind == TrackEntry::kind_today && document.track && document.track->point_count() > 0)
        return document.track.get();
    return nullptr;
}

void FormList::open_current_row()
{
    const TrackEntry* entry = current_entry();
    if (!entry)
        return;
    if (StoredTrack* today = today_track_of(*entry))
        show_view(today);
    else if (entry->kind == TrackEntry::kind_today)
        lst_tracks_.refresh();
    else
        open_archive(entry->path);
}

void FormList::save_current_row_as_gpx()
{
    const TrackEntry* entry = current_entry();
    if (!entry)
        return;
    StoredTrack* today = today_track_of(*entry);
    if (entry->kind == TrackEntry::kind_today && !today) {
        lst_tracks_.refresh();
        return;
    }
    // Today's track is saved under its archive name and passed along. An archive row passes only
    // its path, with a null track.
    save_as_gpx(*this, *Document::instance(), today ? archive_name(*today) : entry->path, today);
}

void FormList::show_view(StoredTrack* track)
{
    std::unique_ptr<FormView> view;
    {
        // The wait cursor covers only the view's construction, not the computation it then runs.
        vestro::WaitCursor wait;
        view = std::make_unique<FormView>(this, properties(), track);
    }
    view->start_computation();
}

// The archive's track is shown from the import folder; the view is gone before the archive is
// written again, since the write-back closes the track the view shows.
void FormList::open_archive(const std::u16string& path)
{
    TrackImport import(path);
    TrackImport::Opened opened;
    {
        vestro::WaitCursor wait;
        opened = import.open();
    }
    if (opened != TrackImport::Opened::track) {
        show_bad_track(path);
        return;
    }
    show_view(import.track());
    write_back(import);
}

// A failed write-back keeps the changed track open in the import folder while the user is
// asked; only "No" gives the changes up.
void FormList::write_back(TrackImport& import)
{
    for (;;) {
        TrackImport::Finished finished;
        {
            vestro::WaitCursor wait;
            finished = import.finish(*Document::instance());
        }
        // Stops when the write succeeds or does not count as failed, or when the user declines.
        // Each "Yes" tries the write again.
        if (finished != TrackImport::Finished::failed ||
            !ask_retry_write_back(import.archive_path()))
            return;
    }
}

bool FormList::ask_retry_write_back(const std::u16string& path)
{
    FormMessage question(this, Document::instance()->dialogs_skin,
                         properties().translate(u"Warning"),
                         properties().translate(u"Track_not_saved") + u"\n" + path + u"?",
                         u"MessageYesNo", u"btnYes");
    // Any close other than "Yes" counts as "No".
    return question.do_modal() == u"btnYes";
}

void FormList::show_bad_track(const std::u16string& path)
{
    // The path goes through wrappable_path so that a long one can wrap in the message box.
    FormMessage box(this, Document::instance()->dialogs_skin, properties().translate(u"Warning"),
                    properties().translate(u"Bad_track") + u"\n" + wrappable_path(path),
                    u"MessageOk");
    box.do_modal();
}
