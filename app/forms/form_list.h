#pragma once

// The list of the tracks that can be analysed (skin form "FormList" of the main skin): today's
// track while it has points, and the archives of the track folders of the main memory and the
// storage cards. The grid fills itself when the form is built; "Select" shows the current row's
// track in the track view (an archive through the import folder, written again when its marks
// changed or its levels had to be rebuilt; when that fails, the user is asked whether to try
// again, and the changes are given up only on "No"); "Save_gpx" writes the current row's track
// as GPX beside its archive (save_as_gpx); "Close" closes the form. While a row's
// name is edited, the keys are the edit's own: "Ok" keeps the new name, "Cancel" drops it, and
// nothing else reaches the half-typed name.
//
//   std::unique_ptr<FormList> list;
//   { vestro::WaitCursor wait; list = std::make_unique<FormList>(this, main_skin); }
//   list->do_modal();
//
// The Document must exist. UI thread only.

#include <string>

#include "app/forms/list_tracks.h"
#include "app/track/stored_track.h"
#include "app/track/track_import.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_main_button.h"

class FormList : public vestro::Form, public ListTracks::RenameListener {
public:
    FormList(vestro::Form* owner, vestro::Properties& skin);
    ~FormList() override;

    void on_menu_item_click_broadcast(const std::u16string& id) override;
    void on_rename_open(bool open) override;

    ListTracks& tracks() { return lst_tracks_; }
    const vestro::MenuMainButton& select_key() const { return select_key_; }
    const vestro::MenuMainButton& close_key() const { return close_key_; }
    const vestro::MenuMainButton& rename_ok_key() const { return rename_ok_key_; }
    const vestro::MenuMainButton& rename_cancel_key() const { return rename_cancel_key_; }

private:
    // The current row; null when there is none.
    const TrackEntry* current_entry() const;
    // The Document's track when the entry is today's row and the track has points, else null.
    static StoredTrack* today_track_of(const TrackEntry& entry);
    void open_current_row();
    void save_current_row_as_gpx();
    void show_view(StoredTrack* track);
    void open_archive(const std::u16string& path);
    void write_back(TrackImport& import);
    bool ask_retry_write_back(const std::u16string& path);
    void show_bad_track(const std::u16string& path);

    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainButton select_key_;
    vestro::MenuMainButton close_key_;
    vestro::MenuMainButton rename_ok_key_;
    vestro::MenuMainButton rename_cancel_key_;
    ListTracks lst_tracks_;
};
