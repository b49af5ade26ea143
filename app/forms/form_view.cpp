/*
 * Shows one stored track as a map. Its points go through transformation_ into ctrl_track_'s screen
 * points, are coloured by a speed or height level (view_mode_ 0 or 1) and carry mark pictures, and
 * a list of the marks chooses the points and segments that are checked. Every change of centre,
 * scale, mode, selection or checks ends in update_screen_track, which rebuilds the screen points
 * from scratch. start_computation computes each segment's figures once under a progress read-out.
 * total_statistics merges the checked segments into totals_, which both the level legend and the
 * statistics form read.
 */
#include "app/forms/form_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/forms/form_statistics.h"
#include "app/forms/zoom_keys.h"
#include "app/track/track_steps.h"
#include "app/track_view/line_processor.h"
#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"
#include "base/time/stopwatch.h"
#include "gps/geo/geodesy.h"
#include "ui/form/form_impl.h"
#include "ui/form/other_forms_disabled.h"

namespace {

// (f·a + g·b) / 100 for each byte on its own, in integers.
vestro::Color mix(const vestro::Color& a, const vestro::Color& b, int g)
{
    // f and g always add up to 100, so g 0 gives a and larger g leans toward b; for example, red
    // 200 mixed with red 0 at g 25 gives (75·200 + 25·0) / 100 = 150. Each sum is at most 100·255,
    // so the int holds it and the quotient fits a byte.
    const int f = 100 - g;
    const auto byte = [f, g](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>((f * x + g * y) / 100);
    };
    return vestro::Color{byte(a.red, b.red), byte(a.green, b.green), byte(a.blue, b.blue),
                         byte(a.alpha, b.alpha)};
}

} // namespace

// The legend frames, scale bar, zoom buttons, mode picture and both drawing controls are looked up
// inside panel_track_'s container rather than in the form itself.
FormView::FormView(vestro::Form* owner, vestro::Properties& properties, StoredTrack* track)
    : vestro::Form(owner, properties, u"FormView"), menu_main_(*this, u"menuMain"),
      menu_key_(*this, u"Menu", u":)", 0, u"#smartphone_menu#"),
      close_key_(*this, u"Close", u":)", 1, u"#smartphone_ok#"),
      pb_status_(*this, u"pbStatus", vestro::ControlMode::BY_ID),
      panel_points_(*this, u"panelPoints", vestro::ControlMode::BY_ID),
      panel_track_(*this, u"panelTrack", vestro::ControlMode::BY_ID),
      panel_track_small_(*this, u"panelTrack_smallsize", vestro::ControlMode::BY_ID),
      panel_track_big_(*this, u"panelTrack_bigsize", vestro::ControlMode::BY_ID),
      frm_head_(*this, u"frmHead", vestro::ControlMode::BY_ID),
      frm_progress_(*this, u"frmProgress", vestro::ControlMode::BY_ID),
      frm_tooltip_(*this, u"frmTooltip", vestro::ControlMode::BY_ID),
      frm_pointer_(*this, u"frmPointer", vestro::ControlMode::BY_ID),
      frm_units_(panel_track_.panel_container(), u"frmUnits", vestro::ControlMode::BY_ID),
      frm_min_level_(panel_track_.panel_container(), u"frmMinLevel", vestro::ControlMode::BY_ID),
      frm_max_level_(panel_track_.panel_container(), u"frmMaxLevel", vestro::ControlMode::BY_ID),
      frm_scale_(panel_track_.panel_container(), u"frmScale", vestro::ControlMode::BY_ID),
      btn_zoom_in_(panel_track_.panel_container(), u"btnZoomIn", vestro::ControlMode::BY_ID),
      btn_zoom_out_(panel_track_.panel_container(), u"btnZoomOut", vestro::ControlMode::BY_ID),
      pic_mode_(panel_track_.panel_container(), u"picMode", vestro::ControlMode::BY_ID),
      ctrl_track_(panel_track_.panel_container(), u"ctrlTrack", vestro::ControlMode::BY_ID),
      ctrl_levels_(panel_track_.panel_container(), u"ctrlLevels", vestro::ControlMode::BY_ID),
      track_(track), hold_(track), view_mode_(Document::instance()->view_mode), zone_(track)
{
    // The colour table comes first because update_screen_track below colours points by indexing
    // into it.
    load_level_colours();
    // Without a track the view keeps its default centre and scale, has no heading text and gets a
    // points list with no items.
    if (track_) {
        centre_on_selection();
        frm_head_.set_text(properties.translate(u"Track_of") + u" " +
                           track_->date.to_short_date_text());
    }
    panel_track_.set_want_focus(false);
    panel_points_.set_visible(false);
    panel_points_.set_wrap(false);
    ctrl_track_.set_listener(this);
    ctrl_levels_.set_visible(false);
    show_tooltip(false, 0.0, 0.0);
    update_screen_track();
    fill_points_list();
}

FormView::~FormView()
{
    // Undoes the set_listener(this) of the constructor before the form's members are destroyed.
    ctrl_track_.set_listener(nullptr);
}

Document& FormView::document() const
{
    return *Document::instance();
}

fundo::Translator FormView::translator() const
{
    // The lambda holds a pointer to this form's skin, so a translator must not be used after the
    // form is gone.
    const vestro::Properties* skin = &properties();
    return [skin](const std::u16string& key) { return skin->translate(key); };
}

// The opening view spans the counted part of the track.
void FormView::centre_on_selection()
{
    gps::Track& track = track_->track;
    std::int32_t first = 0;
    std::int32_t end = 0;
    // first and end bound the selected points out of the track's count; dimension then gives their
    // centre and a radius around it.
    track_->selection_range(track.get_count(0), first, end);
    gps::Point centre;
    double radius = 0.0;
    // When dimension fails, the centre and scale stay as they were.
    if (!track.dimension(first, end, dimension_quota, centre, radius))
        return;
    transformation_.set_centre(centre.longitude, centre.latitude);
    const vestro::Size map = ctrl_track_.size();
    // Metres per pixel that fit the radius into half the shorter map side; for example, a radius
    // of 5000 with a 240×320 map gives 5000 / 120 ≈ 41.7. The halving is integer, and the max
    // keeps an empty map from dividing by zero.
    const double scale = radius / std::max(std::min(map.x, map.y) / 2, 1);
    // A track that stays on one spot has no extent: the finest scale shows it.
    update_scale_bar(std::clamp(scale, finest_scale, coarsest_scale));
}

