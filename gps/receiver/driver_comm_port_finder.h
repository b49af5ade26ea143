#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fundo/timer.h"
#include "gps/receiver/driver.h"
#include "gps/receiver/port_settings.h"

namespace gps {

class DriverCommPort;

// Finds a receiver by itself: probes the candidate ports one after the other with a
// search-mode DriverCommPort (which tries the standard speeds in turn) and stops at the first
// port whose receiver answers (gives fixes, or reports that it has none for now). The port of a
// receiver in use, which its driver holds open for itself, is left out. UI thread only.
//
// Timeline: the first probe starts 18 s after construction (a 9 s start, then a 9 s gap); each
// probe runs at most 21 s; the next follows after 1 s, after 9 s when the port was virtual, or
// at once when the probe reported NO_GPS. After the last candidate the listener hears progress
// 1.0 and on_finder_not_found.
//
// Progress is the share of the search's expected time that has passed: the opening wait, and
// for each candidate whose device is there a whole probe with the gap after it (a port without
// a device fails at once and takes none). It is reported as it rises, every half second while
// the search waits and when a probe starts, so a search of ports that are not there fills the
// bar in its 18 s instead of leaving it empty until the end.
class DriverCommPortFinder : public fundo::Timer::Listener, public Driver::Listener {
public:
    // What a search reports. The listener may delete the finder inside on_finder_not_found and
    // on_finder_found.
    class FinderListener : public virtual Driver::Listener {
    public:
        // The search ended without a receiver.
        virtual void on_finder_not_found(DriverCommPortFinder& finder) = 0;
        // The part of the search done, from 0 to 1.
        virtual void on_finder_progress(DriverCommPortFinder& finder, double fraction) = 0;
        // A receiver answered on `settings` (the speed in use). `driver` now belongs to the
        // listener, which keeps it or deletes it; it is called after the driver's own callback
        // has returned, so deleting it here is safe. To decline and search on, delete it and
        // call resume_search.
        virtual void on_finder_found(DriverCommPortFinder& finder, const PortSettings& settings,
                                     DriverCommPort* driver) = 0;
    };

    // Seconds before the first probe and between probes.
    static constexpr double start_gap_seconds = 9.0;
    // Gap after a probe of a port that is not virtual.
    static constexpr double short_gap_seconds = 1.0;
    // Seconds a probe may run.
    static constexpr double probe_seconds = 21.0;
    // Seconds between two reports of the progress while the search waits.
    static constexpr double progress_interval_seconds = 0.5;

    // Publishes the serial devices present, builds the candidates but `port_in_use` (the port
    // of a receiver that goes on recording meanwhile: a second open of it fails, or, on a
    // virtual port, finds that same receiver) and starts the first wait.
    explicit DriverCommPortFinder(FinderListener* listener,
                                  const std::u16string& port_in_use = u"");
    ~DriverCommPortFinder() override;

    // The ports "COM4:", "COM2:", "COM1:", "COM3:", "COM5:" ... "COM20:", then the active
    // drivers' ports whose "Name" begins with "COM" or "BTC", the multiplexer's port first when
    // there is one; speed 0 and not virtual.
    static std::vector<PortSettings> build_candidates();
    // A receiver speaks on the driver's port at its speed: it gives fixes (gives_fixes), or
    // reports that it has none for now (NO_POSITION), as a receiver indoors does.
    static bool answers(const Driver& driver);

    // Ends the search now: deletes the probe, reports progress 1.0 and on_finder_not_found.
    void finish_not_found();
    // After a declined receiver: searches on with the next candidate.
    void resume_search();

    bool is_stopped() const { return stopped_; }
    const std::vector<PortSettings>& candidates() const { return candidates_; }
    std::int32_t current_index() const { return current_index_; }
    // The probe listening now; null between probes and once a receiver was found.
    const DriverCommPort* probe() const { return probe_.get(); }
    // True when only the passing of time moves the search on: between probes, and while the
    // probe's port is open and it steps through the speeds. False while a probe's reader is
    // opening its port or has just lost it, which happens in real time, and once stopped.
    bool waits_on_clock() const;

    void on_timer_event(fundo::Timer* timer) override;
    void on_gps_change(Driver& driver, GpsState previous) override;
    void on_gps_point(Driver& driver, const Point& point, const DateTime& time) override {}
    void on_nmea_sentence(Driver& driver, const std::u16string& text) override {}

private:
    void next_candidate();
    void on_next_probe();
    void on_time_up();
    void hand_over_found();
    PortSettings* candidate_named(const std::u16string& port);
    // The seconds each stage is expected to take: the opening wait, then each candidate's.
    std::vector<double> expected_stages() const;
    double expected_seconds(std::size_t candidate) const;
    void begin_stage();
    void on_progress_tick();
    void report_progress();

    double probe_time_ = probe_seconds;
    double gap_ = start_gap_seconds;
    std::int32_t current_index_ = -1;
    bool stopped_ = false;
    std::vector<PortSettings> candidates_;
    std::unique_ptr<DriverCommPort> probe_;
    // The probe that found a receiver, until it is handed over.
    std::unique_ptr<DriverCommPort> found_;
    std::u16string found_port_;
    fundo::Timer time_up_timer_;
    fundo::Timer next_probe_timer_;
    fundo::Timer found_timer_;
    fundo::Timer progress_timer_;
    FinderListener* listener_;
    // The search's course, for its progress.
    std::vector<double> expected_;
    double expected_total_ = 0;
    double expected_done_ = 0;
    std::size_t stage_ = 0;
    std::uint32_t stage_started_ = 0;
    double reported_ = 0;
};

} // namespace gps
