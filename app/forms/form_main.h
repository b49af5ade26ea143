#pragma once

// The program's main window and its main loop (skin form "FormMain" of the main skin): the
// head line with the current track's date or state, speed, altitude, the distance of the
// current run, the track's duration, the track preview with its scale bar and zoom buttons,
// and the menu that carries every command of the program. It is the Document's only view:
// every change of the recording arrives as a Hint, and the form refreshes itself from the
// Document's state; it keeps no recording state of its own.
//
//   FormMain form(nullptr, document.main_skin);   // the Document must exist
//   form.do_modal();                              // until "Exit" or the window's close
//
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/document.h"
#include "app/gps_controls/control_gps_state.h"
#include "app/indicators/panel_indicator.h"
#include "app/track_view/control_track.h"
#include "base/os/opener_watch.h"
#include "gps/geo/simple_transformation.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_item.h"
#include "ui/menu/menu_main_button.h"
#include "ui/menu/menu_main_sub_menu.h"

class FormMain : public vestro::Form, public Document::View {
public:
    // The coarsest and finest preview scales, in metres per pixel: zooming stops there.
    static constexpr double coarsest_scale = 1000000.0;
    static constexpr double finest_scale = 0.01;
    // How long an indicator stays lit: a fix's only until the next fix, any other event's for a
    // few seconds.
    static constexpr double fix_flash_seconds = 0.1;
    static constexpr double event_flash_seconds = 5.0;
    // The preview asks the track store for at most this many points per rebuild.
    static constexpr std::int32_t preview_quota = 500;

    FormMain(vestro::Form* owner, vestro::Properties& properties);
    ~FormMain() override;

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    // Fills the "Menu" entry with every command of the program; other entries are left alone.
    void before_menu_popup_broadcast(vestro::MenuItem& item) override;
    void reload() override;
    void on_copy_data(const std::u16string& command_line) override;
    bool on_key_down(vestro::KeyCode key) override;
    bool on_key_up(vestro::KeyCode key) override;
    void on_timer(std::uint32_t timer_id) override;
    void update(const Hint& hint) override;

    // Brings the requested metres per pixel to a readable scale bar and shows its length. The
    // zoom steps, a change of units and a reload start again from the request, not from the
    // rounded scale, so zoom out after zoom in comes back to the scale before.
    void set_zoom(double metres_per_pixel);
    // Projects the track around the newest fix into the preview and styles its runs.
    void update_track_preview();

    // The user ended the program by the menu's Exit (not a signal, nor the window's close).
    bool exit_chosen() const { return exit_chosen_; }
    double scale() const { return transformation_.scale(); }
    ControlTrack& preview() { return ctrl_track_; }
    PanelIndicator& indicators() { return panel_indicator_; }
    const gps::controls::ControlGPSState& receiver_state() const { return ctrl_gps_; }
    const vestro::ControlFrame& head() const { return frm_head_; }
    vestro::ControlFrame& scale_bar() { return frm_scale_; }
    const vestro::ControlFrame& speed() const { return frm_speed_; }
    const vestro::ControlFrame& altitude() const { return frm_height_; }
    const vestro::ControlFrame& distance() const { return frm_distance_; }
    const vestro::ControlFrame& duration() const { return frm_duration_; }

private:
    Document& document() const;
    std::u16string head_text() const;
    vestro::MenuItem menu_item(const std::u16string& id) const;
    vestro::MenuItem track_menu() const;
    vestro::MenuItem general_menu() const;
    fundo::Translator translator() const;
    void show_fix_values();
    void show_track_values();
    void zoom_by(double factor);
    void set_units(const std::u16string& tail);
    void set_language(const std::u16string& name);
    void open_help();
    void start_new_track();
    void set_pushpin();
    // A message box with the translated text of key and an OK button.
    // A box with the text of `key`, and `detail` on a line of its own when there is one.
    void warn(const std::u16string& key, const std::u16string& detail = u"");
    void tell_help_not_opened();
    // The track list, built under the wait cursor (it walks the track folders), run modally.
    void show_track_list();
    void show_about();
    void set_up_receiver();
    bool render_preview();

    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainSubMenu menu_key_;
    vestro::MenuMainButton pushpin_key_;
    gps::controls::ControlGPSState ctrl_gps_;
    vestro::ControlFrame frm_head_;
    vestro::ControlFrame frm_scale_;
    vestro::ControlFrame frm_speed_;
    vestro::ControlFrame frm_height_;
    vestro::ControlFrame frm_distance_;
    vestro::ControlFrame frm_duration_;
    vestro::ControlButton btn_zoom_in_;
    vestro::ControlButton btn_zoom_out_;
    vestro::ControlButton btn_pushpin_;
    ControlTrack ctrl_track_;
    PanelIndicator panel_indicator_;
    std::uint32_t idle_timer_id_ = 0;
    bool exit_chosen_ = false;
    gps::SimpleTransformation transformation_;
    // Tells an opener that started but found nothing to show the help with.
    os::OpenerWatch help_watch_;
    // The help document last opened, with its path macro.
    std::u16string help_path_;
    // The metres per pixel last asked of set_zoom, before the scale bar rounded them.
    double requested_scale_ = 1.0;
};

// The language files ("*.lng") of the program folder whose names the settings file can hold
// (is_safe_language_name), full paths in ascending order.
std::vector<std::u16string> find_language_files();
