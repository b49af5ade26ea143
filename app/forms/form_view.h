#pragma once

// The track view (skin form "FormView" of the main skin): one stored track as a map coloured by
// speed or by height, with its marks as pictures, a colour legend and a scale bar; the user
// pans and zooms the map, reads out single points, walks through the marks in the points list
// and chooses which mark segments count. A mark segment runs from one mark's point to the
// next mark's point (the last one to the track's end) and counts while its opening mark is
// checked.
//
// Before the user gets the form, the statistics of every segment are computed on the UI thread
// (the counted segments first, so the map takes its level colours early), with the window
// messages dispatched after every point: the progress shows, and a close by any route stops
// the computation, after which the form's modal loop is never entered. Meanwhile every other
// form is disabled, as during the modal loop.
//
//   FormView view(&list, document.main_skin, track);   // track: not owned, may be null
//   view.start_computation();                           // computes, then runs modally
//
// Today's track, shown here, stays the Document's same object with its files while the view
// lives (see Document::TrackHold): a new day's track waits until the view is closed.
//
// The checked flags are changed in the track's marks in memory only; the caller saves them.
// UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/document/document.h"
#include "app/statistics/track_statistics.h"
#include "app/track/stored_track.h"
#include "app/track/track_steps.h"
#include "app/track/track_zone.h"
#include "app/track_view/control_levels.h"
#include "app/track_view/control_track.h"
#include "gps/geo/simple_transformation.h"
#include "gps/track/track_reader.h"
#include "ui/controls/control_button.h"
#include "ui/controls/control_cyclobox.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_picture.h"
#include "ui/controls/control_progress.h"
#include "ui/form/form.h"
#include "ui/menu/control_menu_main.h"
#include "ui/menu/menu_item.h"
#include "ui/menu/menu_main_button.h"
#include "ui/menu/menu_main_sub_menu.h"

class LineProcessor;

class FormView : public vestro::Form, public ControlTrack::Listener {
public:
    // The finest and coarsest map scales, in metres per pixel: zooming stops there.
    static constexpr double finest_scale = 0.01;
    static constexpr double coarsest_scale = 1000000.0;
    // Points asked of the track store for the map and for the opening view's extent.
    static constexpr std::int32_t render_quota = 1000;
    static constexpr std::int32_t dimension_quota = 2000;
    // Level-0 points read at once by the statistics.
    static constexpr std::int32_t reader_block_points = 1024;
    static constexpr double progress_seconds = 0.2;
    // Entries of the level colour table: Color0, then 100 steps from Level0 toward Level1 and
    // 100 from Level1 toward Level2.
    static constexpr std::size_t level_colour_count = 201;

    FormView(vestro::Form* owner, vestro::Properties& properties, StoredTrack* track);
    ~FormView() override;

    // Computes the segment statistics with progress, then runs the form modally, unless the
    // form was closed meanwhile. True when the modal loop ran.
    virtual bool start_computation();
    // What comes before the modal loop: the statistics with the progress shown, which is hidden
    // afterwards. False when the form was closed meanwhile.
    bool compute_with_progress();

    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override;
    void on_menu_item_click_broadcast(const std::u16string& id) override;
    void on_change_broadcast(vestro::Control& sender) override;
    // Fills the "Menu" entry; other entries are left alone.
    void before_menu_popup_broadcast(vestro::MenuItem& item) override;
    void set_rect(vestro::Point position, vestro::Size size) override;
    void reload() override;
    bool on_key_down(vestro::KeyCode key) override;
    bool on_key_up(vestro::KeyCode key) override;
    void on_timer(std::uint32_t timer_id) override;
    // Every close, by the "Close" command, the shell's button or the window's close, stops a
    // computation that is running.
    bool can_close() override;

    void on_pen_down(vestro::Point point) override;
    void on_track_click(vestro::Point point) override;
    void on_track_drag(vestro::Point& offset) override;

