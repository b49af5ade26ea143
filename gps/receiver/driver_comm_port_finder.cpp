/*
 * Searches the serial ports for a receiver by probing them one at a time with search-mode
 * DriverCommPort drivers that report to this finder. Candidates are a fixed list of numbered ports
 * plus the active COM and BTC ports in the registry. The multiplexer's port is put first. Four
 * timers drive the search: time_up ends a probe, and next_probe starts the next one after a gap.
 * found hands an answering driver to the listener, and progress reports the share of expected time
 * passed. stopped_ freezes everything but the hand-over once a receiver answers.
 */
#include "gps/receiver/driver_comm_port_finder.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "base/os/log.h"
#include "base/os/registry.h"
#include "base/os/time.h"
#include "gps/receiver/driver_comm_port.h"
#include "gps/receiver/gps_state.h"
#include "platform/device/serial_port.h"

namespace gps {

namespace {

// The order numbered ports are tried in: COM4, COM2, COM1 and COM3 first, then 5 to 20 with 11
// before 10.
const int numbered_ports[] = {4,  2,  1,  3,  5,  6,  7,  8,  9,  11,
                              10, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// For example, 4 gives "COM4:". The digits are ASCII, so widening each char to char16_t is exact.
std::u16string numbered_port(int number)
{
    std::u16string name = u"COM";
    for (char c : std::to_string(number))
        name += static_cast<char16_t>(c);
    return name + u":";
}

bool is_named(const std::vector<PortSettings>& list, const std::u16string& port)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const PortSettings& candidate) { return candidate.port == port; });
}

PortSettings candidate_of(const std::u16string& port)
{
    PortSettings settings;
    settings.port = port;
    return settings;
}

bool is_port_name(const std::u16string& name)
{
    // On a name shorter than three characters, compare sees the shorter text and does not match,
    // so such names are rejected.
    return name.compare(0, 3, u"COM") == 0 || name.compare(0, 3, u"BTC") == 0;
}

} // namespace

DriverCommPortFinder::DriverCommPortFinder(FinderListener* listener,
                                           const std::u16string& port_in_use)
    : time_up_timer_(this), next_probe_timer_(this), found_timer_(this), progress_timer_(this),
      listener_(listener)
{
    platform::publish_serial_devices();
    candidates_ = build_candidates();
    // The port a working driver already holds is left out, as another holder makes an open fail.
    if (!port_in_use.empty())
        std::erase_if(candidates_, [&](const PortSettings& c) { return c.port == port_in_use; });
    expected_ = expected_stages();
    expected_total_ = std::accumulate(expected_.begin(), expected_.end(), 0.0);
    stage_started_ = os::tick_count();
    // The first tick comes after start_gap_seconds and goes through on_time_up, which, with no
    // probe yet, schedules the first probe after gap_.
    time_up_timer_.start(start_gap_seconds);
    progress_timer_.start(progress_interval_seconds);
}

DriverCommPortFinder::~DriverCommPortFinder()
{
    // Deleting each driver stops and joins its reader.
    probe_.reset();
    found_.reset();
    time_up_timer_.cancel();
    next_probe_timer_.cancel();
    found_timer_.cancel();
    progress_timer_.cancel();
}

std::vector<PortSettings> DriverCommPortFinder::build_candidates()
{
    std::vector<PortSettings> list;
    for (int number : numbered_ports)
        list.push_back(candidate_of(numbered_port(number)));
    const std::u16string active = platform::serial_ports_key;
    for (const std::u16string& sub : os::registry_enum_subkeys(active)) {
        std::u16string name;
        if (!os::registry_read_string(active + u"\\" + sub, u"Name", name))
            continue;
        // A registry port is added only when its name starts with COM or BTC and is not already
        // listed, so each name appears once.
        if (is_port_name(name) && !is_named(list, name))
            list.push_back(candidate_of(name));
    }
    std::u16string multiplexer;
    // The multiplexer's port is removed from where it stood and put at the front, so it is probed
    // once, and first.
    if (os::registry_read_string(multiplexer_key, u"DriverInterface", multiplexer)) {
        const auto same = std::find_if(
            list.begin(), list.end(), [&](const PortSettings& c) { return c.port == multiplexer; });
        if (same != list.end())
            list.erase(same);
        list.insert(list.begin(), candidate_of(multiplexer));
    }
    return list;
}