DateTime FormView::local_time_of(const DateTime& utc) const
{
    return zone_.local_time(utc);
}

// --- Colours and map ----------------------------------------------------------------------

void FormView::load_level_colours()
{
    speed_picture_ = get_picture(u"Speed", vestro::Picture());
    height_picture_ = get_picture(u"Height", vestro::Picture());
    const vestro::Color none{0, 0, 0, 0};
    const vestro::Color level0 = ctrl_track_.get_color(u"Level0", none);
    const vestro::Color level1 = ctrl_track_.get_color(u"Level1", none);
    const vestro::Color level2 = ctrl_track_.get_color(u"Level2", none);
    std::vector<vestro::Color>& colours = ctrl_track_.colours;
    // The table ends with 201 colours: entry 0 is Color0, entries 1 to 100 run from Level0 toward
    // Level1, and entries 101 to 200 run from Level1 toward Level2; colour_segments maps a level
    // onto entries 1 to 200.
    colours.clear();
    colours.push_back(ctrl_track_.get_color(u"Color0", none));
    for (int g = 0; g < 100; ++g)
        colours.push_back(mix(level0, level1, g));
    for (int g = 0; g < 100; ++g)
        colours.push_back(mix(level1, level2, g));
    // The legend is given the map's own vector by pointer, so a reload that refills it also
    // reaches the legend.
    ctrl_levels_.set_colours(&colours);
}

void FormView::update_scale_bar(double metres_per_pixel)
{
    // The requested scale is kept apart from the one scale_bar_length derives for the bar's width;
    // zoom_by and reload start again from the requested value.
    requested_scale_ = metres_per_pixel;
    const UnitSystem units = document().unit_system;
    double length = 0.0;
    transformation_.set_scale(
        scale_bar_length(metres_per_pixel, frm_scale_.size().x, length, units));
    frm_scale_.set_text(format_length(length, true, true, units, translator()));
}

void FormView::update_screen_track()
{
    if (!track_)
        return;
    // The read-out points at a screen spot that the new drawing may move, so it is hidden first.
    show_tooltip(false, 0.0, 0.0);
    Stopwatch stopwatch;
    gps::Track& track = track_->track;
    const vestro::Size map = ctrl_track_.size();
    // Metres covered by half the larger map side at the current scale; for example, 10 metres per
    // pixel on a 240×320 map gives 1600.
    const double radius = scale() * (std::max(map.x, map.y) / 2);
    gps::Point centre;
    centre.longitude = transformation_.centre_longitude();
    centre.latitude = transformation_.centre_latitude();

    // The screen points are rebuilt each time; the processor fills them from the points the track
    // renders within the viewport and render_quota.
    ctrl_track_.points.clear();
    LineProcessor processor(ctrl_track_.points, transformation_);
    track.render(gps::Track::Viewport(centre, radius, scale()), render_quota, &processor);
    os::log_lap(u"FormView::update_screen_track1 ", stopwatch);
    add_single_points(processor);
    // colour_segments' single walk and set_mark_pictures' search by index both run over the sorted
    // list, so sorting has to come before them.
    std::sort(ctrl_track_.points.begin(), ctrl_track_.points.end(), screen_point_less);
    os::log_lap(u"FormView::update_screen_track2 ", stopwatch);
    colour_segments();
    os::log_lap(u"FormView::update_screen_track3 ", stopwatch);
    if (document().view_icons)
        set_mark_pictures();
    cut_line_breaks(track_->line_breaks(), ctrl_track_.points);
    os::log_lap(u"FormView::update_screen_track4 ", stopwatch);
    ctrl_track_.refresh();
    // Before the statistics are computed totals_ holds nothing, so the legend's range is left
    // alone.
    if (computed_)
        show_level_range();
    os::log_lap(u"FormView::update_screen_track5 ", stopwatch);
}

// The marks' points, the selection's start and the pointer are drawn even where the chosen
// points pass them by.
void FormView::add_single_points(LineProcessor& processor)
{
    const gps::Track* track = &track_->track;
    picture_points_.clear();
    // Only the last mark that was actually placed is compared with, so a whole run of close marks
    // hands its pictures to the first mark of the run.
    std::optional<MapSpot> last;
    for (const Mark& mark : track_->marks)
        picture_points_.push_back(add_mark_point(processor, mark, last));
    if (selection_start_ >= 0)
        processor.add_track_point(mark_start_point(selection_start_), track, true, PointStyle{});
    if (pointer_point_ >= 0)
        processor.add_track_point(pointer_point_, track, true, pointer_style());
}

// Adds the mark's point unless the map holds it, and gives the point index that shows its
// picture. A point within half a pixel of the mark point before it would add nothing that
// shows, and a month's track holds tens of thousands of marks, most of them that close wherever
// the map shows them together: such a mark's picture goes to the point before. A mark without
// a point shows its picture at the first point after it.
std::int32_t FormView::add_mark_point(LineProcessor& processor, const Mark& mark,
                                      std::optional<MapSpot>& last)
{
    const gps::Point* point = mark_point(mark.index);
    double x = 0.0;
    double y = 0.0;
    // A mark whose point is unknown or off the map keeps its own index; set_mark_pictures then
    // finds the first screen point at or after it.
    if (!point || !transformation_.to_screen(point->longitude, point->latitude, x, y))
        return mark.index;
    // For example, a last placed mark at (100.2, 50.0) and this one at (100.6, 50.3) differ by
    // less than half a pixel both ways, so the picture goes to the earlier mark's point.
    if (last && std::fabs(x - last->x) < 0.5 && std::fabs(y - last->y) < 0.5)
        return last->index;
    // The processor may already hold this index from rendering; it is added only when missing.
    if (!processor.has_point(mark.index))
        processor.add_point(mark.index, *point, true, PointStyle{});
    last = MapSpot{x, y, mark.index};
    return mark.index;
}

