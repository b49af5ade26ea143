/*
 * Turns a track's figures into a two-level table and reports which row the user picked. fill walks
 * row_specs in order, making one StatisticsRow per spec: a header carries a unit name for Speed
 * and Altitude, and any other row shows its formatted figure, or "-" when its count is 0 or below.
 * A tap or Enter on the selected row sets chart_mode_ from the words of its name and point_index_
 * from extreme_indices, then broadcasts Close to the form. Only a pointer to the TrackFigures is
 * kept, so they must outlive the grid.
 */
#include "app/forms/list_values.h"

#include <initializer_list>

#include "app/document/document.h"
#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "ui/form/form.h"

namespace {

// A header row has no figure; the other formats choose how fill writes the value.
enum class Format { header, speed, distance, altitude, duration, angle };

// One row of the table: what it shows and which count decides whether it shows anything.
struct RowSpec {
    const char16_t* name;
    Format format;
    // Set for a figure read as is; fill uses it when it is not null, otherwise the average method.
    double TrackFigures::*value;
    // The row shows "-" when this count is 0 or below.
    std::int32_t TrackFigures::*count;
    // Called only for a spec whose value pointer is null.
    double (TrackFigures::*average)() const;
};

using TS = TrackFigures;

// clang-format off
const RowSpec row_specs[] = {
    {u"Speed", Format::header, nullptr, nullptr, nullptr},
    {u"Max_speed", Format::speed, &TS::max_speed, &TS::speed_points, nullptr},
    {u"Average_speed", Format::speed, nullptr, &TS::speed_points, &TS::speed_average},
    {u"Max_lift_speed", Format::speed, &TS::lift_max_speed, &TS::lift_speed_points, nullptr},
    {u"Max_slope_speed", Format::speed, &TS::slope_max_speed, &TS::slope_speed_points, nullptr},
    {u"Average_lift_speed", Format::speed, nullptr, &TS::lift_speed_points, &TS::lift_speed_average},
    {u"Average_slope_speed", Format::speed, nullptr, &TS::slope_speed_points, &TS::slope_speed_average},
    {u"Distance", Format::header, nullptr, nullptr, nullptr},
    {u"Total_distance", Format::distance, &TS::total_distance, &TS::points, nullptr},
    {u"Total_lift_distance", Format::distance, &TS::lift_distance, &TS::lift_points, nullptr},
    {u"Total_slope_distance", Format::distance, &TS::slope_distance, &TS::slope_points, nullptr},
    {u"Longest_lift_distance", Format::distance, &TS::longest_lift_run, &TS::lift_points, nullptr},
    {u"Longest_slope_distance", Format::distance, &TS::longest_slope_run, &TS::slope_points, nullptr},
    {u"Time", Format::header, nullptr, nullptr, nullptr},
    {u"Total_time", Format::duration, &TS::total_time, &TS::points, nullptr},
    {u"Moving_time", Format::duration, &TS::moving_time, &TS::points, nullptr},
    {u"Lift_time", Format::duration, &TS::lift_time, &TS::lift_points, nullptr},
    {u"Slope_time", Format::duration, &TS::slope_time, &TS::slope_points, nullptr},
    {u"Altitude", Format::header, nullptr, nullptr, nullptr},
    {u"Max_altitude", Format::altitude, &TS::max_altitude, &TS::altitude_points, nullptr},
    {u"Min_altitude", Format::altitude, &TS::min_altitude, &TS::altitude_points, nullptr},
    {u"Total_lift", Format::altitude, &TS::climb, &TS::lift_points, nullptr},
    {u"Total_slope", Format::altitude, &TS::descent, &TS::slope_points, nullptr},
    {u"Angles", Format::header, nullptr, nullptr, nullptr},
    {u"Max_lift_angle", Format::angle, &TS::max_lift_angle, &TS::lift_points, nullptr},
    {u"Max_slope_angle", Format::angle, &TS::max_slope_angle, &TS::slope_points, nullptr},
    {u"Average_lift_angle", Format::angle, nullptr, &TS::lift_points, &TS::lift_angle_average},
    {u"Average_slope_angle", Format::angle, nullptr, &TS::slope_points, &TS::slope_angle_average},
};
// clang-format on

// The extremes whose point the caller can show.
struct ExtremeIndex {
    const char16_t* name;
    std::int32_t TrackFigures::*index;
};

// Each name must equal a row_specs name exactly, or activating that row sets no point.
const ExtremeIndex extreme_indices[] = {
    {u"Max_speed", &TS::max_speed_index},
    {u"Max_lift_speed", &TS::lift_max_speed_index},
    {u"Max_slope_speed", &TS::slope_max_speed_index},
    {u"Max_altitude", &TS::max_altitude_index},
    {u"Min_altitude", &TS::min_altitude_index},
    {u"Max_lift_angle", &TS::max_lift_angle_index},
    {u"Max_slope_angle", &TS::max_slope_angle_index},
};

constexpr int align_left = 0;
constexpr int align_center = 1;

// Metric units when there is no Document.
UnitSystem current_unit_system()
{
    const Document* document = Document::instance();
    return document ? document->unit_system : unit_system_metric;
}

std::int32_t chart_mode_of(const std::u16string& name)
{
    // Matching is on the lowered name, so "Max_speed" matches "speed".
    const std::u16string lower = fundo::to_lower(name);
    // Speed is tested first, so "Max_lift_speed" gives the speed chart although it holds "lift".
    if (lower.find(u"speed") != std::u16string::npos)
        return ListValues::chart_speed;
    // "Total_lift_distance" and "Max_slope_angle" both give the altitude chart; "Total_time"
    // matches no word and gives none.
    for (const char16_t* word : {u"altitude", u"lift", u"slope"})
        if (lower.find(word) != std::u16string::npos)
            return ListValues::chart_altitude;
    return ListValues::chart_none;
}

} // namespace

