#pragma once

// The application's one document: it owns the receiver driver and today's track, hears every
// fix and state change of the receiver, decides whether and where a fix is recorded, runs the
// recorder on it, appends it to the track store and tells its views what changed by a Hint.
// It also holds the two skin holders, through which every text is translated, and the user's
// settings. Pausing keeps the receiver running for 300 s and then switches it off.
//
//   Document document;                         // the one instance: Document::instance()
//   document.load_settings();
//   document.open_today_track();
//   document.create_driver();                  // fixes now arrive through the scheduler
//
// UI thread only; nothing here takes a lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document/day_distance.h"
#include "app/document/driver_renewal.h"
#include "app/document/hint.h"
#include "app/document/paused_fix.h"
#include "app/document/recorder_state.h"
#include "app/document/today_writes.h"
#include "app/document/waiting_pushpins.h"
#include "app/track/mark.h"
#include "app/track/stored_track.h"
#include "app/track/track_folders.h"
#include "base/fundo/document.h"
#include "base/fundo/timer.h"
#include "base/time/date_time.h"
#include "base/time/stopwatch.h"
#include "gps/geo/fix_dating.h"
#include "gps/geo/time_line.h"
#include "gps/receiver/driver.h"
#include "gps/receiver/driver_comm_port.h"
#include "ui/skin/properties.h"

