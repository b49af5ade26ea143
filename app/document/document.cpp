#include "app/document/document.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/document/saved_receiver.h"
#include "app/settings/settings_file.h"
#include "base/fatal/gluck_flush.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "gps/geo/geodesy.h"
#include "gps/geo/recording_policy.h"

namespace {

// What run_mark, pass_mark and stop_mark return when their mark does not exist. The recorder
// may write into it; each call resets it, so such a change never outlives the next call.
Mark empty_mark;

unsigned long long identity(const void* object)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object));
}

// A fatal box's OK ends the process with no destructor run: the fixes since the last flush
// would be lost with it. The marks need nothing here, every change of them is saved at once.
void flush_today_track()
{
    Document* document = Document::instance();
    if (document != nullptr && document->track)
        document->track->track.flush();
}

} // namespace

Document::Document() : pause_timer(this), reconnect_timer_(this)
{
    set_gluck_flush(flush_today_track);
}

Document::~Document()
{
    set_gluck_flush(nullptr);
}

std::u16string Document::translate(const std::u16string& key) const
{
    return main_skin.translate(key);
}

void Document::create_driver()
{
    renewal_.restart();
    install_saved_driver(renewal_.next_logging());
}

void Document::install_saved_driver(gps::DriverCommPort::Logging logging)
{
    // The old driver goes first: it holds the port, which the new one may have to open.
    reconnect_timer_.cancel();
    driver.reset();
    driver = create_saved_driver(this, logging);
    renewal_.on_saved_driver(logging);
}

void Document::use_driver(std::unique_ptr<gps::Driver> chosen)
{
    reconnect_timer_.cancel();
    driver = std::move(chosen);
    renewal_.on_chosen_driver();
    watch_for_switched_off();
    announce_gps_state(driver.get());
}

std::unique_ptr<gps::Driver> Document::lend_driver()
{
    reconnect_timer_.cancel();
    renewal_.on_lent(driver != nullptr);
    return std::move(driver);
}

// A search drops a lent driver that does not answer; the receiver in use then is the saved one.
void Document::take_back_driver(std::unique_ptr<gps::Driver> given_back)
{
    const bool lent = renewal_.on_given_back();
    if (given_back)
        driver = std::move(given_back);
    else if (lent)
        create_driver();
    watch_for_switched_off();
    announce_gps_state(driver.get());
}

// A receiver unplugged for a moment, a cable that slipped, or a receiver switched on after the
// start would otherwise cost the rest of the day: a driver stays off once its port is lost or
// did not open.
void Document::watch_for_switched_off()
{
    if (!driver || reconnect_timer_.is_active() || !renewal_.is_due(*driver))
        return;
    if (renewal_.renewals() == 0)
        os::log() << u"Document: the receiver's port is lost or did not open; a new driver every "
                  << static_cast<int>(reconnect_seconds) << u" s until one opens it\n";
    reconnect_timer_.start(reconnect_seconds);
}

// Only the switched-off driver is replaced; a driver that runs (the last one made opened its
// port, or the user chose another) or none at all ends the retries. The first new driver tells
// the log how it fares, the later ones only once one opens its port, so a receiver that stays
// away does not fill the log.
void Document::reconnect()
{
    if (!driver || driver->get_state() != GpsState::NO_GPS) {
        os::log() << u"Document: no more new drivers: the receiver's port is open, or another "
                     u"driver took its place\n";
        renewal_.restart();
        return;
    }
    install_saved_driver(renewal_.next_logging());
    renewal_.count();
    if (driver)
        reconnect_timer_.start(reconnect_seconds);
}

void Document::set_paused(bool run)
{
    paused_fix_.forget();
    if (run) {
        pause_timer.cancel();
        if (!driver)
            create_driver();
        paused = false;
    } else {
        paused = true;
        pause_timer.start(pause_seconds);
    }
    send_hint(Hint::track_changed);
}

void Document::on_timer_event(fundo::Timer* timer)
{
    if (timer == &reconnect_timer_) {
        reconnect();
        return;
    }
    if (timer != &pause_timer)
        return;
    reconnect_timer_.cancel();
    driver.reset();
    renewal_.on_switched_off();
    announce_gps_state(nullptr);
}

void Document::on_gps_change(gps::Driver& source, GpsState previous)
{
    if (&source != driver.get()) {
        announce_gps_state(&source);
        return;
    }
    watch_for_switched_off();
    if (renewal_.is_quiet_about(source))
        send_gps_state_hint(&source);
    else
        announce_gps_state(&source);
}