// The point at a mark's index, or none when the track does not hold it (yet).
const gps::Point* FormView::mark_point(std::int32_t index)
{
    // mark_points_ caches each point that was found; a failed lookup is not stored, so a later
    // call can find a point the track has gained since.
    const auto known = mark_points_.find(index);
    if (known != mark_points_.end())
        return &known->second;
    gps::Point point;
    if (index < 0 || !track_->track.get_point(index, point))
        return nullptr;
    return &mark_points_.emplace(index, point).first->second;
}

// One walk over the sorted points, segment by segment: a joined point at or beyond the next
// mark opens the next segment. What the user chose is drawn over the rest, where a later run
// crosses the same ground: the stretch being selected while a selection is open, else the
// counted segments.
void FormView::colour_segments()
{
    const MarkList& marks = track_->marks;
    ScreenPointList& points = ctrl_track_.points;
    const std::int32_t count = track_->point_count();
    // With the 201-entry table this is 199, so levels map onto entries 1 to 200.
    const double top = static_cast<double>(ctrl_track_.colours.size()) - 2.0;
    // The selected stretch runs from the selection's starting point to the pointer, in either
    // order; for example, a start at point 300 with the pointer at 120 gives 120 to 299.
    const std::int32_t selected = selection_start_ >= 0 ? mark_start_point(selection_start_) : 0;
    const std::int32_t low = std::min(selected, pointer_point_);
    const std::int32_t high = std::max(selected, pointer_point_);
    std::size_t at = 0;
    for (std::size_t j = 0; j < marks.size(); ++j) {
        // at carries on from where the previous mark stopped. Points before the first mark fall to
        // mark 0, and the last mark takes all that are left; with no marks, no point is styled.
        for (; at < points.size(); ++at) {
            ScreenPoint& point = points[at];
            // Only a joined point inside the track can open the next segment; any other point
            // stays with the current mark.
            if (point.index < count && point.joined && j + 1 < marks.size() &&
                point.index >= marks[j + 1].index)
                break;
            if (marks[j].checked) {
                const auto known = mark_points_.find(point.index);
                // Before the computation every checked point gets level 0; afterwards a cached
                // mark point is used when there is one, else the track is read by index.
                const double level = !computed_                    ? 0.0
                                     : known != mark_points_.end() ? level_of(known->second)
                                                                   : level_of_point(point.index);
                // Rounded onto entries 1 to 200; for example, level 0.5 gives 1 + (99.5 + 0.5) =
                // 101, which is Level1 itself.
                point.style.colour = 1 + static_cast<std::int32_t>(top * level + 0.5);
            }
            if (selection_start_ >= 0) {
                // While a selection is open, points outside the stretch are drawn translucent and
                // those inside are drawn thin and on top.
                if (point.index < low || point.index >= high)
                    point.style.translucent = true;
                else
                    point.style.width = 1;
                point.style.on_top = point.style.width == 1;
            } else {
                // With no selection open, the points of checked segments are drawn over the
                // others.
                point.style.on_top = marks[j].checked;
            }
        }
    }
}

void FormView::set_mark_pictures()
{
    ScreenPointList& points = ctrl_track_.points;
    const MarkList& marks = track_->marks;
    // The search needs the points sorted by index. A picture index missing from the list goes to
    // the next higher index that is present, and a picture past the last point is dropped.
    for (std::size_t i = 0; i < marks.size() && i < picture_points_.size(); ++i) {
        const auto at = std::lower_bound(
            points.begin(), points.end(), picture_points_[i],
            [](const ScreenPoint& point, std::int32_t index) { return point.index < index; });
        if (at != points.end())
            at->style.mark = marks[i].kind;
    }
}

void FormView::show_level_range()
{
    const Document& doc = document();
    const UnitSystem units = doc.unit_system;
    const fundo::Translator translate = translator();
    // Mode 0 shows the speed range; any other mode shows the height range.
    if (view_mode_ == 0) {
        pic_mode_.set_picture(speed_picture_);
        frm_units_.set_text(speed_unit_key(units, translate));
        frm_min_level_.set_text(format_speed(totals_.min_speed, false, units, translate));
        frm_max_level_.set_text(format_speed(totals_.max_speed, false, units, translate));
    } else {
        pic_mode_.set_picture(height_picture_);
        frm_units_.set_text(altitude_unit_key(units, translate));
        // A track without heights has no range of them.
        const bool heights = totals_.altitude_points > 0;
        frm_min_level_.set_text(
            heights ? format_length(totals_.min_altitude, false, false, units, translate) : u"");
        frm_max_level_.set_text(
            heights ? format_length(totals_.max_altitude, false, false, units, translate) : u"");
    }
}

double FormView::level_of_point(std::int32_t index) const
{
    const gps::Track& track = track_->track;
    const std::int32_t mode = view_mode_;
    // A mode other than 0 or 1 gives level 0 for every point.
    return level_in_range(mode == 0   ? track.get_speed(index)
                          : mode == 1 ? track.get_altitude(index)
                                      : 0.0);
}

double FormView::level_of(const gps::Point& point) const
{
    const std::int32_t mode = view_mode_;
    return level_in_range(mode == 0 ? point.speed : mode == 1 ? point.altitude : 0.0);
}

