#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "gps/nmea/cs_gga.h"
#include "gps/nmea/cs_gsa.h"
#include "gps/nmea/cs_gsv.h"
#include "gps/nmea/cs_rmc.h"
#include "gps/receiver/driver.h"

namespace gps {

// A receiver that speaks NMEA 0183 over a byte stream. It frames the sentences (from "$" to CR
// or LF, with a mandatory "*hh" checksum), parses RMC, GGA, GSV and GSA, groups the sentences
// of one second (an epoch) into one point, and tells its listener. It knows nothing of ports:
// a port driver derives from it and feeds it the bytes it reads, on the UI thread.
//
// An epoch is opened by the RMC or GGA sentence that brings a new time of day; it is closed,
// and its point handed over, when the next one brings another time, or when the sentence type
// that opened it, or a type already seen in it, comes again. Only a point whose date an RMC
// with status A has set is handed over, so an epoch without a valid RMC never reaches the
// listener. The last epoch before the port is lost has no next one to close it: switch_off
// hands it over when it is complete (its valid RMC and its GGA came, or its RMC from a receiver
// that has sent no GGA).
//
// Real receivers leave GGA fields empty, and a field left empty is unknown, not 0. A GGA
// without a fix quality leaves the epoch's RMC to tell whether there is a position. A GGA that
// has a fix but leaves its count of satellites empty, or sends 0, refuses no fix for it: the
// point is marked as of an unknown count, and so is the point of an epoch without a GGA at all
// (receivers that send RMC alone, or leave GGA out of some epochs). A GGA with quality 0 still
// means no position. A receiver that sends no GGA reports its position by RMC alone: its
// status A is POSITION, V is NO_POSITION.
//
// A receiver of several constellations may send an RMC and a GGA per constellation, each with
// its own talker (GP, GL, GA, GB, BD, GN...) and the same time of day. Such a sentence, of a
// type already taken into the epoch from another talker at that time, adds nothing and does
// not close the epoch: the first talker's values stand, and the epoch yields one fix.
//
// A listener may replace the listener from within a call, but must neither feed bytes to the
// driver nor delete it there.
class DriverNMEA : public Driver {
public:
    // Longest run kept while waiting for the end of a sentence.
    static constexpr std::size_t max_pending = 1000;

    // State UNKNOWN, no satellites, default points; `listener` may be null.
    explicit DriverNMEA(Listener* listener);
    ~DriverNMEA() override;

    // Replaces the listener (null allowed).
    void set_listener(Listener* listener);

    // Takes the next bytes of the stream and processes every sentence they complete.
    void process_bytes(const char* bytes, std::size_t count);

    // Hands the accumulated point over (when it carries a date) and starts a new epoch.
    void send_point();

    // The port is lost: the complete epoch in hand is handed over, then state NO_GPS, no
    // satellites; the listener hears of it once.
    void switch_off();

    GpsState get_state() const override;
    bool is_dgps() const override;
    std::uint64_t reserved() const override;
    Point& get_last_point(Point& out) const override;
    const SatelliteList& get_satellites() const override;

private:
    enum class Opener { rmc, gga };

    // The first sentence of one type (RMC or GGA) taken into the current epoch.
    struct FirstOfType {
        bool taken = false;
        char talker[2] = {};
        DateTime time;
    };

    // Processes every complete sentence of [begin, end) and returns how many of its bytes are
    // done with; the rest begins a sentence still waiting for its end.
    std::size_t frame(const char* begin, const char* end);
    void process_sentence(const char* text, std::size_t length);
    void notify_sentence(const char* text, std::size_t length);
    void on_rmc(const char* text, std::size_t length);
    void on_gga(const char* text, std::size_t length);
    bool on_gsa(const char* text, std::size_t length);
    void take_gga_state();
    void take_gga_satellites();
    void take_unknown_satellites();
    // Closes the epoch when `time` (the time of day of a sentence of type `type`) does not
    // belong to it; `type` then opens the next one.
    void test_epoch(const DateTime& time, Opener type, bool seen_before);
    // True when the sentence `text` of time of day `time` repeats `first` from another talker.
    static bool from_other_talker(const char* text, const DateTime& time, const FirstOfType& first);
    static void note_first(const char* text, const DateTime& time, FirstOfType& first);
    // An RMC with status A gave the epoch its date.
    bool is_dated() const;
    bool is_epoch_complete() const;
    // The local time at which points are handed over: read once for all that one read of bytes
    // completes, which arrive together.
    DateTime handover_time();
    void log_point() const;

    CSRMC rmc_;
    CSGGA gga_;
    CSGSA gsa_;
    CSGSV gsv_;
    Opener opener_ = Opener::rmc;
    FirstOfType first_rmc_;
    FirstOfType first_gga_;
    Point accumulated_;
    std::string pending_;
    SatelliteList satellites_;
    Point last_point_;
    GpsState state_ = GpsState::UNKNOWN;
    bool dgps_ = false;
    // The epoch's GGA left its fix quality empty.
    bool gga_without_quality_ = false;
    // A GGA came from this receiver: its epochs are complete only with theirs.
    bool gga_heard_ = false;
    Listener* listener_;
    // The text of the sentence in hand for on_nmea_sentence, kept to spare an allocation each.
    std::u16string sentence_text_;
    bool in_read_ = false;
    std::optional<DateTime> read_time_;
};

} // namespace gps
