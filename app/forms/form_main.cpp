#include "app/forms/form_main.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/forms/archive_box.h"
#include "app/forms/form_about.h"
#include "app/forms/form_gps_scanner.h"
#include "app/forms/form_list.h"
#include "app/forms/form_message.h"
#include "app/forms/form_note.h"
#include "app/forms/preview_runs.h"
#include "app/forms/zoom_keys.h"
#include "app/settings/settings_file.h"
#include "app/track_view/line_processor.h"
#include "app/units/unit_system.h"
#include "base/fundo/text.h"
#include "base/os/finder.h"
#include "base/os/folder_walk.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/shell.h"
#include "platform/display/display.h"
#include "ui/draw/wait_cursor.h"
#include "ui/form/form_impl.h"

namespace {

constexpr double idle_timer_seconds = 1.0;
constexpr char16_t units_prefix[] = u"Units_";
constexpr char16_t language_prefix[] = u"Language_";

struct LanguageFinder : os::Finder {
    bool on_file(const std::u16string& path) override
    {
        if (is_safe_language_name(os::get_file_title(path)))
            paths.push_back(path);
        return true;
    }
    std::vector<std::u16string> paths;
};

bool starts_with(const std::u16string& text, const std::u16string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<std::u16string> find_language_files()
{
    LanguageFinder finder;
    walk_folder(finder, os::expand_path(u"%app_path%"), u"*.lng", u"*", false);
    std::sort(finder.paths.begin(), finder.paths.end());
    return finder.paths;
}

FormMain::FormMain(vestro::Form* owner, vestro::Properties& properties)
    : vestro::Form(owner, properties, u"FormMain"), menu_main_(*this, u"menuMain"),
      menu_key_(*this, u"Menu", u":)", 0, u"#smartphone_menu#"),
      pushpin_key_(*this, u"Pushpin", u":)", 1, u"#smartphone_ok#"),
      ctrl_gps_(nullptr, *this, u"ctrlGPS", vestro::ControlMode::BY_ID),
      frm_head_(*this, u"frmHead", vestro::ControlMode::BY_ID),
      frm_scale_(*this, u"frmScale", vestro::ControlMode::BY_ID),
      frm_speed_(*this, u"frmSpeed", vestro::ControlMode::BY_ID),
      frm_height_(*this, u"frmHeight", vestro::ControlMode::BY_ID),
      frm_distance_(*this, u"frmDistance", vestro::ControlMode::BY_ID),
      frm_duration_(*this, u"frmDuration", vestro::ControlMode::BY_ID),
      btn_zoom_in_(*this, u"btnZoomIn", vestro::ControlMode::BY_ID),
      btn_zoom_out_(*this, u"btnZoomOut", vestro::ControlMode::BY_ID),
      btn_pushpin_(*this, u"btnPushpin", vestro::ControlMode::BY_ID),
      ctrl_track_(*this, u"ctrlTrack", vestro::ControlMode::BY_ID),
      panel_indicator_(*this, u"panelIndicator", vestro::ControlMode::BY_ID),
      help_watch_([this] { tell_help_not_opened(); })
{
    idle_timer_id_ = start_timer(idle_timer_seconds);
    set_zoom(1.0);
    update_track_preview();
    set_zoom(1.0);
    for (vestro::Control* control : std::initializer_list<vestro::Control*>{
             &btn_zoom_in_, &btn_zoom_out_, &btn_pushpin_, &ctrl_gps_, &ctrl_track_})
        control->set_want_focus(false);
    update(Hint{Hint::track_changed});
}

FormMain::~FormMain() = default;

Document& FormMain::document() const
{
    return *Document::instance();
}

// --- Events ---------------------------------------------------------------------------------

void FormMain::on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info)
{
    if (&sender == &btn_pushpin_)
        on_menu_item_click_broadcast(u"Pushpin");
    else if (&sender == &ctrl_gps_)
        on_menu_item_click_broadcast(u"GPS_settings");
    else if (&sender == &btn_zoom_out_)
        zoom_by(2.0);
    else if (&sender == &btn_zoom_in_)
        zoom_by(0.5);
}

void FormMain::on_menu_item_click_broadcast(const std::u16string& id)
{
    Document& doc = document();
    if (id == u"Pause") {
        doc.set_paused(false);
    } else if (id == u"Resume") {
        doc.set_paused(true);
    } else if (id == u"New") {
        start_new_track();
    } else if (starts_with(id, units_prefix)) {
        set_units(id.substr(6));
    } else if (starts_with(id, language_prefix)) {
        set_language(id.substr(9));
    } else if (id == u"Pushpin") {
        set_pushpin();
    } else if (id == u"GPS_settings") {
        set_up_receiver();
    } else if (id == u"Analyse") {
        show_track_list();
    } else if (id == u"About") {
        show_about();
    } else if (id == u"Help") {
        open_help();
    } else if (id == u"Exit") {
        exit_chosen_ = true;
        close();
    } else if (id == u"#ScreenResolution#") {
        vestro::Properties& skin = properties();
        skin.load_skin(skin.get_skin_path(), vestro::FormImpl::get_screen_size(),
                       vestro::Size{0, 0});
    }
}

// --- The menu -----------------------------------------------------------------------------

vestro::MenuItem FormMain::menu_item(const std::u16string& id) const
{
    return vestro::MenuItem(id, properties().translate(id));
}

vestro::MenuItem FormMain::track_menu() const
{
    vestro::MenuItem track = menu_item(u"Track");
    track.sub_items.add(menu_item(document().paused ? u"Resume" : u"Pause"));
    track.sub_items.add(menu_item(u"New"));
    return track;
}

vestro::MenuItem FormMain::general_menu() const
{
    vestro::MenuItem general = menu_item(u"General");
    vestro::MenuItem units = menu_item(u"Units");
    const char16_t* const unit_keys[] = {u"Metric", u"English", u"Nautical"};
    for (int system = 0; system < unit_system_count; ++system) {
        std::u16string id = units_prefix;
        vestro::MenuItem choice(fundo::append_int(id, system),
                                properties().translate(unit_keys[system]));
        choice.checked = system == document().unit_system;
        units.sub_items.add(std::move(choice));
    }
    general.sub_items.add(std::move(units));
    const std::vector<std::u16string> languages = find_language_files();
    if (!languages.empty()) {
        vestro::MenuItem language = menu_item(u"Language");
        for (const std::u16string& path : languages) {
            const std::u16string title = os::get_file_title(path);
            vestro::MenuItem choice(language_prefix + title, title);
            choice.checked = os::paths_equal(title, document().language);
            language.sub_items.add(std::move(choice));
        }
        general.sub_items.add(std::move(language));
    }
    general.sub_items.add(menu_item(u"Help"));
    general.sub_items.add(menu_item(u"About"));
    return general;
}

void FormMain::before_menu_popup_broadcast(vestro::MenuItem& item)
{
    os::log() << u"FormMain::before_menu_popup_broadcast\n";
    if (item.id != u"Menu")
        return;
    item.sub_items.add(menu_item(u"Analyse"));
    item.sub_items.add(track_menu());
    item.sub_items.add(menu_item(u"GPS_settings"));
    item.sub_items.add(general_menu());
    item.sub_items.add(menu_item(u"Exit"));
}

// A track full of marks takes no pushpin: the user hears so before typing a note in vain. A
// note too long for the track's marks file is refused the same way, once it is typed. The
// pushpin stands where it was asked for, however long the note takes, also while paused; the
// track stays today's meanwhile. Before the first fix there is no place yet: the note waits for
// it, and the user hears so, whether the day has no fix yet, a restart has none yet, or a pause
// has none that still tells the position. A note still open when the program ends keeps what
// was typed.
void FormMain::set_pushpin()
{
    Document& doc = document();
    const Document::PushpinPlace place = doc.pushpin_place();
    if (!doc.takes_pushpin(place)) {
        warn(u"Marks_full");
        return;
    }
    const Document::TrackHold hold(doc.track.get());
    FormNote note(this, properties(), doc.translate(u"Pushpin"));
    note.do_modal();
    if (note.ending() == FormNote::Ending::cancel || note.text().empty())
        return;
    if (!doc.takes_pushpin(place, note.text())) {
        warn(u"Note_too_long");
        return;
    }
    if (doc.add_pushpin(note.text(), place))
        warn(u"No_position");
}

void FormMain::warn(const std::u16string& key, const std::u16string& detail)
{
    Document& doc = document();
    const std::u16string text = doc.translate(key);
    FormMessage box(this, doc.dialogs_skin, doc.translate(u"Warning"),
                    detail.empty() ? text : text + u"\n" + detail, u"MessageOk");
    box.do_modal();
}

// The box names the help's file, so that the user can open it with a program of their own.
void FormMain::tell_help_not_opened()
{
    warn(u"Help_not_opened", os::expand_path(help_path_));
}

// A folder that refuses the archive keeps the track going on in today's files; the user hears
// so, or they would believe the day saved and a new track begun.
void FormMain::start_new_track()
{
    Document& doc = document();
    if (doc.close_track() == ExportResult::failed)
        tell_archive_not_written(doc, this);
    doc.set_paused(true);
}

// The dialog takes the receiver while it runs and gives back the one to use from then on: a
// newly accepted receiver, or the one lent to it (none after a search dropped it as silent).
void FormMain::set_up_receiver()
{
    Document& doc = document();
    gps::controls::GpsChoice choice = gps::controls::show_gps_settings(
        &doc, this, doc.dialogs_skin, u"GPSSettings", doc.lend_driver());
    if (choice.accepted)
        doc.use_driver(std::move(choice.driver));
    else
        doc.take_back_driver(std::move(choice.driver));
}

void FormMain::show_track_list()
{
    std::unique_ptr<FormList> list;
    {
        vestro::WaitCursor wait;
        list = std::make_unique<FormList>(this, properties());
    }
    list->do_modal();
}

void FormMain::show_about()
{
    dialogs::FormAbout about(this, document().dialogs_skin, u"FormAbout", u"Ostrel Marvento 1.0");
    about.do_modal();
}

void FormMain::set_units(const std::u16string& tail)
{
    int system = 0;
    if (!fundo::parse_int(tail, system))
        return;
    Document& doc = document();
    doc.unit_system = system;
    doc.save_settings();
    set_zoom(requested_scale_);
    // No fix may come for a while to show the speed and the altitude in the new units.
    show_fix_values();
    doc.update_all_views(Hint{Hint::track_changed});
}

void FormMain::set_language(const std::u16string& name)
{
    Document& doc = document();
    doc.language = name;
    const std::u16string path = language_file_path(name);
    doc.main_skin.load_language(path);
    doc.dialogs_skin.load_language(path);
    doc.save_settings();
}

// The help document is named by the language file, which anyone may edit: only a file of the
// program folder is opened, never a program elsewhere or one reached through "..". The
// Smartphone has a document of its own, for its keys; a language without one gives the common
// document. An opener that cannot start, or that starts and finds no program to show the help
// with, is told in the same box; the form goes on meanwhile.
void FormMain::open_help()
{
    const vestro::Properties& skin = properties();
    const std::u16string common = skin.translate(u"Help_link");
    const std::u16string name = vestro::FormImpl::is_smartphone()
                                    ? skin.translate_or(u"Help_link_smartphone", common)
                                    : common;
    const bool inside = !name.empty() && name.find(u"..") == std::u16string::npos &&
                        name.front() != u'/' && name.find(u'%') == std::u16string::npos;
    if (!inside) {
        os::log() << u"FormMain: help link refused {" << name << u"}\n";
        return;
    }
    help_path_ = u"%app_path%/" + name;
    if (!execute_file(help_path_, u"", &help_watch_))
        tell_help_not_opened();
}

// The program takes no command line yet; the hand-over is logged and brings the program to the
// front.
void FormMain::on_copy_data(const std::u16string& command_line)
{
    os::log() << u"FormMain::on_copy_data {" << command_line << u"}\n";
    vestro::Form::on_copy_data(command_line);
}

void FormMain::reload()
{
    vestro::Form::reload();
    set_zoom(requested_scale_);
    update_track_preview();
}

bool FormMain::on_key_down(vestro::KeyCode key)
{
    return vestro::Form::on_key_down(key) || press_zoom_key(key, true, btn_zoom_out_, btn_zoom_in_);
}

bool FormMain::on_key_up(vestro::KeyCode key)
{
    return vestro::Form::on_key_up(key) || press_zoom_key(key, false, btn_zoom_out_, btn_zoom_in_);
}

void FormMain::on_timer(std::uint32_t timer_id)
{
    if (timer_id == idle_timer_id_) {
        platform::hold_off_screen_saver();
        // A receiver that falls silent sends no hint.
        if (!document().has_recent_fix())
            show_fix_values();
        // Told from here, not from the fix that set the day aside: the box's loop must not run
        // inside the receiver's hand-over.
        if (const std::optional<std::u16string> archive = document().take_set_aside_archive())
            tell_track_set_aside(document(), this, *archive);
        if (const std::optional<platform::FolderRefusal> refusal = document().take_today_refusal())
            tell_today_not_writable(document(), this, *refusal);
        if (const std::vector<std::u16string> levels = document().take_set_aside_levels();
            !levels.empty())
            tell_levels_set_aside(document(), this, levels);
    }
    vestro::Form::on_timer(timer_id);
}

// --- The Document's hints ----------------------------------------------------------------

std::u16string FormMain::head_text() const
{
    const Document& doc = document();
    std::u16string text = doc.translate(u"Current_track") + u": ";
    if (doc.paused)
        return text + doc.translate(u"Paused");
    // Fixes refused for want of room would otherwise pass unseen while the position moves on.
    if (doc.track && doc.track->track.volume_full())
        return text + doc.translate(u"Folder_full");
    if (doc.today_refusal() == platform::FolderRefusal::read_only)
        return text + doc.translate(u"Folder_read_only");
    // Fixes its files refuse though the volume has room (the largest file the volume allows).
    if (doc.track && doc.track->track.levels_full())
        return text + doc.translate(u"Track_full");
    if (doc.track)
        return text + doc.track->date.to_short_date_text();
    return text + doc.translate(u"No_points");
}

fundo::Translator FormMain::translator() const
{
    const Document* doc = &document();
    return [doc](const std::u16string& key) { return doc->translate(key); };
}

// The last recorded fix: hint 9 comes before the new fix is recorded, and while paused the
// list does not change. A new track has none yet, and shows none; nor does a receiver that lost
// its position, until a fix is recorded again. A fix without a height (a receiver that sends
// RMC alone, a 2D fix) shows none: its 0 is no altitude.
void FormMain::show_fix_values()
{
    const Document& doc = document();
    if (!doc.has_recent_fix()) {
        frm_height_.set_text(u"");
        frm_speed_.set_text(u"");
        return;
    }
    const gps::Point& last = doc.recorder.recent.back();
    // A height or a speed the receiver left out is none, as without a recent fix.
    frm_height_.set_text(last.has_altitude() ? format_length(last.altitude, false, true,
                                                             doc.unit_system, translator())
                                             : std::u16string());
    frm_speed_.set_text(last.has_speed()
                            ? format_speed(last.speed, true, doc.unit_system, translator())
                            : std::u16string());
}

// Until the first fix of a new track there is no track, and nothing of the one before stays.
void FormMain::show_track_values()
{
    Document& doc = document();
    if (!doc.track) {
        frm_duration_.set_text(u"");
        frm_distance_.set_text(u"");
        return;
    }
    const gps::Track& track = doc.track->track;
    gps::Point first;
    gps::Point last;
    const std::int32_t count = track.get_count(0);
    if (track.get_point(0, first) && track.get_point(count - 1, last))
        frm_duration_.set_text(format_duration(last.time.diff_seconds(first.time), translator()));
    frm_distance_.set_text(
        format_length(doc.run_mark().value, true, true, doc.unit_system, translator()));
}

void FormMain::update(const Hint& hint)
{
    ctrl_gps_.show_driver(document().driver.get());
    frm_head_.set_text(head_text());
    if (hint.code == Hint::fix || !document().has_recent_fix())
        show_fix_values();
    if (hint.code == Hint::track_changed)
        show_track_values();
    panel_indicator_.flash_indicator(hint.code, hint.code == Hint::fix ? fix_flash_seconds
                                                                       : event_flash_seconds);
    if (hint.code == Hint::track_changed)
        update_track_preview();
}

// --- Zoom and preview --------------------------------------------------------------------

void FormMain::set_zoom(double metres_per_pixel)
{
    requested_scale_ = metres_per_pixel;
    const UnitSystem units = document().unit_system;
    double length = 0.0;
    transformation_.set_scale(
        scale_bar_length(metres_per_pixel, frm_scale_.size().x, length, units));
    frm_scale_.set_text(format_length(length, true, true, units, translator()));
}

void FormMain::zoom_by(double factor)
{
    const double s = scale();
    const bool allowed = factor > 1.0 ? s < coarsest_scale : s > finest_scale;
    if (!allowed)
        return;
    set_zoom(requested_scale_ * factor);
    update_track_preview();
}

void FormMain::update_track_preview()
{
    ctrl_track_.points.clear();
    if (render_preview()) {
        style_preview_runs(document().track->marks, ctrl_track_.points);
        cut_line_breaks(document().track->line_breaks(), ctrl_track_.points);
    }
    ctrl_track_.refresh();
}

bool FormMain::render_preview()
{
    Document& doc = document();
    if (!doc.track)
        return false;
    gps::Track& track = doc.track->track;
    const std::int32_t count = track.get_count(0);
    if (count == 0)
        return false;
    const gps::Point centre =
        doc.recorder.recent.empty() ? track.point_at(count - 1) : doc.recorder.recent.back();
    transformation_.set_centre(centre.longitude, centre.latitude);
    const vestro::Size size = ctrl_track_.size();
    const double radius = scale() * (std::max(size.x, size.y) / 2);
    LineProcessor processor(ctrl_track_.points, transformation_);
    track.render(gps::Track::Viewport(centre, radius, scale()), preview_quota, &processor);
    processor.add_track_point(count - 1, &track, true, PointStyle{});
    processor.add_point(count, centre, false, pointer_style());
    return true;
}