// Where a speed (speed mode) or an altitude (height mode) lies in the totals' range.
double FormView::level_in_range(double value) const
{
    double level = 0.0;
    const std::int32_t mode = view_mode_;
    // The divisor is at least 1, so a range narrower than one unit is not blown up; for example,
    // speeds 10 to 30 put 25 at 15 / 20 = 0.75, while a range of 12 to 12 puts 12.5 at 0.5.
    if (mode == 0)
        level = (value - totals_.min_speed) / std::max(1.0, totals_.max_speed - totals_.min_speed);
    else if (mode == 1)
        level = (value - totals_.min_altitude) /
                std::max(1.0, totals_.max_altitude - totals_.min_altitude);
    // Values outside the totals' range clamp to the ends, 0 and 1.
    return std::clamp(level, 0.0, 1.0);
}

// --- Points list ---------------------------------------------------------------------------

std::size_t FormView::mark_count() const
{
    return track_ ? track_->marks.size() : 0;
}

std::u16string FormView::point_time_text(std::int32_t index) const
{
    const gps::Track& track = track_->track;
    // An index past the end shows the last point's time.
    const std::int32_t last = track.get_count(0) - 1;
    return format_clock(local_time_of(track.point_at(std::min(index, last)).time), true);
}

void FormView::fill_points_list()
{
    panel_points_.items.clear();
    if (track_) {
        const fundo::Translator translate = translator();
        for (const Mark& mark : track_->marks)
            panel_points_.items.push_back(mark_display_name(mark, translate) + u" " +
                                          point_time_text(mark.index));
        // The list has one item per mark plus this end item, and mark_start_point maps that last
        // item to the track's last point.
        panel_points_.items.push_back(translate(u"Track_end") + u" " +
                                      point_time_text(track_->point_count() - 1));
    }
    // This runs even when the list has just been emptied.
    panel_points_.update_selection();
}

std::int32_t FormView::mark_start_point(std::int32_t item) const
{
    if (!track_ || item < 0)
        return -1;
    // For example, with 3 marks, items 0 to 2 give their marks' points and item 3 or above gives
    // point_count − 1; no track or a negative item gives −1.
    if (static_cast<std::size_t>(item) < track_->marks.size())
        return track_->marks[static_cast<std::size_t>(item)].index;
    return track_->point_count() - 1;
}

std::int32_t FormView::default_points_item() const
{
    if (!track_)
        return 0;
    const gps::Track& track = track_->track;
    gps::Point centre;
    centre.longitude = transformation_.centre_longitude();
    centre.latitude = transformation_.centre_latitude();
    const vestro::Size map = ctrl_track_.size();
    // The same radius as update_screen_track, in metres, around the map's centre.
    const double radius = std::max(map.x, map.y) * scale() / 2.0;
    const std::int32_t items = static_cast<std::int32_t>(track_->marks.size()) + 1;
    std::int32_t nearest = 0;
    double nearest_distance = 0.0;
    bool any_outside = false;
    // The loop covers the end item as well as the marks.
    for (std::int32_t item = 0; item < items; ++item) {
        const double d = gps::distance(track.point_at(mark_start_point(item)), centre, false);
        if (item == 0 || d < nearest_distance) {
            nearest = item;
            nearest_distance = d;
        }
        any_outside = any_outside || d > radius;
    }
    // When any item's start lies outside the view, the item nearest the centre is taken; when all
    // of them are in view, the first checked mark is taken, else item 0.
    if (any_outside)
        return nearest;
    const MarkList& marks = track_->marks;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i].checked)
            return static_cast<std::int32_t>(i);
    return 0;
}

void FormView::show_points_panel(bool on)
{
    // The panel's rectangle depends on the list's visibility, so visibility is set before placing.
    panel_points_.set_visible(on);
    place_track_panel();
    if (!on) {
        // The pointer and the selection are chosen from the list, so hiding the list drops them.
        pointer_point_ = -1;
        selection_start_ = -1;
    }
}

// The map keeps the rectangle its skin designed, and with it the form's needed size: a map
// designed at the small size would make the form grow by the difference at its next placing,
// pushing the zoom buttons, the scale bar and the points list under the menu bar.
void FormView::place_track_panel()
{
    const vestro::ControlFrame& place =
        panel_points_.is_visible() ? panel_track_small_ : panel_track_big_;
    panel_track_.set_rect(place.position(), place.size());
}

void FormView::set_rect(vestro::Point position, vestro::Size size)
{
    // The base places the skin's frames first, so the track panel takes their rectangles as they
    // now stand.
    vestro::Form::set_rect(position, size);
    place_track_panel();
}

void FormView::set_view_point(std::int32_t mode, std::int32_t point)
{
    // A negative mode keeps the current colouring; the mode set here is not saved to the document.
    if (mode >= 0)
        view_mode_ = mode;
    if (track_) {
        // A point past the end is clamped to the last one. A negative or unreadable point leaves
        // the centre and the pointer unchanged, but the map is still redrawn.
        point = std::min(point, track_->point_count() - 1);
        double longitude = 0.0;
        double latitude = 0.0;
        if (point >= 0 && track_->track.get_lat_lon(point, longitude, latitude)) {
            transformation_.set_centre(longitude, latitude);
            pointer_point_ = point;
        }
    }
    update_screen_track();
}

// --- Read-out -------------------------------------------------------------------------------

void FormView::show_tooltip(bool show, double x, double y)
{
    // Hiding does nothing while the tooltip is already hidden.
    if (!show) {
        if (frm_tooltip_.is_visible()) {
            frm_tooltip_.set_visible(false);
            frm_pointer_.set_visible(false);
        }
        return;
    }
    const vestro::Size tip = frm_tooltip_.measure_text();
    frm_tooltip_.set_design_rect(
        tooltip_place(vestro::Point{static_cast<int>(x + 0.5), static_cast<int>(y + 0.5)}, tip),
        tip);
    const vestro::Size pointer = frm_pointer_.design_size();
    // The pointer frame is centred on the spot, rounded to a pixel; for example, x 100.4 with a
    // pointer 9 wide gives 100.4 − 4.5 + 0.5 = 96.4, that is 96.
    frm_pointer_.set_design_rect(vestro::Point{static_cast<int>(x - pointer.x / 2.0 + 0.5),
                                               static_cast<int>(y - pointer.y / 2.0 + 0.5)},
                                 pointer);
    frm_tooltip_.set_visible(true);
    frm_pointer_.set_visible(true);
}