bool DriverCommPortFinder::answers(const Driver& driver)
{
    const GpsState state = driver.get_state();
    // A receiver also answers with NO_POSITION: it is talking even without a position.
    return gives_fixes(state) || state == GpsState::NO_POSITION;
}

void DriverCommPortFinder::finish_not_found()
{
    probe_.reset();
    progress_timer_.cancel();
    // Full progress is reported before the not-found call, so the listener sees 1.0 even when the
    // expected time was not used up.
    listener_->on_finder_progress(*this, 1.0);
    listener_->on_finder_not_found(*this);
}

void DriverCommPortFinder::resume_search()
{
    stopped_ = false;
    // Fires time_up at once, so the search moves to the candidate after the current one, or ends
    // if that was the last.
    time_up_timer_.start(0);
    progress_timer_.start(progress_interval_seconds);
}

bool DriverCommPortFinder::waits_on_clock() const
{
    if (stopped_)
        return false;
    // True while the search moves only on timers: between probes, or while a probe still steps
    // through speeds.
    return !probe_ || probe_->is_stepping_baud();
}

void DriverCommPortFinder::on_timer_event(fundo::Timer* timer)
{
    // The hand-over runs even with stopped_ set, since finding a receiver is what sets it.
    if (timer == &found_timer_) {
        hand_over_found();
        return;
    }
    if (stopped_)
        return;
    // Progress ticks stop with the search and restart in resume_search.
    if (timer == &progress_timer_) {
        on_progress_tick();
        return;
    }
    os::log() << u"DriverCommPortFinder::on_timer_event\n";
    if (timer == &next_probe_timer_)
        on_next_probe();
    else if (timer == &time_up_timer_)
        on_time_up();
}

void DriverCommPortFinder::on_next_probe()
{
    next_probe_timer_.cancel();
    next_candidate();
    begin_stage();
    // The probe's time limit starts with it. Its end, or a NO_GPS from the probe, comes back
    // through on_time_up.
    time_up_timer_.start(probe_time_);
}

void DriverCommPortFinder::on_time_up()
{
    time_up_timer_.cancel();
    // After the last candidate's probe the search ends; no port is probed twice.
    if (current_index_ == static_cast<std::int32_t>(candidates_.size()) - 1) {
        finish_not_found();
        return;
    }
    os::log() << u"DriverCommPortFinder::on_timer_event timer before reset\n";
    os::log().flush();
    // The gap before the next probe is 0 when the probe reported NO_GPS, so a failed port costs no
    // wait. It is short_gap_seconds after a non-virtual port and start_gap_seconds after a virtual
    // one. It is read before the probe is deleted.
    if (gap_ != 0 && probe_ && !probe_->get_port_settings().is_virtual)
        gap_ = short_gap_seconds;
    probe_.reset();
    next_probe_timer_.start(gap_);
    // Reset, so the next gap starts from the long value unless the next probe changes it.
    gap_ = start_gap_seconds;
}

void DriverCommPortFinder::next_candidate()
{
    ++current_index_;
    const std::u16string& port = candidates_[static_cast<std::size_t>(current_index_)].port;
    // Each probe is in search mode at rate_table[0], not marked virtual until its reader tests the
    // port, and reports to this finder.
    auto next = std::make_unique<DriverCommPort>(
        this, PortSettings(port, DriverCommPort::rate_table[0], false), true);
    probe_ = std::move(next);
    probe_time_ = probe_seconds;
    os::log() << u"GPS searching " << port << u"\n";
    os::log() << u"Slow mode port = " << current_index_ << u"\n";
    os::log().flush();
}