ListValues::ListValues(vestro::Container& container, const std::u16string& name,
                       vestro::ControlMode mode, const TrackFigures& statistics)
    : ControlGrid(container, name, mode), statistics_(&statistics)
{
    // Properties are read before fill, so the first refresh lays out with the skin's widths.
    load_values_properties();
    fill();
    select(0);
}

ListValues::~ListValues() = default;

void ListValues::load_properties()
{
    ControlGrid::load_properties();
    load_values_properties();
}

void ListValues::load_values_properties()
{
    // Each default is the current value, so a reload keeps what a skin leaves out.
    indent_ = get_scaled_int(u"Indent", indent_);
    value_width_ = get_scaled_int(u"ValueWidth", value_width_);
    head_font_ = get_font(u"HeadFont", head_font_);
    const vestro::Picture none;
    item_even_ = get_picture(u"ItemEven", none);
    head_back_ = get_picture(u"HeadBack", none);
    line_normal_ = get_picture(u"LineNormal", none);
    line_even_ = get_picture(u"LineEven", none);
    line_selected_ = get_picture(u"LineSelected", none);
    line_head_ = get_picture(u"LineHead", none);
    speed_ = get_picture(u"Speed", none);
    distance_ = get_picture(u"Distance", none);
    time_ = get_picture(u"Time", none);
    height_ = get_picture(u"Height", none);
    angle_ = get_picture(u"Angle", none);
}

void ListValues::fill()
{
    const UnitSystem system = current_unit_system();
    // Wraps the grid's translate for the formatting helpers; it is used only during this fill.
    const fundo::Translator translator = [this](const std::u16string& key) {
        return translate(key);
    };
    const TrackFigures& s = *statistics_;
    // Rebuilt from nothing in row_specs order, one row per spec.
    rows_.clear();
    for (const RowSpec& spec : row_specs) {
        StatisticsRow row;
        row.name = spec.name;
        if (spec.format == Format::header) {
            row.is_group = 1;
            // Only the Speed and Altitude headers carry a unit; the other headers keep an empty
            // value.
            if (row.name == u"Speed")
                row.value = speed_unit_key(system, translator);
            else if (row.name == u"Altitude")
                row.value = altitude_unit_key(system, translator);
            rows_.push_back(row);
            continue;
        }
        // Taken from the member when the spec names one, otherwise from its average method.
        const double value = spec.value ? s.*spec.value : (s.*spec.average)();
        if (s.*spec.count <= 0)
            row.value = u"-";
        else if (spec.format == Format::speed)
            row.value = format_speed(value, false, system, translator);
        else if (spec.format == Format::distance)
            row.value = format_length(value, true, true, system, translator);
        else if (spec.format == Format::altitude)
            row.value = format_length(value, false, false, system, translator);
        else if (spec.format == Format::duration)
            row.value = format_duration(value, translator);
        else
            row.value = format_angle(value);
        rows_.push_back(row);
    }
    // The grid is refreshed once, after all the rows are in place.
    refresh();
}