void Document::announce_gps_state(const gps::Driver* reporting)
{
    os::log() << u"Document::on_gps_change " << identity(this) << u" " << identity(reporting)
              << u"\n";
    send_gps_state_hint(reporting);
}

void Document::send_gps_state_hint(const gps::Driver* reporting)
{
    const bool position = reporting && gives_fixes(reporting->get_state());
    if (!position) {
        position_lost_ = true;
        paused_fix_.forget();
    }
    send_hint(position ? Hint::position : Hint::no_position);
}

bool Document::has_recent_fix() const
{
    return !recorder.recent.empty() && !position_lost_ &&
           fix_age_.elapsed() <= gps::disconnection_gap;
}

void Document::on_gps_point(gps::Driver& source, const gps::Point& point, const DateTime& time)
{
    const std::optional<gps::Point> dated = dated_fix(point);
    if (!dated)
        return;
    const gps::TimeLine::Taken taken = time_line_.take(*dated, clock_date_of(*dated));
    if (taken.join == gps::TimeLine::Join::moves) {
        os::log() << u"Document: the receiver's time or place moved; "
                  << static_cast<int>(taken.fixes.size())
                  << u" agreeing fixes continue the recording from there\n";
        gap_pending_ = true;
    } else if (taken.join == gps::TimeLine::Join::behind_recorded) {
        set_aside_track_ahead();
    }
    for (const gps::Point& fix : taken.fixes)
        take_fix(fix);
}

// Today's track was recorded with times ahead of the ones the receiver sends now: appended
// after it, the day's fixes would run backwards and its duration shrink. The track goes to an
// archive of its own, as "New" puts it, and the day's track begins afresh; when that cannot be
// done (the archive not written, a view showing the track) the fixes join it after the
// reopening's Disconnect mark, so nothing is lost. The main form tells the user where the day went.
void Document::set_aside_track_ahead()
{
    if (!track || is_track_held())
        return;
    os::log() << u"Document: the receiver's times lie behind today's last recorded fix; today's "
                 u"track so far goes to an archive of its own\n";
    std::u16string archive;
    if (close_track(&archive) == ExportResult::exported)
        set_aside_archive_ = archive;
}

std::optional<std::u16string> Document::take_set_aside_archive()
{
    return std::exchange(set_aside_archive_, std::nullopt);
}

std::vector<std::u16string> Document::take_set_aside_levels()
{
    return std::exchange(set_aside_levels_, {});
}

// A fix dated another day than the device's clock shows takes more agreeing fixes to be
// recorded: a few of them ahead of true ones would otherwise name the day's track, or begin a
// new day's track that the true fixes then join.
gps::TimeLine::ClockDate Document::clock_date_of(const gps::Point& fix) const
{
    const std::optional<DateTime> clock = fix_dating_.set_clock();
    if (clock && dates_differ(to_local_time(fix.time), to_local_time(*clock)))
        return gps::TimeLine::ClockDate::other_day;
    return gps::TimeLine::ClockDate::same_day;
}

// A line that moved leaves a gap: no distance across it, no detector reading over it. The mark
// on the point after it says why: the recording resumed (a Disconnect, only after a fix this run
// recorded), or a pushpin's point was recorded while paused.
void Document::mark_gap(std::int32_t kind)
{
    gap_pending_ = false;
    if (kind == mark_kind_disconnect && recorder.recent.empty())
        return;
    add_mark(u"", kind, 0.0);
    recorder.recent.clear();
}

// A fix dated wrong would name the day's track and its archive after another day; its date
// is put right (a week rollover) or the fix is dropped. The first fix dropped after a good
// one is logged.
std::optional<gps::Point> Document::dated_fix(const gps::Point& point)
{
    if (!gps::is_valid_fix(point))
        return std::nullopt;
    const std::optional<DateTime> time = fix_dating_.true_time(point.time);
    if (!time) {
        if (!date_refusal_logged_) {
            std::string text;
            point.time.to_spaced_text(text);
            os::log() << u"Document: a fix dated " << text
                      << u" is not recorded: no fix is dated before this build, or more than a "
                         u"day from the device's clock\n";
        }
        date_refusal_logged_ = true;
        return std::nullopt;
    }
    date_refusal_logged_ = false;
    gps::Point dated = point;
    dated.time = *time;
    return dated;
}