// Right of the point and below it where that fits the form, else on its left, else above it,
// and off the zoom buttons, which stay to be tapped; where nothing is off them, the first place
// that fits.
vestro::Point FormView::tooltip_place(vestro::Point point, vestro::Size tip) const
{
    const vestro::Size form = get_size();
    // Two rectangles overlap when each one's start lies before the other's end on both axes; a
    // hidden or empty control never overlaps.
    const auto overlaps = [&](vestro::Point at, const vestro::Control& control) {
        const vestro::Point p = control.position();
        const vestro::Size s = control.size();
        return control.is_visible() && s.x > 0 && s.y > 0 && at.x < p.x + s.x &&
               p.x < at.x + tip.x && at.y < p.y + s.y && p.y < at.y + tip.y;
    };
    std::optional<vestro::Point> fitting;
    // Tries right-below, left-below, right-above and left-above in that order. A right place that
    // passes the form's right edge and a below place that passes its bottom are skipped, while
    // left and above places are kept even when they leave the form.
    for (const bool above : {false, true})
        for (const bool left : {false, true}) {
            const vestro::Point at{left ? point.x - tip.x : point.x,
                                   above ? point.y - tip.y : point.y};
            // For example, a tip 80×40 at (200, 150) on a 240×320 form: right-below ends at 280,
            // which is past 240, so left-below at (120, 150) is taken unless it covers a zoom
            // button.
            if (at.x + tip.x > form.x && !left)
                continue;
            if (at.y + tip.y > form.y && !above)
                continue;
            // The first place that passes the edge checks is remembered for when every place
            // covers a zoom button.
            if (!fitting)
                fitting = at;
            if (!overlaps(at, btn_zoom_out_) && !overlaps(at, btn_zoom_in_))
                return at;
        }
    return fitting.value_or(vestro::Point{point.x - tip.x, point.y - tip.y});
}

void FormView::on_pen_down(vestro::Point point)
{
    show_tooltip(false, 0.0, 0.0);
}

void FormView::on_track_click(vestro::Point point)
{
    if (!track_ || ctrl_track_.points.empty())
        return;
    const vestro::Point map_at = ctrl_track_.position();
    const vestro::Size map = ctrl_track_.size();
    const double centre_x = map_at.x + map.x * 0.5;
    const double centre_y = map_at.y + map.y * 0.5;
    // Screen points are kept relative to the map's centre with y growing upward, so the tap is
    // turned into the same frame.
    const double dx = point.x - centre_x;
    const double dy = centre_y - point.y;
    const ScreenPoint* nearest = nullptr;
    long long nearest_distance = 0;
    for (const ScreenPoint& p : ctrl_track_.points) {
        // Points outside the map rectangle cannot be tapped.
        if (std::fabs(p.x) > map.x / 2 || std::fabs(p.y) > map.y / 2)
            continue;
        const long long ex = static_cast<long long>(p.x - dx);
        const long long ey = static_cast<long long>(p.y - dy);
        const long long d = ex * ex + ey * ey;
        if (!nearest || d < nearest_distance) {
            nearest = &p;
            nearest_distance = d;
        }
    }
    // A tap counts only within a fifth of the map's diagonal of its nearest point; for example,
    // 240×320 gives (57600 + 102400) / 25 = 6400, a distance of 80 pixels.
    const long long limit =
        (static_cast<long long>(map.x) * map.x + static_cast<long long>(map.y) * map.y) / 25;
    if (!nearest || nearest_distance > limit)
        return;
    // The read-out uses the full point from the track, not the screen point.
    const gps::Point fix = track_->track.point_at(nearest->index);
    const DateTime time = local_time_of(fix.time);
    const UnitSystem units = document().unit_system;
    const fundo::Translator translate = translator();
    // A missing speed or height leaves its label with an empty value.
    std::u16string text =
        translate(u"Speed") + u": " +
        (fix.has_speed() ? format_speed(fix.speed, true, units, translate) : std::u16string());
    text += u"\n" + translate(u"Height") + u": ";
    if (fix.has_altitude())
        text += format_length(fix.altitude, false, true, units, translate);
    text += u"\n" + translate(u"Satellites") + u": ";
    fundo::append_int(text, fix.satellites);
    text += u"\n" + translate(u"Time") + u": " + format_clock(time, true);
    frm_tooltip_.set_text(text);
    // Turns the point back into form coordinates, with screen y growing downward again.
    show_tooltip(true, nearest->x + centre_x, centre_y - nearest->y);
}

void FormView::on_track_drag(vestro::Point& offset)
{
    double longitude = 0.0;
    double latitude = 0.0;
    // The new centre lies opposite the drag on x and along it on y, which matches to_geo's upward
    // y as used by the arrow keys, so the map follows the pen. When to_geo fails, the map is
    // redrawn at the same centre.
    if (transformation_.to_geo(-offset.x, offset.y, longitude, latitude))
        transformation_.set_centre(longitude, latitude);
    update_screen_track();
}

// --- Navigation ------------------------------------------------------------------------------

void FormView::zoom_by(double factor)
{
    const double s = scale();
    // A factor above 1 zooms out. The test is on the current scale, so one step may pass a limit,
    // after which further steps that way are refused.
    const bool allowed = factor > 1.0 ? s < coarsest_scale : s > finest_scale;
    if (!allowed)
        return;
    // Zooming starts from the requested scale, not the derived one.
    update_scale_bar(requested_scale_ * factor);
    update_screen_track();
}

void FormView::pan_by(int dx, int dy)
{
    double longitude = 0.0;
    double latitude = 0.0;
    // dx and dy are screen pixels from the centre, with y growing upward; a failed conversion
    // keeps the centre.
    if (transformation_.to_geo(dx, dy, longitude, latitude))
        transformation_.set_centre(longitude, latitude);
    update_screen_track();
}