    // Projects the track around the map centre into the map, colours its segments by level,
    // marks and selection, and shows the legend's ends.
    void update_screen_track();
    // The level colour table into the map's colour list, and the mode pictures.
    void load_level_colours();
    // One item per mark (its name and its point's time), then the track's end.
    void fill_points_list();
    // The scale nearest to `metres_per_pixel` for which the scale bar shows a round length. The
    // zoom steps and a reload start again from the request, not from the rounded scale, so zoom
    // out after zoom in comes back to the scale before.
    void update_scale_bar(double metres_per_pixel);
    // A mode (0 speed, 1 height; negative: unchanged) and a point to centre on and point at
    // (negative: none). The mode colours this view until it closes; the saved view mode stays.
    void set_view_point(std::int32_t mode, std::int32_t point);
    // The colouring the view shows: 0 speed, 1 height.
    std::int32_t view_mode() const { return view_mode_; }
    // Where the point's speed or altitude lies in the totals' range, 0 to 1.
    double level_of_point(std::int32_t index) const;
    // The point index where the points-list item begins; -1 for none.
    std::int32_t mark_start_point(std::int32_t item) const;
    // The item the points list opens on.
    std::int32_t default_points_item() const;
    void show_points_panel(bool on);
    // The map takes the place of the small or the big frame, as the points list is shown.
    void place_track_panel();
    // The read-out and its pointer at (x, y) of the form, or hidden.
    void show_tooltip(bool show, double x, double y);
    // The colouring chosen in the view itself (its menu or its mode button), and saved.
    void choose_view_mode(std::int32_t mode);
    vestro::Point tooltip_place(vestro::Point point, vestro::Size tip) const;

    // Every segment's record: the counted segments, then the others, while not cancelled.
    void compute_statistics();
    // The record of segment i, read point by point through the reader; `counter` counts the
    // points read for the progress.
    void compute_segment(TrackFigures& result, std::size_t segment, const TrackSteps& steps,
                         gps::TrackReader& reader, std::int32_t& counter);
    // The points of segment i added to result.
    void add_segment_points(TrackStatistics& result, std::size_t segment, const TrackSteps& steps,
                            gps::TrackReader& reader, std::int32_t& counter);
    // The window span of points before the segment's first point, led into result.
    void lead_in_segment(TrackStatistics& result, std::int32_t first, const TrackSteps& steps,
                         gps::TrackReader& reader);
    // The merge of the counted segments' records.
    void total_statistics();

    StoredTrack* track() const { return track_; }
    double scale() const { return transformation_.scale(); }
    const gps::SimpleTransformation& transformation() const { return transformation_; }
    // The local time shown for a point's UTC time, in the zone the track was recorded in.
    DateTime local_time_of(const DateTime& utc) const;
    std::int32_t pointer_point() const { return pointer_point_; }
    std::int32_t selection_start() const { return selection_start_; }
    const TrackFigures& totals() const { return totals_; }
    const std::vector<TrackFigures>& segment_statistics() const { return segments_; }
    double progress() const { return progress_; }
    bool is_cancelled() const { return cancelled_; }
    bool is_computed() const { return computed_; }
    bool is_points_panel_shown() const { return panel_points_.is_visible(); }