void Document::take_fix(const gps::Point& fix)
{
    send_hint(Hint::fix);
    // A fix left out while paused leaves a gap, whatever the pause's length: the first fix
    // recorded after it takes a Disconnect mark, so no figure steps across.
    if (paused) {
        gap_pending_ = true;
        paused_fix_.take(fix);
        return;
    }
    record_fix(fix);
}

// True when the fix is the track's last point now. A gap pending before it gets a mark of
// gap_kind.
bool Document::record_fix(const gps::Point& fix, std::int32_t gap_kind)
{
    if (today_writes_.refused() || !prepare_track_for(to_local_time(fix.time)))
        return false;
    if (gap_pending_)
        mark_gap(gap_kind);
    place_waiting_pushpins();
    process_point(fix);
    position_lost_ = false;
    fix_age_.lap();
    const bool appended = track->track.append(fix, false);
    if (!appended)
        today_writes_.check(track.get());
    flush_when_due();
    send_hint(Hint::track_changed);
    return appended;
}

// A pushpin's point while paused stands between two gaps: no step leads to it or from it, in the
// day's distance or in a line. Its mark says that the recording was paused there, so no
// "Resumed" stands where it did not resume and no run begins; the recording's own Disconnect
// comes with the first fix after the resume.
bool Document::record_paused_point(const gps::Point& fix)
{
    gap_pending_ = true;
    const bool recorded = record_fix(fix, mark_kind_paused);
    gap_pending_ = true;
    return recorded;
}

// Makes sure that a track takes the fix: the current one, or a new day's track once the
// finished one is safely archived. An archive that could not be written keeps the old track
// recording, so nothing of it is lost; the next export tries again. Level files that cannot be
// emptied for the new track keep it too (a new day never follows the old day's points in the
// same files), and the next fix tries again; so does a view that shows today's track, which
// keeps its object and files until it closes. Files left in today's folder without a track
// object (the recording was closed while they could not be deleted) are opened as at start-up
// first, so that their points reach an archive. False when no track can take the fix: only an
// undated track is there, whose files could not be emptied.
bool Document::prepare_track_for(const DateTime& local)
{
    if (!track)
        open_today_track();
    if (track) {
        if (!is_new_track_due(local) && !is_reset_retry_due(local) && !is_waiting_track_due(local))
            return true;
        if (is_track_held()) {
            new_track_waiting_ = true;
            return true;
        }
        new_track_waiting_ = false;
        if (reset_pending_)
            reopen_track();
        if (!archive_finished_track())
            return true;
    }
    if (!track)
        create_today_track();
    reset_pending_ = !begin_new_track(local);
    return !reset_pending_ || track->has_date();
}

// The finished track is in its archive, or holds no point that an archive must take first: an
// undated track's points (no archive can be named for them) keep recording into its files.
bool Document::archive_finished_track()
{
    const ExportResult result = export_kmz(track, u"");
    if (result == ExportResult::nothing_to_do && track->point_count() > 0) {
        os::log() << u"Document: today's track holds points that no archive holds; they stay\n";
        return false;
    }
    return result != ExportResult::failed;
}

bool Document::is_reset_retry_due(const DateTime& local) const
{
    return reset_pending_ && dates_differ(local, track->date);
}

// A view held today's track when the new day began; the day's later fixes start it.
bool Document::is_waiting_track_due(const DateTime& local) const
{
    return new_track_waiting_ && dates_differ(local, track->date);
}

Document::TrackHold::TrackHold(const StoredTrack* shown)
{
    Document* document = Document::instance();
    if (document == nullptr || shown == nullptr || shown != document->track.get())
        return;
    document_ = document;
    ++document_->track_holds_;
}

Document::TrackHold::~TrackHold()
{
    if (document_ != nullptr)
        --document_->track_holds_;
}

// A level file that would not open gets another chance with the files opened afresh.
void Document::reopen_track()
{
    track.reset();
    track = std::make_unique<StoredTrack>(today_track_path);
}

void Document::create_today_track()
{
    os::create_folders(today_folder);
    track = std::make_unique<StoredTrack>(today_track_path);
}

bool Document::begin_new_track(const DateTime& local)
{
    if (!track->reset()) {
        os::log() << u"Document: today's track files could not be emptied for a new track; "
                     u"tried again at the next fix\n";
        return false;
    }
    track->date = local;
    recorder = RecorderState();
    marks_full_logged_ = false;
    add_mark(u"", mark_kind_track_begin, 0.0);
    return true;
}