int ListValues::get_column_width(int column) const
{
    switch (column) {
    case 0:
        return indent_;
    case 2:
        return line_normal_.get_size().x;
    case 3:
        return value_width_;
    default:
        return -1;
    }
}

// --- Activation -----------------------------------------------------------------------------

void ListValues::on_item_click_broadcast(vestro::Control&, const vestro::GridCellEvent&)
{
    // A tap activates the selected row, not the cell named in the event.
    activate_row();
}

bool ListValues::on_key_down(vestro::KeyCode key)
{
    if (key == vestro::KeyCode::enter) {
        activate_row();
        return true;
    }
    return ControlGrid::on_key_down(key);
}

void ListValues::activate_row()
{
    const int current = selected_row();
    // With no valid selection nothing is set and the form stays open.
    if (current < 0 || current >= get_row_count())
        return;
    const std::u16string& name = rows_[static_cast<std::size_t>(current)].name;
    chart_mode_ = chart_mode_of(name);
    // Reset to -1, so a row that is no extreme names no point.
    point_index_ = -1;
    for (const ExtremeIndex& extreme : extreme_indices)
        if (name == extreme.name)
            point_index_ = statistics_->*extreme.index;
    // Both results are set before the form is told to close.
    get_form()->on_menu_item_click_broadcast(u"Close");
}

// --- Drawing --------------------------------------------------------------------------------

void ListValues::draw_cell(int column, int row, vestro::Canvas& canvas, vestro::Point position,
                           vestro::Size size, bool selected, bool highlighted)
{
    if (row < 0 || row >= get_row_count())
        return;
    draw_background(column, row, canvas, position, size, selected, highlighted);
    const StatisticsRow& entry = rows_[static_cast<std::size_t>(row)];
    const vestro::StateSkin& style = item_style_for(selected, highlighted);
    // Header rows use the head font whatever their state.
    const vestro::Font& font = entry.is_group ? head_font_ : style.font;
    if (column == 1)
        draw_name(entry, font, style.color, canvas, position, size);
    else if (column == 3)
        font.draw_text_ellipsis(canvas, style.color, entry.value, position, size, align_center,
                                align_center);
}

void ListValues::draw_background(int column, int row, vestro::Canvas& canvas,
                                 vestro::Point position, vestro::Size size, bool selected,
                                 bool highlighted) const
{
    const bool group = rows_[static_cast<std::size_t>(row)].is_group != 0;
    const bool odd = row % 2 != 0;
    const vestro::Picture* picture = nullptr;
    if (column == 2)
        picture = selected ? &line_selected_
                  : group  ? &line_head_
                  : odd    ? &line_normal_
                           : &line_even_;
    else
        picture = selected ? &item_style_for(selected, highlighted).picture
                  : group  ? &head_back_
                  : odd    ? &item_style_for(false, highlighted).picture
                           : &item_even_;
    picture->draw(canvas, position, size);
}

void ListValues::draw_name(const StatisticsRow& row, const vestro::Font& font,
                           const vestro::Color& color, vestro::Canvas& canvas,
                           vestro::Point position, vestro::Size size) const
{
    // A non-header name starts at its cell's left edge; column 0's indent sets it in.
    int text_left = 0;
    if (row.is_group) {
        const vestro::Picture& icon = group_icon(row.name);
        const vestro::Size icon_size = icon.get_size();
        icon.draw(canvas, {position.x, position.y + (size.y - icon_size.y) / 2}, icon_size);
        // The text starts a gap of indent_ past the icon: an indent of 8 and an icon 16 wide put
        // it 24 into the cell.
        text_left = indent_ + icon_size.x;
    }
    // The name is translated at each draw; the cell's width less the icon part limits the
    // ellipsis.
    font.draw_text_ellipsis(canvas, color, translate(row.name),
                            {position.x + text_left, position.y}, {size.x - text_left, size.y},
                            align_left, align_center);
}

const vestro::Picture& ListValues::group_icon(const std::u16string& name) const
{
    if (name == u"Speed")
        return speed_;
    if (name == u"Distance")
        return distance_;
    if (name == u"Time")
        return time_;
    if (name == u"Altitude")
        return height_;
    // Angles, and any header name not tested above, get the angle icon.
    return angle_;
}