class Document : public fundo::Timer::Listener,
                 public gps::Driver::Listener,
                 public fundo::Document<Document, Hint>,
                 public RecorderHost {
public:
    // Seconds that a paused recording keeps the receiver running.
    static constexpr double pause_seconds = 300.0;
    // Seconds after which a recorded fix flushes the level files, so that a crash or a power
    // loss costs at most this much of the recording.
    static constexpr double flush_seconds = 60.0;
    // Seconds between two new drivers for a receiver whose port was lost, until one opens it.
    static constexpr double reconnect_seconds = 5.0;

    // The one document; a second one while this one lives is fatal. While it lives, a fatal
    // report raised on the UI thread flushes today's level files before its box ends the
    // process (one raised on another thread leaves them as the last flush did: see
    // base/fatal/gluck_flush.h).
    Document();
    // Stops the pause timer, saves and closes the track, stops the receiver, then releases the
    // skins.
    ~Document() override;

    // The main skin's translation of key; the key itself when the language table lacks it.
    std::u16string translate(const std::u16string& key) const;

    // Installs a driver on the saved receiver (none when nothing usable is saved), replacing
    // the current one. When its port is lost, or does not open (a receiver switched on later),
    // a new driver on the saved receiver follows every reconnect_seconds until one opens its
    // port. A driver taken away meanwhile (by the GPS set-up), one put in its place, or none
    // after the pause switched the receiver off, ends that.
    void create_driver();
    // Installs the receiver newly accepted in the GPS set-up (none allowed) and tells the views.
    // It is renewed as the Document's own driver is once it has lost the port it opened.
    void use_driver(std::unique_ptr<gps::Driver> chosen);
    // Hands the driver to the GPS set-up, which holds it while it runs (none when there is
    // none).
    std::unique_ptr<gps::Driver> lend_driver();
    // Takes back the lent driver from a GPS set-up that accepted no new receiver, or none when
    // the set-up dropped it (a search drops a receiver that does not answer): the receiver used
    // before then gets a driver on the saved receiver, as the renewal makes. Tells the views.
    void take_back_driver(std::unique_ptr<gps::Driver> given_back);
    // New drivers made since the renewal of a switched-off driver began.
    std::int32_t renewals() const { return renewal_.renewals(); }
    // The recorder's last fix still tells where the receiver is: it was recorded after the
    // receiver last reported no position (or went away), and no longer ago than a gap between
    // fixes lasts (gps::disconnection_gap). Speed and altitude are shown only then.
    bool has_recent_fix() const;
    // false pauses: fixes are announced but not recorded, and the receiver is switched off
    // after pause_seconds. true resumes, with a new driver when the receiver was switched off.
    void set_paused(bool run);

    void on_timer_event(fundo::Timer* timer) override;
    // Logs the change and tells the views whether the receiver has a position (hint 3) or not
    // (hint 2).
    void on_gps_change(gps::Driver& source, GpsState previous) override;
    // The same for a driver that may be none: after the pause timer switched the receiver off,
    // or when the GPS set-up returned no driver.
    void announce_gps_state(const gps::Driver* reporting);
    // Tests the fix, announces it, and records it unless paused; a fix of another local day
    // after a break in the recording starts a new day's track. A fix whose date cannot be
    // right is dropped (see gps::FixDating). One off the receiver's time line, in time or place,
    // or the first of a line, waits until the fixes after it agree with it (see gps::TimeLine),
    // a longer while when it is dated another day than the device's clock shows: a line that
    // moved is recorded after a Disconnect mark. At a start that reopened today's track, the
    // receiver's seconds sent again within a minute behind its last recorded fix are dropped and
    // the track goes on; a first line further behind puts today's track into an archive of its
    // own first (as "New" does, told by take_set_aside_archive), so the day's fixes never run
    // backwards.
    void on_gps_point(gps::Driver& source, const gps::Point& point, const DateTime& time) override;

    // Adds a mark at the index of the next recorded point and saves the marks; nothing without
    // a track. A track that has no room for it (TrackMarks::has_room_for) takes no new mark: the
    // first one refused is logged, and the recording goes on without it.
    void add_mark(const std::u16string& name, std::int32_t kind, double value) override;
    // Where a pushpin set now stands: while recording with a recent fix (has_recent_fix), the
    // index of the next recorded point of today's track; while paused, the fix of the pause that
    // still tells the position (PausedFix), or the point a pushpin had it recorded as. Otherwise
    // no position is known (index -1, no fix): before the first fix of a day or of a restart,
    // after "New", with the receiver silent or switched off by the pause.
    struct PushpinPlace {
        std::int32_t index = -1;
        std::optional<gps::Point> fix;

        bool known() const { return index >= 0 || fix.has_value(); }
    };
    PushpinPlace pushpin_place() const;
    // Adds a Pushpin mark with the note where pushpin_place stood when the user pressed Pushpin,
    // saves the marks and tells the views. A paused recording records the place's fix as a point
    // of its own for it, with a Disconnect mark on it and on the next point recorded, so that it
    // adds no step to the day's distance or to a line. Otherwise the pushpin takes the place's
    // index (within the track's points); the pushpin point of the recorder is the point at that
    // index once it is recorded, so the fixes recorded while the note was typed count from there.
    // A full track takes none, as add_mark. A place where no position is known (no track, or
    // none of its points) makes the note wait for the first fix that a track takes, today's or
    // the one that fix begins, and the pushpin is set there; it waits in today's folder
    // (WaitingPushpins), so a restart meanwhile keeps it. Each pushpin is a mark of its own, also
    // beside another on its point. True when the pushpin waits.
    bool add_pushpin(const std::u16string& note, const PushpinPlace& place);
    // A pushpin with this note can be set at the place now: the waiting list has room for it
    // where no position is known, else today's track (as takes_mark).
    bool takes_pushpin(const PushpinPlace& place, const std::u16string& note = u"") const;
    // add_mark would keep a mark of this kind and name now: there is no track (nothing is
    // added), or today's track has room for it, in its count of marks and in the bytes of its
    // marks file (TrackMarks::max_file_bytes).
    bool takes_mark(std::int32_t kind, const std::u16string& name = u"") const;
    // Sorts the marks, finds the recorder's mark positions again, saves the marks file and
    // flushes the level files.
    void save_marks() override;
    // Takes the recorder's last Break mark back, saves the marks and tells the views; nothing
    // without a track or such a mark.
    void remove_stop_mark() override;
    // The marks at the recorder's run, pass and break positions; when there is none, a scratch
    // mark (reset at every call) whose changes never reach a file.
    Mark& run_mark() override;
    Mark& pass_mark() override;
    Mark& stop_mark() override;
    // A fix of this local date must start a new track: the track's date differs and its last
    // mark, of kind Break or higher, lies after its last point.
    bool is_new_track_due(const DateTime& local) const;

    // Reads "%app_path%/Settings.xml" into the settings and loads the chosen language into
    // both skin holders; writes the settings back.
    void load_settings();
    void save_settings();

    // Writes the track into its KMZ archive (file_name, or its own archive in the best track
    // folder when empty, kmz_file_name) and deletes it; see ::export_kmz for what a failure
    // leaves.
    ExportResult export_kmz(std::unique_ptr<StoredTrack>& track, const std::u16string& file_name);
    // "New": today's track goes to its archive and today's files are removed; unless
    // that failed, the recorder starts afresh and the views hear of it. `archive`, when given,
    // receives the path of the archive written.
    ExportResult close_track(std::u16string* archive = nullptr);
    // Why today's folder takes no writes (none while it does): found at the start and when a
    // write of today's track first fails; from then on no fix is recorded (see TodayWrites).
    platform::FolderRefusal today_refusal() const { return today_writes_.refusal(); }
    // The same, once, for the box that tells the user.
    std::optional<platform::FolderRefusal> take_today_refusal()
    {
        return today_writes_.take_untold();
    }
    // The archive that today's track went to since the last call, when the receiver's times came
    // to lie behind it at a restart (see on_gps_point): the main form tells the user where the
    // day went.
    std::optional<std::u16string> take_set_aside_archive();
    // The level files that today's track set aside when it opened, since the last call: they
    // held more records than an index counts (gps::Track::set_aside_levels), and the main form
    // tells the user which.
    std::vector<std::u16string> take_set_aside_levels();
    // At start-up: reopens today's track when it has a date, reads the pushpins that wait for a
    // first fix once the links of today's folder are set aside, restores its pushpin, counts its
    // distance again over what the level files hold (see DayDistance) and adds a Disconnect
    // mark, so a fix of another day starts a new track. The receiver's time line continues from
    // the track's last recorded fix. A today's folder that takes no writes is found here.
    void open_today_track();
    // The track folder on the largest volume; "" when there is none.
    std::u16string best_track_folder() const;
    // Runs the recorder on a fix about to be recorded.
    void process_point(const gps::Point& point);

    // Keeps today's track object, and its files, as they are for a view that shows it: while a
    // hold lives, a new day's track waits and the new day's fixes join today's track; the first
    // fix after the last hold ended starts the new day. A hold on any other track, or without a
    // Document, holds nothing.
    class TrackHold {
    public:
        explicit TrackHold(const StoredTrack* shown);
        ~TrackHold();
        TrackHold(const TrackHold&) = delete;
        TrackHold& operator=(const TrackHold&) = delete;

    private:
        Document* document_ = nullptr;
    };
    bool is_track_held() const { return track_holds_ > 0; }

    // What the forms read.
    vestro::Properties main_skin;
    vestro::Properties dialogs_skin;
    std::unique_ptr<gps::Driver> driver;
    // Today's track on "%app_path%/tracks/today/track"; none between "New" and the next fix.
    std::unique_ptr<StoredTrack> track;
    RecorderState recorder;
    bool paused = false;
    fundo::Timer pause_timer;
    std::u16string language = u"English";
    std::int32_t unit_system = 0;
    bool view_icons = false;
    std::int32_t view_mode = 0;

private:
    std::int32_t recorded_point_count() override;
    void send_hint(std::int32_t code) override;

    void install_saved_driver(gps::DriverCommPort::Logging logging);
    void watch_for_switched_off();
    void reconnect();
    std::optional<gps::Point> dated_fix(const gps::Point& point);
    gps::TimeLine::ClockDate clock_date_of(const gps::Point& fix) const;
    void set_aside_track_ahead();
    void mark_gap(std::int32_t kind);
    void take_fix(const gps::Point& fix);
    bool record_fix(const gps::Point& fix, std::int32_t gap_kind = mark_kind_disconnect);
    bool record_paused_point(const gps::Point& fix);
    void place_waiting_pushpins();
    void send_gps_state_hint(const gps::Driver* reporting);
    bool prepare_track_for(const DateTime& local);
    bool archive_finished_track();
    bool is_reset_retry_due(const DateTime& local) const;
    bool is_waiting_track_due(const DateTime& local) const;
    void reopen_track();
    void create_today_track();
    bool begin_new_track(const DateTime& local);
    void flush_when_due();
    void flush_level_files();
    void save_day_distance();
    void recount_day_distance();
    void log_marks_full();
    // Puts the mark into today's track and saves the marks; false (logged) when it is full.
    bool put_mark(const Mark& mark);
    Mark& mark_at(std::int32_t position);
    TrackTexts track_texts() const;

    // Which dates a fix may carry, and which fixes continue the receiver's time line.
    gps::FixDating fix_dating_;
    gps::TimeLine time_line_;
    // Where today's track went when the receiver's times lay behind it, until the form tells.
    std::optional<std::u16string> set_aside_archive_;
    // Level files today's track set aside when it opened, until the form tells.
    std::vector<std::u16string> set_aside_levels_;
    // The time line moved, or a fix was left out while paused: the next recorded fix follows a
    // gap.
    bool gap_pending_ = false;
    // A refused date was logged since the last fix dated right.
    bool date_refusal_logged_ = false;
    // The receiver reported no position (or there was none) after the last recorded fix.
    bool position_lost_ = false;
    // Since the last recorded fix.
    Stopwatch fix_age_;
    // Where a pushpin set while paused stands.
    PausedFix paused_fix_;
    // Whether today's folder takes writes.
    TodayWrites today_writes_;
    // Runs while the driver is off after its port was lost or did not open.
    fundo::Timer reconnect_timer_;
    // Whose driver it holds and how the renewal of a switched-off one goes.
    DriverRenewal renewal_;
    // Since the last flush of the level files.
    Stopwatch flush_stopwatch_;
    // The day's distance as the last flush of the level files left it.
    DayDistance day_distance_{today_distance_path};
    // A new track was due but today's files could not be emptied; the next fix tries again.
    bool reset_pending_ = false;
    // Views that show today's track now, and a new day's track that waits for them.
    std::int32_t track_holds_ = 0;
    bool new_track_waiting_ = false;
    // The refusal of a mark beyond the bound was logged for this track.
    bool marks_full_logged_ = false;
    // The notes of pushpins asked for where no position was known, which the first fix sets;
    // kept in today's folder, so that they outlive an exit.
    WaitingPushpins waiting_pushpins_{waiting_pushpins_path};
};