void Document::flush_when_due()
{
    if (flush_stopwatch_.elapsed() > flush_seconds)
        flush_level_files();
}

// A flush that did not get everything to the disk leaves the stopwatch running, so the next
// recorded fix tries again.
void Document::flush_level_files()
{
    if (!track->track.flush()) {
        today_writes_.check(track.get());
        return;
    }
    flush_stopwatch_.lap();
    save_day_distance();
}

void Document::save_day_distance()
{
    const Mark& run = run_mark();
    if (run.kind == mark_kind_track_begin)
        day_distance_.save(*track, run.value);
}

// A crash since the marks were last saved took the steps walked after them from the mark; the
// level files still hold those points.
void Document::recount_day_distance()
{
    recorder.update_mark_positions(track->marks);
    Mark& run = run_mark();
    if (run.kind == mark_kind_track_begin)
        run.value = day_distance_.recount(*track);
}

void Document::add_mark(const std::u16string& name, std::int32_t kind, double value)
{
    if (!track)
        return;
    const std::int32_t index = track->point_count();
    if (!put_mark(Mark(name, index, kind, value, true)))
        return;
    if (kind == mark_kind_pushpin)
        recorder.pushpin_state = RecorderState::pushpin_set;
    if (kind > mark_kind_break)
        send_hint(Hint::track_changed);
}

// While recording, a position is known as long as the last fix is recent; while paused, as long
// as the pause's last fix is (PausedFix).
Document::PushpinPlace Document::pushpin_place() const
{
    const std::int32_t next = track ? track->point_count() : -1;
    if (!paused)
        return has_recent_fix() ? PushpinPlace{next, std::nullopt} : PushpinPlace{};
    const PausedFix::Standing standing = paused_fix_.standing();
    switch (standing.where) {
    case PausedFix::Where::fix:
        return PushpinPlace{next, standing.fix};
    case PausedFix::Where::recorded:
        return next > 0 ? PushpinPlace{next - 1, std::nullopt} : PushpinPlace{};
    default:
        return PushpinPlace{};
    }
}

// The user may take a while over the note; the pushpin stands where they pressed Pushpin, and a
// point recorded since then is already the pushpin's point. While paused, nothing is recorded
// but the pushpin's own fix.
bool Document::add_pushpin(const std::u16string& note, const PushpinPlace& place)
{
    std::int32_t index = place.index;
    if (place.fix && paused && record_paused_point(*place.fix)) {
        index = track->point_count() - 1;
        paused_fix_.set_recorded();
    }
    if (!track || index < 0) {
        waiting_pushpins_.add(note);
        return true;
    }
    const std::int32_t count = track->point_count();
    const std::int32_t at = std::clamp(index, 0, count);
    if (!put_mark(Mark(note, at, mark_kind_pushpin, 0.0, true)))
        return false;
    if (at < count) {
        recorder.pushpin_point = track->track.point_at(at);
        recorder.pushpin_state = RecorderState::pushpin_at;
    } else {
        recorder.pushpin_state = RecorderState::pushpin_set;
    }
    send_hint(Hint::track_changed);
    return false;
}

bool Document::takes_pushpin(const PushpinPlace& place, const std::u16string& note) const
{
    if (!place.known() || !track)
        return waiting_pushpins_.has_room_for(note);
    return takes_mark(mark_kind_pushpin, note);
}

// Pushpins set where no position was known stand at the first fix a track takes, whether the
// track began with it or today's files were opened for it, also when the program ended between:
// each a mark of its own, put in one go and saved once however many wait. Those the track has
// no room for go on waiting, for the next track. They leave the waiting list once the marks hold
// them: a crash between the two pins them again at the same point, where each is the mark it was.
void Document::place_waiting_pushpins()
{
    if (waiting_pushpins_.empty())
        return;
    const std::int32_t at = track->point_count();
    MarkList pins;
    pins.reserve(waiting_pushpins_.notes().size());
    for (const std::u16string& note : waiting_pushpins_.notes())
        pins.emplace_back(note, at, mark_kind_pushpin, 0.0, true);
    const std::size_t pinned = track->put_marks(pins);
    if (pinned < pins.size())
        log_marks_full();
    if (pinned > 0) {
        recorder.pushpin_state = RecorderState::pushpin_set;
        save_marks();
    }
    waiting_pushpins_.drop_first(pinned);
}

bool Document::put_mark(const Mark& mark)
{
    if (!track->put_mark(mark)) {
        log_marks_full();
        return false;
    }
    save_marks();
    return true;
}