    ControlTrack& map() { return ctrl_track_; }
    ControlLevels& levels() { return ctrl_levels_; }
    vestro::ControlCyclobox& points_panel() { return panel_points_; }
    vestro::ControlPanel& track_panel() { return panel_track_; }
    vestro::ControlFrame& head() { return frm_head_; }
    vestro::ControlFrame& progress_text() { return frm_progress_; }
    vestro::ControlProgress& progress_bar() { return pb_status_; }
    vestro::ControlFrame& tooltip() { return frm_tooltip_; }
    vestro::ControlFrame& pointer() { return frm_pointer_; }
    vestro::ControlFrame& units() { return frm_units_; }
    vestro::ControlFrame& min_level() { return frm_min_level_; }
    vestro::ControlFrame& max_level() { return frm_max_level_; }
    vestro::ControlFrame& scale_bar() { return frm_scale_; }
    vestro::ControlPicture& mode_picture() { return pic_mode_; }
    vestro::ControlButton& zoom_in_button() { return btn_zoom_in_; }
    vestro::ControlButton& zoom_out_button() { return btn_zoom_out_; }

private:
    Document& document() const;
    fundo::Translator translator() const;
    vestro::MenuItem menu_item(const std::u16string& id) const;
    vestro::MenuItem selection_menu() const;
    void centre_on_selection();
    std::u16string point_time_text(std::int32_t index) const;
    // A mark's point on the map: where it is drawn, and the point index it stands for.
    struct MapSpot {
        double x = 0.0;
        double y = 0.0;
        std::int32_t index = 0;
    };

    void add_single_points(LineProcessor& processor);
    std::int32_t add_mark_point(LineProcessor& processor, const Mark& mark,
                                std::optional<MapSpot>& last);
    const gps::Point* mark_point(std::int32_t index);
    double level_of(const gps::Point& point) const;
    double level_in_range(double value) const;
    void colour_segments();
    void set_mark_pictures();
    void show_level_range();
    void zoom_by(double factor);
    void pan_by(int dx, int dy);
    bool run_selection_command(const std::u16string& id);
    void set_checked(std::size_t first, std::size_t end, bool checked);
    std::size_t checked_count(std::size_t first, std::size_t end) const;
    std::size_t mark_count() const;
    void show_points();
    void show_statistics();
    std::vector<bool> checked_snapshot() const;

    vestro::ControlMenuMain menu_main_;
    vestro::MenuMainSubMenu menu_key_;
    vestro::MenuMainButton close_key_;
    vestro::ControlProgress pb_status_;
    vestro::ControlCyclobox panel_points_;
    vestro::ControlPanel panel_track_;
    vestro::ControlFrame panel_track_small_;
    vestro::ControlFrame panel_track_big_;
    vestro::ControlFrame frm_head_;
    vestro::ControlFrame frm_progress_;
    vestro::ControlFrame frm_tooltip_;
    vestro::ControlFrame frm_pointer_;
    vestro::ControlFrame frm_units_;
    vestro::ControlFrame frm_min_level_;
    vestro::ControlFrame frm_max_level_;
    vestro::ControlFrame frm_scale_;
    vestro::ControlButton btn_zoom_in_;
    vestro::ControlButton btn_zoom_out_;
    vestro::ControlPicture pic_mode_;
    ControlTrack ctrl_track_;
    ControlLevels ctrl_levels_;

    vestro::Picture speed_picture_;
    vestro::Picture height_picture_;
    StoredTrack* track_;
    Document::TrackHold hold_;
    gps::SimpleTransformation transformation_;
    // The metres per pixel last asked of update_scale_bar, before the scale bar rounded them.
    double requested_scale_ = 1.0;
    // The colouring shown, from the saved view mode at the opening on.
    std::int32_t view_mode_ = 0;
    TrackZone zone_;
    std::int32_t pointer_point_ = -1;
    std::int32_t selection_start_ = -1;
    TrackFigures totals_;
    // One record per mark: the figures alone, since a month's track holds tens of thousands.
    std::vector<TrackFigures> segments_;
    // The marks' points, read once: a point the track holds never changes while the view holds
    // the track, and every map update needs every mark's point.
    std::unordered_map<std::int32_t, gps::Point> mark_points_;
    // For each mark, the point index whose map point shows its picture (see add_mark_point).
    std::vector<std::int32_t> picture_points_;
    double progress_ = 0.0;
    std::uint32_t progress_timer_ = 0;
    bool cancelled_ = false;
    bool computed_ = false;
};