void DriverCommPortFinder::on_gps_change(Driver& driver, GpsState previous)
{
    // Changes from anything but the current probe are ignored, including a found driver calling
    // before its hand-over, since probe_ is then empty.
    if (stopped_ || !probe_ || &driver != static_cast<Driver*>(probe_.get()))
        return;
    const PortSettings settings = probe_->get_port_settings();
    const GpsState state = driver.get_state();
    os::log() << u"DriverCommPortFinder::on_gps_change " << settings.port << u" "
              << gps_state_name(state) << u"\n";
    PortSettings* candidate = candidate_named(settings.port);
    // A probe that cannot open, or loses, its port marks an untested candidate as failed and ends
    // its probe at once with no gap.
    if (state == GpsState::NO_GPS) {
        if (candidate && candidate->baud_rate == 0)
            candidate->baud_rate = PortSettings::failed_baud_rate;
        time_up_timer_.start(0);
        gap_ = 0;
        return;
    }
    if (!answers(driver))
        return;
    // A baud_rate of 0 marks a candidate still untested; one already failed or taken is not taken
    // again.
    if (!candidate || candidate->baud_rate != 0)
        return;
    // The candidate takes the probe's port, the speed that answered, and whether the port is
    // virtual.
    candidate->assign(settings);
    time_up_timer_.cancel();
    stopped_ = true;
    // This keeps the answering speed and stops the probe from ending itself after its steps.
    probe_->stop_baud_steps();
    os::log() << u"stop_searching\n";
    // Handed over from a timer: the listener may delete the driver, which must not happen
    // inside the driver's own call to this finder.
    found_port_ = settings.port;
    found_ = std::move(probe_);
    found_timer_.start(0);
}

void DriverCommPortFinder::hand_over_found()
{
    found_timer_.cancel();
    if (!found_)
        return;
    const PortSettings* candidate = candidate_named(found_port_);
    // The candidate's settings, assigned when found, are preferred; the driver's own settings
    // serve when no candidate has the name.
    const PortSettings settings = candidate ? *candidate : found_->get_port_settings();
    // Ownership passes to the listener, which may delete the driver.
    DriverCommPort* driver = found_.release();
    listener_->on_finder_found(*this, settings, driver);
}

// --- Progress ---------------------------------------------------------------------------------

std::vector<double> DriverCommPortFinder::expected_stages() const
{
    std::vector<double> stages;
    // Stage 0 is the wait before the first probe: one start gap with no candidates, else two.
    // Stage i + 1 is candidate i.
    stages.push_back(candidates_.empty() ? start_gap_seconds : 2 * start_gap_seconds);
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        stages.push_back(expected_seconds(i));
    return stages;
}

// A port whose device is not there fails at once; one that is there may listen for the whole
// probe, and the gap follows it unless it is the last.
double DriverCommPortFinder::expected_seconds(std::size_t candidate) const
{
    const std::u16string& port = candidates_[candidate].port;
    const std::optional<platform::SerialDevice> device = platform::serial_device_of(port);
    if (!device || !platform::serial_port_exists(port))
        return 0;
    if (candidate + 1 == candidates_.size())
        return probe_seconds;
    return probe_seconds + (device->is_virtual ? start_gap_seconds : short_gap_seconds);
}

// The stages before the probe that starts now are done, whatever time they took.
void DriverCommPortFinder::begin_stage()
{
    // For candidate 0, stage_ is 1 and expected_done_ is expected_[0], however long the opening
    // wait took.
    stage_ = static_cast<std::size_t>(current_index_ + 1);
    expected_done_ = std::accumulate(expected_.begin(),
                                     expected_.begin() + static_cast<std::ptrdiff_t>(stage_), 0.0);
    stage_started_ = os::tick_count();
    report_progress();
}

void DriverCommPortFinder::on_progress_tick()
{
    report_progress();
    progress_timer_.start(progress_interval_seconds);
}

// The share of the expected time passed, a stage counting no more than expected of it; only a
// rise is told.
void DriverCommPortFinder::report_progress()
{
    const double elapsed = static_cast<std::int32_t>(os::tick_count() - stage_started_) / 1000.0;
    // Example: 10 s of stages done, and a stage expected at 6 s that has run 9 s, in a 40 s total.
    // That gives (10 + 6) / 40 = 0.4 until the next stage begins.
    const double passed = expected_done_ + std::clamp(elapsed, 0.0, expected_[stage_]);
    const double fraction = std::min(passed / expected_total_, 1.0);
    if (fraction <= reported_)
        return;
    reported_ = fraction;
    listener_->on_finder_progress(*this, fraction);
}

PortSettings* DriverCommPortFinder::candidate_named(const std::u16string& port)
{
    const auto found = std::find_if(candidates_.begin(), candidates_.end(),
                                    [&](const PortSettings& c) { return c.port == port; });
    // The pointer stays valid because candidates_ is not resized after construction.
    return found == candidates_.end() ? nullptr : &*found;
}

} // namespace gps