bool FormView::on_key_down(vestro::KeyCode key)
{
    // Enter is taken before the base class sees it: it opens the statistics while a selection is
    // open after the computation, and otherwise toggles the points list.
    if (key == vestro::KeyCode::enter) {
        on_menu_item_click_broadcast(computed_ && selection_start_ >= 0 ? u"Statistics"
                                                                        : u"Points");
        return true;
    }
    if (vestro::Form::on_key_down(key))
        return true;
    if (!track_)
        return false;
    // Each arrow key pans by a quarter of the map; for example, on a 240-pixel-wide map, left
    // moves the centre 60 pixels west.
    const vestro::Size map = ctrl_track_.size();
    switch (key) {
    case vestro::KeyCode::left:
        pan_by(-(map.x / 4), 0);
        return true;
    case vestro::KeyCode::right:
        pan_by(map.x / 4, 0);
        return true;
    case vestro::KeyCode::up:
        pan_by(0, map.y / 4);
        return true;
    case vestro::KeyCode::down:
        pan_by(0, -(map.y / 4));
        return true;
    default:
        break;
    }
    return press_zoom_key(key, true, btn_zoom_out_, btn_zoom_in_);
}

bool FormView::on_key_up(vestro::KeyCode key)
{
    if (vestro::Form::on_key_up(key))
        return true;
    // Zoom keys are handled only when there is a track.
    return track_ && press_zoom_key(key, false, btn_zoom_out_, btn_zoom_in_);
}

void FormView::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (&sender == &btn_zoom_in_) {
        // Halving the metres per pixel zooms in; doubling them zooms out.
        zoom_by(0.5);
    } else if (&sender == &btn_zoom_out_) {
        zoom_by(2.0);
    } else if (sender.id() == u"btnMode") {
        // The mode button alternates between speed (0) and height (1).
        choose_view_mode((view_mode_ + 1) % 2);
    }
}

// The view's own choice of a colouring is the one the next view opens with; a statistics row's is
// not (see set_view_point).
void FormView::choose_view_mode(std::int32_t mode)
{
    view_mode_ = mode;
    Document& doc = document();
    doc.view_mode = mode;
    // Saving the setting makes the next view open with this colouring.
    doc.save_settings();
    update_screen_track();
}

void FormView::on_change_broadcast(vestro::Control& sender)
{
    // Picking a list item centres the map on that item's start point and puts the pointer there.
    if (&sender == &panel_points_)
        set_view_point(view_mode_, mark_start_point(panel_points_.get_selected()));
}

// A new skin may give the scale bar another width, and a new language other item names.
void FormView::reload()
{
    vestro::Form::reload();
    // Colours first, then the scale bar derived again from the requested scale for the new bar
    // width, then the item names, then a redraw that uses them all.
    load_level_colours();
    update_scale_bar(requested_scale_);
    fill_points_list();
    update_screen_track();
}

// --- Menu --------------------------------------------------------------------------------------

vestro::MenuItem FormView::menu_item(const std::u16string& id) const
{
    // The id doubles as the skin's translation key.
    return vestro::MenuItem(id, properties().translate(id));
}

std::size_t FormView::checked_count(std::size_t first, std::size_t end) const
{
    const MarkList& marks = track_->marks;
    // Counts checked marks in [first, end), with end clamped to the mark list.
    end = std::min(end, marks.size());
    std::size_t checked = 0;
    for (std::size_t i = first; i < end; ++i)
        checked += marks[i].checked ? 1 : 0;
    return checked;
}

vestro::MenuItem FormView::selection_menu() const
{
    vestro::MenuItem selection = menu_item(u"Selection");
    const std::size_t n = mark_count();
    // k is the selected item, 0 when nothing is selected; it can equal n when the end item is
    // selected, leaving nothing after it.
    const std::size_t k = static_cast<std::size_t>(std::max(panel_points_.get_selected(), 0));
    const auto add = [&](const char16_t* id, bool when) {
        if (when)
            selection.sub_items.add(menu_item(id));
    };
    if (selection_start_ < 0) {
        // i counts checked marks before k and j counts those from k on; for example, n 4, k 2 and
        // checks 1,0,1,1 give i 1 and j 2, which offers Select_before, Deselect_before,
        // Deselect_after and Select_all, but not Select_after.
        const std::size_t i = checked_count(0, k);
        const std::size_t j = checked_count(k, n);
        add(u"Start_selection", true);
        add(u"Select_before", i < k);
        add(u"Deselect_before", i > 0);
        add(u"Select_after", k < n && j < n - k);
        add(u"Deselect_after", j > 0);
        add(u"Select_all", i + j < n);
    } else {
        // With a selection open, the commands act on the marks from the lower of the start item
        // and k up to, but not including, the higher one.
        const std::size_t s = static_cast<std::size_t>(selection_start_);
        const std::size_t lo = std::min(k, s);
        const std::size_t hi = std::max(k, s);
        const std::size_t l = checked_count(lo, hi);
        // Keep is offered only for a non-empty range, Add only while some mark in it is unchecked,
        // and Remove only while some mark is checked.
        add(u"Keep_selection", lo != hi);
        add(u"Add_selection", l < hi - lo);
        add(u"Remove_selection", l > 0);
        add(u"Cancel_selection", true);
    }
    return selection;
}