bool Document::takes_mark(std::int32_t kind, const std::u16string& name) const
{
    return !track || track->has_room_for(Mark(name, track->point_count(), kind, 0.0, true));
}

// A list at a bound (marks, or the marks file's bytes) would not read back whole once saved with
// one mark more; the recording goes on without further marks.
void Document::log_marks_full()
{
    if (marks_full_logged_)
        return;
    marks_full_logged_ = true;
    os::log() << u"Document: today's track holds " << static_cast<std::int32_t>(track->marks.size())
              << u" marks, as many as its marks file keeps; no more marks are added to it\n";
}

void Document::save_marks()
{
    if (!track)
        return;
    track->sort_marks();
    recorder.update_mark_positions(track->marks);
    if (!track->save())
        today_writes_.check(track.get());
    flush_level_files();
}

void Document::remove_stop_mark()
{
    if (!track)
        return;
    const auto position = static_cast<std::size_t>(recorder.break_position);
    if (position >= track->marks.size() || track->marks[position].kind != mark_kind_break)
        return;
    track->marks.erase(track->marks.begin() + static_cast<std::ptrdiff_t>(position));
    save_marks();
    send_hint(Hint::track_changed);
}

Mark& Document::run_mark()
{
    return mark_at(recorder.run_position);
}

Mark& Document::pass_mark()
{
    return mark_at(recorder.pass_position);
}

Mark& Document::stop_mark()
{
    return mark_at(recorder.break_position);
}

Mark& Document::mark_at(std::int32_t position)
{
    empty_mark = Mark(u"", 0, mark_kind_none, 0.0, true);
    if (!track || position < 0 || static_cast<std::size_t>(position) >= track->marks.size())
        return empty_mark;
    return track->marks[static_cast<std::size_t>(position)];
}

bool Document::is_new_track_due(const DateTime& local) const
{
    if (!track || !dates_differ(local, track->date) || track->marks.empty())
        return false;
    const Mark& last = track->marks.back();
    return last.index >= track->point_count() && last.kind >= mark_kind_break;
}

void Document::load_settings()
{
    Settings settings{language, unit_system, view_icons, view_mode};
    read_settings_file(settings_file_path, settings);
    language = settings.language;
    unit_system = settings.unit_system;
    view_icons = settings.view_icons;
    view_mode = settings.view_mode;
    main_skin.load_language(language_file_path(language));
    dialogs_skin.load_language(language_file_path(language));
}

void Document::save_settings()
{
    write_settings_file(settings_file_path, Settings{language, unit_system, view_icons, view_mode});
}

ExportResult Document::export_kmz(std::unique_ptr<StoredTrack>& track,
                                  const std::u16string& file_name)
{
    return ::export_kmz(track, file_name, track_texts());
}

ExportResult Document::close_track(std::u16string* archive)
{
    if (!track)
        return ExportResult::nothing_to_do;
    const ExportResult closed = ::close_track(track, track_texts(), archive);
    if (closed == ExportResult::failed)
        return closed;
    // Today's files went with the track; the pushpins that wait are not the track's.
    waiting_pushpins_.rewrite();
    recorder = RecorderState();
    send_hint(Hint::track_changed);
    return closed;
}

void Document::open_today_track()
{
    PushpinRestore pushpin;
    const bool reopened = ::open_today_track(track, pushpin);
    today_writes_.check(track.get());
    if (track)
        set_aside_levels_ = track->track.set_aside_levels();
    waiting_pushpins_.load();
    if (!reopened)
        return;
    if (pushpin.state != RecorderState::pushpin_none) {
        recorder.pushpin_state = pushpin.state;
        recorder.pushpin_point = pushpin.point;
    }
    recount_day_distance();
    add_mark(u"", mark_kind_disconnect, 0.0);
    if (track->point_count() > 0)
        time_line_.continue_from(track->track.point_at(track->point_count() - 1));
}

std::u16string Document::best_track_folder() const
{
    return ::best_track_folder();
}

void Document::process_point(const gps::Point& point)
{
    recorder.process_point(point, *this);
}

std::int32_t Document::recorded_point_count()
{
    return track ? track->point_count() : 0;
}

void Document::send_hint(std::int32_t code)
{
    update_all_views(Hint{code});
}

TrackTexts Document::track_texts() const
{
    return TrackTexts{[this](const std::u16string& key) { return translate(key); }, unit_system};
}