void FormView::before_menu_popup_broadcast(vestro::MenuItem& item)
{
    os::log() << u"FormView::before_menu_popup_broadcast\n";
    if (item.id != u"Menu" || !track_)
        return;
    const Document& doc = document();
    // Statistics appears only after the computation.
    if (computed_) {
        vestro::MenuItem statistics = menu_item(u"Statistics");
        statistics.separator_after = true;
        item.sub_items.add(std::move(statistics));
    }
    vestro::MenuItem points = menu_item(u"Points");
    points.checked = panel_points_.is_visible();
    item.sub_items.add(std::move(points));
    vestro::MenuItem icons = menu_item(u"Show_icons");
    icons.checked = doc.view_icons;
    item.sub_items.add(std::move(icons));
    // The full selection menu needs the list; without it, only Select_all is offered, and only
    // while some mark is unchecked.
    if (panel_points_.is_visible())
        item.sub_items.add(selection_menu());
    else if (checked_count(0, mark_count()) < mark_count())
        item.sub_items.add(menu_item(u"Select_all"));
    // Points and Show_icons are always added above, so the list is never empty here.
    item.sub_items[item.sub_items.count() - 1].separator_after = true;
    vestro::MenuItem speed = menu_item(u"Speed");
    speed.checked = view_mode_ == 0;
    item.sub_items.add(std::move(speed));
    vestro::MenuItem height = menu_item(u"Height");
    height.checked = view_mode_ == 1;
    height.separator_after = true;
    item.sub_items.add(std::move(height));
}

void FormView::set_checked(std::size_t first, std::size_t end, bool checked)
{
    MarkList& marks = track_->marks;
    end = std::min(end, marks.size());
    for (std::size_t i = first; i < end; ++i)
        marks[i].checked = checked;
}

// The commands that change checked flags; false for any other id, and for one that did
// nothing.
bool FormView::run_selection_command(const std::u16string& id)
{
    // s is clamped to 0 only to keep the sizes unsigned; the ranged commands are refused below
    // when no selection is open.
    const std::size_t n = mark_count();
    const std::size_t k = static_cast<std::size_t>(std::max(panel_points_.get_selected(), 0));
    const std::size_t s = static_cast<std::size_t>(std::max(selection_start_, 0));
    const std::size_t lo = std::min(k, s);
    const std::size_t hi = std::max(k, s);
    const bool ranged =
        id == u"Keep_selection" || id == u"Add_selection" || id == u"Remove_selection";
    if (!track_ || (ranged && selection_start_ < 0))
        return false;
    if (id == u"Select_before" || id == u"Deselect_before")
        set_checked(0, k, id == u"Select_before");
    else if (id == u"Select_after" || id == u"Deselect_after")
        set_checked(k, n, id == u"Select_after");
    else if (id == u"Select_all")
        set_checked(0, n, true);
    else if (id == u"Keep_selection") {
        set_checked(0, n, false);
        set_checked(lo, hi, true);
    } else if (id == u"Add_selection")
        set_checked(lo, hi, true);
    else if (id == u"Remove_selection")
        set_checked(lo, hi, false);
    else
        return false;
    // Any change of checks closes the selection and totals the checked segments again.
    selection_start_ = -1;
    total_statistics();
    return true;
}

void FormView::on_menu_item_click_broadcast(const std::u16string& id)
{
    Document& doc = document();
    if (id == u"Close") {
        // Marks the work as cancelled so that a computation still running stops at its next point.
        cancelled_ = true;
        close();
    } else if (id == u"Statistics") {
        show_statistics();
    } else if (id == u"Points") {
        show_points();
    } else if (id == u"Start_selection") {
        // Opens a selection at the selected item, or at −1 when nothing is selected, which leaves
        // none open.
        selection_start_ = panel_points_.get_selected();
        update_screen_track();
    } else if (id == u"Cancel_selection") {
        selection_start_ = -1;
        update_screen_track();
    } else if (id == u"Speed" || id == u"Height") {
        choose_view_mode(id == u"Speed" ? 0 : 1);
    } else if (id == u"Show_icons") {
        doc.view_icons = !doc.view_icons;
        doc.save_settings();
        update_screen_track();
    } else if (run_selection_command(id)) {
        update_screen_track();
    }
}

void FormView::show_points()
{
    // A second Points toggles the list off and redraws without the pointer and the selection.
    if (panel_points_.is_visible()) {
        show_points_panel(false);
        update_screen_track();
        return;
    }
    show_points_panel(true);
    fill_points_list();
    panel_points_.set_selected(default_points_item());
    panel_points_.update_selection();
    set_view_point(view_mode_, mark_start_point(panel_points_.get_selected()));
}

// --- Statistics --------------------------------------------------------------------------------

bool FormView::can_close()
{
    // Any close of the form stops a computation at its next point.
    cancelled_ = true;
    return true;
}

bool FormView::start_computation()
{
    // When cancelled during the computation, the form is deactivated and the modal loop never
    // runs.
    if (!compute_with_progress()) {
        set_active(false);
        return false;
    }
    do_modal();
    return true;
}

// Other forms stay disabled meanwhile, as the modal loop keeps them, and this form's menu is
// there for "Close".
bool FormView::compute_with_progress()
{
    // The guard re-enables the other forms when it goes out of scope.
    const vestro::OtherFormsDisabled others(*this);
    set_active(true);
    if (menu_main())
        impl().menu_manager().update(*this);
    // The computation dispatches messages at every point, so this timer refreshes the percentage
    // every progress_seconds while it runs.
    progress_timer_ = start_timer(progress_seconds);
    compute_statistics();
    // The progress read-out is hidden once the computation ends, whether it finished or was
    // cancelled.
    stop_timer(progress_timer_);
    frm_progress_.set_visible(false);
    pb_status_.set_visible(false);
    return !cancelled_;
}

void FormView::on_timer(std::uint32_t timer_id)
{
    // Timer id 0 never matches, so no update happens once the progress timer is stopped.
    if (timer_id == progress_timer_ && progress_timer_ != 0) {
        frm_progress_.set_text(format_number(progress_ * 100.0, true) + u"%");
        pb_status_.set_progress(progress_);
    }
    vestro::Form::on_timer(timer_id);
}

std::vector<bool> FormView::checked_snapshot() const
{
    std::vector<bool> bits;
    for (const Mark& mark : track_->marks)
        bits.push_back(mark.checked);
    return bits;
}

void FormView::compute_statistics()
{
    if (!track_)
        return;
    const std::size_t n = track_->marks.size();
    segments_.resize(n);
    // The checks may change during the computation, through menu commands dispatched with the
    // messages; the snapshot fixes which segments form the first pass.
    const std::vector<bool> snapshot = checked_snapshot();
    std::int32_t counter = 0;
    // One reader serves every segment, reading reader_block_points points at a time.
    gps::TrackReader reader(track_->track, reader_block_points);
    const TrackSteps steps(track_->marks);
    // Checked segments come first, so the totals and the coloured map can be shown before the rest
    // is done.
    for (std::size_t i = 0; i < n && !cancelled_; ++i)
        if (snapshot[i])
            compute_segment(segments_[i], i, steps, reader, counter);
    computed_ = true;
    ctrl_levels_.set_visible(true);
    total_statistics();
    update_screen_track();
    // The unchecked segments follow, so later changes of checks need no new computation.
    for (std::size_t i = 0; i < n && !cancelled_; ++i)
        if (!snapshot[i])
            compute_segment(segments_[i], i, steps, reader, counter);
    // When the checks changed meanwhile, the totals and the map are brought up to date.
    if (checked_snapshot() != snapshot) {
        total_statistics();
        update_screen_track();
    }
}

void FormView::compute_segment(TrackFigures& result, std::size_t segment, const TrackSteps& steps,
                               gps::TrackReader& reader, std::int32_t& counter)
{
    // Gathers the points into TrackStatistics, then assigns the result to the segment's
    // TrackFigures.
    TrackStatistics statistics;
    add_segment_points(statistics, segment, steps, reader, counter);
    result = statistics;
}

void FormView::add_segment_points(TrackStatistics& result, std::size_t segment,
                                  const TrackSteps& steps, gps::TrackReader& reader,
                                  std::int32_t& counter)
{
    const std::int32_t count = track_->point_count();
    if (count <= 0 || cancelled_)
        return;
    const MarkList& marks = track_->marks;
    // A segment runs from its mark's point to the next mark's point inclusive, or to the track's
    // last point; for example, marks at 0, 500 and 900 in 1200 points give 0 to 500, 500 to 900
    // and 900 to 1199.
    const std::int32_t first = marks[segment].index;
    std::int32_t last = count - 1;
    if (segment + 1 < marks.size())
        last = std::min(marks[segment + 1].index, count - 1);
    // A mark at or beyond the track's end gives an empty segment.
    if (first > last)
        return;
    lead_in_segment(result, first, steps, reader);
    gps::Point before;
    const bool has_before = first > 0 && reader.read_point(first - 1, before);
    steps.walk(reader, first, last + 1,
               [&](std::int32_t index, const gps::Point& point, bool joined, double) {
                   // The walk starts at first and has no point before it, so the join of the first
                   // point is judged here against the point read before it.
                   if (index == first)
                       joined = has_before && steps.joins(index, before, point);
                   result.add_point(point, index, joined);
                   // counter runs over both passes, so the bar advances by point across the whole
                   // computation.
                   progress_ = (counter + 1.0) / count;
                   // Dispatching at each point lets the timer, Close and menu commands through
                   // while the computation runs.
                   vestro::FormImpl::pump_messages();
                   ++counter;
                   // Returning false ends the walk once cancelled.
                   return !cancelled_;
               });
}

// A mark does not start the track again: the segment's first steps are judged with the points
// before it, as over the whole track, or a climb cut by a mark would count as two; and they
// are measured from where a rest across the mark began, or a slow climb was last counted.
void FormView::lead_in_segment(TrackStatistics& result, std::int32_t first, const TrackSteps& steps,
                               gps::TrackReader& reader)
{
    if (first <= 0)
        return;
    const std::int32_t window = static_cast<std::int32_t>(TrackStatistics::window_length);
    // The lead-in starts at the earlier of window points back and where steps.settled_from says;
    // for example, first 500 with a window of 20 gives 480, unless settled_from says 450, which
    // wins.
    const std::int32_t from =
        std::min(std::max(first - window, 0), steps.settled_from(reader, first - 1));
    steps.walk(reader, from, first,
               [&](std::int32_t, const gps::Point& point, bool joined, double) {
                   result.lead_in(point, joined);
                   return true;
               });
}

void FormView::total_statistics()
{
    if (!track_)
        return;
    totals_ = TrackFigures();
    const MarkList& marks = track_->marks;
    // Segments not yet computed count as missing, so totals_ stays empty before the computation.
    for (std::size_t i = 0; i < marks.size() && i < segments_.size(); ++i) {
        if (!marks[i].checked)
            continue;
        // A run does not go on across a segment left out.
        if (i > 0 && !marks[i - 1].checked)
            totals_.end_runs();
        // A checked segment that follows an unchecked one first ends the runs, so nothing carries
        // across the gap.
        totals_.merge(segments_[i]);
    }
}

void FormView::show_statistics()
{
    const std::int32_t k = panel_points_.get_selected();
    TrackFigures range;
    const TrackFigures* shown = &totals_;
    // With no selection, or a selection with no width, the totals of all checked segments are
    // shown.
    if (selection_start_ < 0 || k == selection_start_) {
        total_statistics();
    } else {
        const std::size_t lo = static_cast<std::size_t>(std::min(k, selection_start_));
        const std::size_t hi = static_cast<std::size_t>(std::max(k, selection_start_));
        // Segments from the lower item up to, but not including, the higher one are merged whether
        // checked or not, without ending runs between them.
        for (std::size_t i = lo; i < hi && i < segments_.size(); ++i)
            range.merge(segments_[i]);
        shown = &range;
    }
    FormStatistics form(this, properties(), *shown);
    // range lives until after the modal loop, which covers the pointer the form keeps to it.
    form.do_modal();
    // The points list stays as it was: the user came from it and goes on with it.
    set_view_point(form.values().chart_mode(), form.values().point_index());
}
