// The sentence layer as the port driver drives it: framing, checksums, epochs, states and the
// satellite table. Every stream is also fed split at each byte boundary and byte by byte: a
// read from a port may end anywhere.

#include "gps/nmea/driver_nmea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gps/geo/geodesy.h"
#include "gps/receiver/driver_comm_port_finder.h"
#include "nmea_test_support.h"

namespace {

using nmea_test::Recorder;
using nmea_test::sentence;

struct Outcome {
    Recorder recorder;
    GpsState state = GpsState::UNKNOWN;
    bool dgps = false;
    gps::SatelliteList satellites;
};

// Feeds `stream` in pieces that end at `cuts` (ascending positions) and then the rest.
void feed(const std::string& stream, const std::vector<std::size_t>& cuts, Outcome& run)
{
    // Each feed builds a fresh driver on the run's own recorder, so nothing carries over between
    // the whole-stream feed and any split feed. The cuts must ascend and none may pass
    // stream.size(), or the length cut - from wraps around.
    gps::DriverNMEA driver(&run.recorder);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        // With cuts {3, 7} on a 10-byte stream, this loop passes bytes [0,3) and then [3,7), and
        // the call below passes [7,10).
        driver.process_bytes(stream.data() + from, cut - from);
        from = cut;
    }
    // The last piece is whatever follows the final cut. With no cuts it is the whole stream.
    driver.process_bytes(stream.data() + from, stream.size() - from);
    // State, DGPS flag and table are read only after the last byte, so they describe where the
    // stream left the driver, not any moment within it.
    run.state = driver.get_state();
    run.dgps = driver.is_dgps();
    run.satellites = driver.get_satellites();
}

// Speed, course and HDOP are compared with exact ==. A split feed parses the very same text, so it
// must give the same values bit for bit.
bool same_points(const gps::Point& a, const gps::Point& b)
{
    return gps::points_equal(a, b) && a.time.equals(b.time) && a.speed == b.speed &&
           a.course == b.course && a.hdop == b.hdop && a.satellites == b.satellites;
}

// Entries are compared by position, so equal tables also have the same length and the same order.
// The satellite number is the index, not a field.
bool same_tables(const gps::SatelliteList& a, const gps::SatelliteList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].elevation != b[i].elevation || a[i].azimuth != b[i].azimuth ||
            a[i].snr != b[i].snr || a[i].used != b[i].used) {
            return false;
        }
    }
    return true;
}

// The size checks use ASSERT so the loops below never index past the shorter list. `how` labels
// every failure with the split that caused it.
void expect_same_run(const Outcome& whole, const Outcome& split, const std::string& how)
{
    ASSERT_EQ(split.recorder.points.size(), whole.recorder.points.size()) << how;
    for (std::size_t i = 0; i < whole.recorder.points.size(); ++i) {
        EXPECT_TRUE(same_points(split.recorder.points[i], whole.recorder.points[i])) << how;
    }
    ASSERT_EQ(split.recorder.changes.size(), whole.recorder.changes.size()) << how;
    for (std::size_t i = 0; i < whole.recorder.changes.size(); ++i) {
        // Each change must match in its previous state, its new state and the table handed with
        // it. Only a split that changes nothing about when changes fire passes.
        EXPECT_EQ(split.recorder.changes[i].previous, whole.recorder.changes[i].previous) << how;
        EXPECT_EQ(split.recorder.changes[i].state, whole.recorder.changes[i].state) << how;
        EXPECT_TRUE(
            same_tables(split.recorder.changes[i].satellites, whole.recorder.changes[i].satellites))
            << how;
    }
    // The reported sentence texts must match in number, order and content.
    EXPECT_EQ(split.recorder.sentences, whole.recorder.sentences) << how;
    EXPECT_EQ(split.state, whole.state) << how;
    EXPECT_EQ(split.dgps, whole.dgps) << how;
    EXPECT_TRUE(same_tables(split.satellites, whole.satellites)) << how;
}

// Feeds the stream whole and checks it, then split at every boundary and byte by byte, which
// must give the same events.
Outcome run_everywhere(const std::string& stream)
{
    // The whole-stream run is the reference that every other feed is measured against.
    Outcome whole;
    feed(stream, {}, whole);
    // Cuts run from 1 to size-1, giving every two-piece split. A cut at 0 or at the end would only
    // add an empty call. A 10-byte stream gets 9 two-piece feeds here.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        Outcome split;
        feed(stream, {cut}, split);
        expect_same_run(whole, split, "split at " + std::to_string(cut));
    }
    // `every` holds 1..size-1, so the bytewise feed makes one process_bytes call per byte, the
    // last one through feed's final call.
    std::vector<std::size_t> every;
    for (std::size_t cut = 1; cut < stream.size(); ++cut)
        every.push_back(cut);
    Outcome bytewise;
    feed(stream, every, bytewise);
    expect_same_run(whole, bytewise, "byte by byte");
    // The whole-stream outcome is returned so each test states its expectations once, after every
    // split has been shown to agree with it.
    return whole;
}

// Each element already ends with its checksum and line end, so plain concatenation gives a valid
// stream.
std::string join(const std::vector<std::string>& sentences)
{
    std::string stream;
    for (const std::string& s : sentences)
        stream += s;
    return stream;
}

// Speed 3.252 and course 92.308 are fixed, and the position is north and west. Status 'V' makes
// the sentence void. The date is ddmmyy, as the Epochs tests read it: "180320" gives 18 March
// 2020.
std::string rmc(const char* time, char status = 'A', const char* date = "180320",
                const char* lat = "4134.49821229", const char* lon = "09345.03351845")
{
    return sentence(std::string("GPRMC,") + time + "," + status + "," + lat + ",N," + lon +
                    ",W,3.252,92.308," + date + ",11.5985,E,D");
}

// A GGA whose quality, count, HDOP and altitude are given as the receiver writes them, empty
// fields included.
std::string gga_fields(const char* time, const std::string& quality, const char* satellites,
                       const char* hdop, const char* altitude)
{
    // The GGA position differs from the RMC default only in its last digits (34.49822493 against
    // 34.49821229). That difference lets a test tell whose position a point kept.
    return sentence(std::string("GPGGA,") + time + ",4134.49822493,N,09345.03347183,W," + quality +
                    "," + satellites + "," + hdop + "," + altitude + ",M,-31.442,M,7.6,0133");
}

std::string gga(const char* time, int quality = 1, const char* satellites = "09",
                const char* altitude = "278.020")
{
    // HDOP is always "1.0". The quality is written as a number, so gga(t, 0) gives a no-fix GGA
    // and gga(t, 2) a differential one.
    return gga_fields(time, std::to_string(quality), satellites, "1.0", altitude);
}

// The same sentence from another talker (two letters), with its checksum redone.
std::string from(const char* talker, const std::string& sentence_text)
{
    // body is the text between '$' and '*'. Overwriting its first two characters swaps the talker,
    // so "GPRMC,..." becomes "GARMC,...", and sentence() computes a fresh checksum. The input must
    // start with '$' and contain '*'.
    std::string body = sentence_text.substr(1, sentence_text.find('*') - 1);
    body.replace(0, 2, talker);
    return sentence(body);
}

// ---- Framing ----------------------------------------------------------------------------------

TEST(Framing, Checksums)
{
    const std::string body = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    const std::string good = sentence(body); // "*47"
    // sentence() appends "*hh" and a CR LF. This pins it to a known checksum before any case
    // relies on it.
    ASSERT_EQ(good.substr(good.size() - 5), "*47\r\n");
    // Each stream holds one candidate sentence. An accepted one must reach the listener exactly
    // once and move the state off UNKNOWN; a rejected one must do neither.
    const struct {
        std::string stream;
        bool accepted;
    } cases[] = {
        {good, true},
        {sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), true}, // "*39"
        {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n", true},
        {"$GPRMC,,V,,,,,,,,,,N*53\r\n", true},
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3b\r\n", true}, // lower-case digits
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3B\r\n", true},
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3C\r\n", false}, // wrong value
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3\r\n", false},  // one digit
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3G\r\n", false}, // not a digit
        {"$GPTXT,01,01,02,ANTSTATUS=OK3B\r\n", false},  // no "*"
        {"$GPTXT,01,01,02,ANTSTATUS=OK\r\n", false},    // no checksum at all
        {"$GPBOD,,T,,M,,*\r\n", false},
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3B\n", true}, // LF alone ends a sentence
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3B\r", true}, // so does CR alone
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3B", false},  // not ended yet
        {"$A*41\r\n", false},                        // 5 characters: too short
        {"$AB*03\r\n", true},                        // 6 characters: the shortest
    };
    for (const auto& c : cases) {
        // run_everywhere also checks that every split of the case gives the same verdict, so a
        // checksum or line end arriving in its own call is covered too.
        const Outcome run = run_everywhere(c.stream);
        EXPECT_EQ(run.recorder.sentences.size(), c.accepted ? 1u : 0u) << c.stream;
        EXPECT_EQ(run.state != GpsState::UNKNOWN, c.accepted) << c.stream;
    }
}

TEST(Framing, SentenceTextRunsFromDollarToStar)
{
    // Bytes beyond ASCII go through the code page wherever they stand in the sentence.
    const Outcome run = run_everywhere("noise\r\n" + sentence("GPTXT,01,01,02,\xe9t\xe9") + "\n\n" +
                                       sentence("GPZDA,201530.00,04,07,2002,00,00") +
                                       sentence("GPTXT,01,01,02,ANTSTATUS=OK\xb0") +
                                       sentence("GPTXT,01,01,02,ANT\xb0STATUS=OK"));
    // The reported texts run from '$' up to but not including '*'. The noise before the first '$'
    // and the empty lines from "\n\n" produce no sentence.
    ASSERT_EQ(run.recorder.sentences.size(), 4u);
    EXPECT_EQ(run.recorder.sentences[0], u"$GPTXT,01,01,02,\u00e9t\u00e9");
    EXPECT_EQ(run.recorder.sentences[1], u"$GPZDA,201530.00,04,07,2002,00,00");
    EXPECT_EQ(run.recorder.sentences[2], u"$GPTXT,01,01,02,ANTSTATUS=OK\u00b0");
    EXPECT_EQ(run.recorder.sentences[3], u"$GPTXT,01,01,02,ANT\u00b0STATUS=OK");
    // TXT and ZDA carry no fix, so the only change is UNKNOWN to NO_DATA, fired at the first
    // accepted sentence.
    ASSERT_EQ(run.recorder.changes.size(), 1u);
    EXPECT_EQ(run.recorder.changes[0].previous, GpsState::UNKNOWN);
    EXPECT_EQ(run.recorder.changes[0].state, GpsState::NO_DATA);
}

TEST(Framing, SentenceCutShortByTheNextOneDoesNotTakeItAlong)
{
    // The GGA and the "$GP" are never finished. Each new '$' restarts the sentence, so both
    // partial texts are dropped rather than glued onto the GLL or the TXT.
    const std::string stream = "$GPGGA,030130" +
                               sentence("GPGLL,2638.1728,N,08011.3893,W,030131.000,A,A") + "$GP" +
                               sentence("GPTXT,1");
    const Outcome run = run_everywhere(stream);
    ASSERT_EQ(run.recorder.sentences.size(), 2u);
    EXPECT_EQ(run.recorder.sentences[0], u"$GPGLL,2638.1728,N,08011.3893,W,030131.000,A,A");
    EXPECT_EQ(run.recorder.sentences[1], u"$GPTXT,1");
}

TEST(Framing, RunWithoutEndKeepsItsLast1000Characters)
{
    // tail is "$GPTXT," followed by 200 'b', then "*hh\r\n": 212 characters in all. Its first 207
    // are the text the listener should get.
    const std::string tail = sentence("GPTXT," + std::string(200, 'b'));
    // The "$" of the sentence lies within the last 1000 characters of a 1500-character run.
    const std::string kept = "$GPJNK," + std::string(1500 - 7 - (tail.size() - 5), 'a') +
                             tail.substr(0, tail.size() - 5);
    ASSERT_EQ(kept.size(), 1500u);
    // Here it lies 400 characters in, and is gone when the rest arrives.
    const std::string long_body = "GPTXT," + std::string(1093, 'c');
    // lost_tail minus its last 5 characters is 1 + 6 + 1093 = 1100 characters. With 400 'z' in
    // front that makes 1500, and its '$' stands 1100 from the end, outside the last 1000.
    const std::string lost_tail = sentence(long_body);
    const std::string lost = std::string(400, 'z') + lost_tail.substr(0, lost_tail.size() - 5);
    ASSERT_EQ(lost.size(), 1500u);

    // The limit is checked both when the long run arrives in one call and when it arrives one byte
    // per call.
    for (const bool in_one_piece : {true, false}) {
        Recorder kept_recorder;
        gps::DriverNMEA kept_driver(&kept_recorder);
        Recorder lost_recorder;
        gps::DriverNMEA lost_driver(&lost_recorder);
        if (in_one_piece) {
            kept_driver.process_bytes(kept.data(), kept.size());
            lost_driver.process_bytes(lost.data(), lost.size());
        } else {
            for (const char c : kept)
                kept_driver.process_bytes(&c, 1);
            for (const char c : lost)
                lost_driver.process_bytes(&c, 1);
        }
        // Only the closing "*hh\r\n" is sent now. It completes the kept sentence, but for the lost
        // one the start has already been discarded.
        kept_driver.process_bytes(tail.data() + tail.size() - 5, 5);
        lost_driver.process_bytes(lost_tail.data() + lost_tail.size() - 5, 5);
        ASSERT_EQ(kept_recorder.sentences.size(), 1u);
        EXPECT_EQ(kept_recorder.sentences[0].size(), 207u);
        EXPECT_TRUE(lost_recorder.sentences.empty());
        // Nothing of the lost run is left over to spoil the next sentence.
        const std::string next = sentence("GPTXT,2");
        // A fresh sentence after the lost run must parse on its own, with no leftover bytes in
        // front of it.
        lost_driver.process_bytes(next.data(), next.size());
        ASSERT_EQ(lost_recorder.sentences.size(), 1u);
        EXPECT_EQ(lost_recorder.sentences[0], u"$GPTXT,2");
    }
}

TEST(Framing, GarbageWithoutDollarIsDropped)
{
    // The explicit length of 18 keeps the leading NUL byte in the string. The "*03\r\n" has no '$'
    // before it, so it is not taken as the end of a sentence.
    const Outcome run =
        run_everywhere(std::string("\x00\xff garbage \r\n*03\r\n", 18) + sentence("AB"));
    ASSERT_EQ(run.recorder.sentences.size(), 1u);
    EXPECT_EQ(run.recorder.sentences[0], u"$AB");
}

// ---- Epochs -----------------------------------------------------------------------------------

TEST(Epochs, NextRmcCompletesThePointOfTheSecondBefore)
{
    // The second RMC, at 12:00:01, opens a new epoch and so closes the first. That newer epoch is
    // still open at the end, so exactly one point comes out.
    const Outcome run = run_everywhere(
        join({gga("120000.00", 1, "09", "278.020"), rmc("120000.00"), rmc("120001.00")}));
    ASSERT_EQ(run.recorder.points.size(), 1u);
    const gps::Point& p = run.recorder.points[0];
    EXPECT_EQ(p.time.year(), 2020);
    EXPECT_EQ(p.time.month(), 3);
    EXPECT_EQ(p.time.day(), 18);
    EXPECT_EQ(p.time.hour(), 12);
    EXPECT_EQ(p.time.minute(), 0);
    EXPECT_EQ(p.time.calendar().second, 0);
    EXPECT_DOUBLE_EQ(p.altitude, 278.02);
    EXPECT_EQ(p.satellites, 9);
    EXPECT_DOUBLE_EQ(p.hdop, 1.0);
    // Speed and course are the RMC values scaled by fixed factors. They are compared exactly as
    // computed.
    EXPECT_DOUBLE_EQ(p.speed, 3.252 * 0.5144444444444445);
    EXPECT_DOUBLE_EQ(p.course, 92.308 * 0.017453292519943295);
    // The RMC came last in the epoch: its position stands.
    EXPECT_DOUBLE_EQ(p.latitude, 41.0 + 34.49821229 / 60);
    EXPECT_DOUBLE_EQ(p.longitude, -(93.0 + 45.03351845 / 60));
    EXPECT_EQ(run.state, GpsState::POSITION);
}

TEST(Epochs, WhichSentenceClosesAnEpoch)
{
    // Each case gives a sentence list and how many points it must hand over. An epoch stays open
    // until something closes it, so the last one is never counted.
    const struct {
        const char* what;
        std::vector<std::string> sentences;
        std::size_t points;
    } cases[] = {
        {"GGA opened: a second GGA with the same time closes",
         {gga("120000"), rmc("120000"), gga("120000")},
         1},
        {"RMC opened: a second GGA with the same time closes (GGA already seen)",
         {rmc("120000"), gga("120000"), gga("120000")},
         1},
        {"RMC opened: a repeated RMC closes", {rmc("120000"), gga("120000"), rmc("120000")}, 1},
        {"the usual order, three seconds",
         {rmc("120000"), gga("120000"), rmc("120001"), gga("120001"), rmc("120002"), gga("120002")},
         2},
        {"the last epoch waits for the next one", {rmc("120000"), gga("120000")}, 0},
        {"a new time of day in GGA closes", {rmc("120000"), gga("120001")}, 1},
        {"milliseconds count", {rmc("120000.10"), gga("120000.20")}, 1},
        {"GGA alone has no date", {gga("120000"), gga("120001"), gga("120002")}, 0},
        {"RMC void: no date, no point",
         {rmc("120000", 'V'), gga("120000"), rmc("120001", 'V'), gga("120001"), rmc("120002")},
         0},
        {"sentences of other types do not close",
         {rmc("120000"), sentence("GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1"),
          sentence("GPGLL,2638.1728,N,08011.3893,W,030131.000,A,A"), rmc("120001")},
         1},
        {"another talker repeating a type at the same time does not close",
         {rmc("120000"), from("GA", rmc("120000")), gga("120000"), from("GA", gga("120000")),
          rmc("120001")},
         1},
        {"another talker with another time closes",
         {rmc("120000"), gga("120000"), from("GA", rmc("120001")), from("GA", gga("120001")),
          rmc("120002")},
         2},
        {"another talker of a type not seen yet merges",
         {from("GN", rmc("120000")), gga("120000"), rmc("120001")},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case also runs through all splits, so closing an epoch cannot depend on where a
        // read ends.
        const Outcome run = run_everywhere(join(c.sentences));
        EXPECT_EQ(run.recorder.points.size(), c.points);
    }
}

// Notes how many points had come when a change came.
struct OrderRecorder : Recorder {
    // The point count is read before Recorder logs the change. A test can then tell whether a
    // point was handed over before or after that change.
    void on_gps_change(gps::Driver& driver, GpsState previous) override
    {
        points_at_last_change = points.size();
        Recorder::on_gps_change(driver, previous);
    }
    std::size_t points_at_last_change = 0;
};

// The port goes while an epoch is in hand: no next epoch will close it. A complete one (its
// valid RMC and its GGA) is handed over once, before the listener hears NO_GPS; one that still
// lacks a part is not.
TEST(Epochs, ThePortLostHandsOverTheCompleteEpochInHand)
{
    // Each case gives the stream, the points expected after switch_off, and the hhmmss of the last
    // point, empty when none comes.
    const struct {
        const char* what;
        std::vector<std::string> sentences;
        std::size_t points;
        const char* last_time;
    } cases[] = {
        {"RMC and GGA", {rmc("120000"), gga("120000")}, 1, "120000"},
        {"GGA and RMC, after a closed epoch",
         {gga("120000"), rmc("120000"), gga("120001"), rmc("120001")},
         2,
         "120001"},
        {"RMC and GGA, then satellites",
         {rmc("120000"), gga("120000"), sentence("GPGSA,A,3,05,,,,,,,,,,,,2.5,1.3,2.1")},
         1,
         "120000"},
        {"RMC alone: its GGA did not come",
         {rmc("120000"), gga("120000"), rmc("120001")},
         1,
         "120000"},
        {"GGA alone: no date", {gga("120000")}, 0, ""},
        {"RMC void", {rmc("120000", 'V'), gga("120000")}, 0, ""},
        {"nothing in hand", {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderRecorder recorder;
        gps::DriverNMEA driver(&recorder);
        const std::string stream = join(c.sentences);
        driver.process_bytes(stream.data(), stream.size());
        // The changes fired by the stream itself are noted first, so only what switch_off adds is
        // checked.
        const std::size_t changes = recorder.changes.size();
        driver.switch_off();
        // The second switch_off must add neither a change nor a point, since exactly one new
        // change is expected below.
        driver.switch_off();
        ASSERT_EQ(recorder.points.size(), c.points);
        ASSERT_EQ(recorder.changes.size(), changes + 1);
        // The count seen at the NO_GPS change must already equal the final count. This shows the
        // last point came before the change.
        EXPECT_EQ(recorder.points_at_last_change, c.points) << "the fix comes before NO_GPS";
        if (c.points == 0)
            continue;
        const gps::Point& last = recorder.points.back();
        // hh*10000 + mm*100 + ss rebuilds the time as a number: 12:00:01 gives 120001, the same as
        // stoi("120001").
        EXPECT_EQ(last.time.hour() * 10000 + last.time.minute() * 100 + last.time.calendar().second,
                  std::stoi(c.last_time));
        // Only the GGA carries altitude 278.02, so the point must have joined both halves of its
        // epoch.
        EXPECT_DOUBLE_EQ(last.altitude, 278.02) << "the GGA's part is in";
        EXPECT_EQ(last.time.year(), 2020);
    }
}

// A receiver of several constellations sends an RMC and a GGA per talker with one time of day;
// the later talkers' GGA carry no altitude and no satellites.
TEST(Epochs, OneFixPerEpochFromReceiversOfSeveralConstellations)
{
    // Three seconds are sent, but the last epoch stays open, so two points are expected.
    const char* const seconds[] = {"120000", "120001", "120002"};
    const struct {
        std::vector<const char*> talkers;
        bool grouped; // all GGA of a second first, then all RMC; else GGA and RMC per talker
    } cases[] = {
        {{"GP", "GA"}, false},
        {{"GP", "GA"}, true},
        {{"GP", "GL", "GA", "GB"}, false},
        {{"GP", "GL", "GA", "GB"}, true},
        {{"GN", "GP"}, false},
        {{"GN", "GP", "GL", "BD"}, true},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const char* talker : c.talkers)
            what += std::string(talker) + " ";
        SCOPED_TRACE(what + (c.grouped ? "grouped" : "per talker"));
        std::vector<std::string> stream;
        for (const char* second : seconds) {
            std::vector<std::string> ggas;
            std::vector<std::string> rmcs;
            for (std::size_t i = 0; i < c.talkers.size(); ++i) {
                // Only the first talker carries altitude, a count of 9 and the default RMC
                // position. The later talkers send "00", an empty altitude and another position,
                // so the checks below prove the first talker's values win.
                const bool first = i == 0;
                ggas.push_back(from(c.talkers[i], first ? gga(second, 1, "09", "278.020")
                                                        : gga(second, 1, "00", "")));
                rmcs.push_back(from(c.talkers[i], first ? rmc(second)
                                                        : rmc(second, 'A', "180320",
                                                              "4134.60000000", "09345.10000000")));
            }
            // In grouped order, every GGA of the second comes before every RMC. Otherwise each
            // talker's GGA is followed directly by its own RMC.
            if (c.grouped) {
                stream.insert(stream.end(), ggas.begin(), ggas.end());
                stream.insert(stream.end(), rmcs.begin(), rmcs.end());
                continue;
            }
            for (std::size_t i = 0; i < c.talkers.size(); ++i) {
                stream.push_back(ggas[i]);
                stream.push_back(rmcs[i]);
            }
        }
        const Outcome run = run_everywhere(join(stream));
        ASSERT_EQ(run.recorder.points.size(), 2u);
        for (std::size_t i = 0; i < run.recorder.points.size(); ++i) {
            const gps::Point& p = run.recorder.points[i];
            // The two points are 12:00:00 and 12:00:01, seconds 0 and 1 in order.
            EXPECT_EQ(p.time.calendar().second, static_cast<int>(i));
            EXPECT_DOUBLE_EQ(p.altitude, 278.02);
            EXPECT_EQ(p.satellites, 9);
            EXPECT_DOUBLE_EQ(p.latitude, 41.0 + 34.49821229 / 60);
            EXPECT_DOUBLE_EQ(p.longitude, -(93.0 + 45.03351845 / 60));
        }
    }
}

TEST(Epochs, AnotherTalkersRepeatLeavesTheStateAlone)
{
    // The GA repeats carry quality 0 and status V at the same time of day. Because they do not
    // close the epoch, they also must not pull the state down.
    const Outcome run = run_everywhere(join({gga("120000"), from("GA", gga("120000", 0)),
                                             rmc("120000"), from("GA", rmc("120000", 'V'))}));
    EXPECT_EQ(run.state, GpsState::POSITION);
    for (const auto& change : run.recorder.changes)
        EXPECT_NE(change.state, GpsState::NO_POSITION);
}

TEST(Epochs, GgaAfterRmcTakesOverPositionButKeepsTheDate)
{
    const Outcome run =
        run_everywhere(join({rmc("235959.50", 'A', "311299"), gga("235959.50", 1, "300"),
                             rmc("000000.50", 'A', "010100")}));
    ASSERT_EQ(run.recorder.points.size(), 1u);
    const gps::Point& p = run.recorder.points[0];
    // The date comes from the RMC, which the GGA cannot supply, while latitude and longitude below
    // are the GGA's digits.
    EXPECT_EQ(p.time.year(), 1999);
    EXPECT_EQ(p.time.day(), 31);
    EXPECT_EQ(p.time.milliseconds(), 500);
    EXPECT_DOUBLE_EQ(p.latitude, 41.0 + 34.49822493 / 60);
    EXPECT_DOUBLE_EQ(p.longitude, -(93.0 + 45.03347183 / 60));
    EXPECT_EQ(p.satellites, 300 % 256); // the low 8 bits of the count
}

TEST(Epochs, LastPointAndListenerReplacement)
{
    Recorder first;
    gps::DriverNMEA driver(&first);
    // The RMC of 12:00:01 closes the first epoch, so exactly one point is handed to `first`.
    const std::string a = join({rmc("120000"), gga("120000"), rmc("120001")});
    driver.process_bytes(a.data(), a.size());
    ASSERT_EQ(first.points.size(), 1u);
    gps::Point last;
    // get_last_point fills `last` and returns the point it filled, which must equal the point the
    // listener got.
    EXPECT_TRUE(same_points(driver.get_last_point(last), first.points[0]));
    EXPECT_EQ(driver.reserved(), 0u);

    // With no listener, the 12:00:01 epoch still closes when the RMC of 12:00:02 comes. The next
    // line shows that the last point does not move to it either.
    driver.set_listener(nullptr);
    const std::string b = join({gga("120001", 1, "05"), rmc("120002")});
    driver.process_bytes(b.data(), b.size());
    EXPECT_EQ(first.points.size(), 1u); // no listener: nothing handed over
    EXPECT_TRUE(same_points(driver.get_last_point(last), first.points[0]));

    Recorder second;
    // The new listener gets the 12:00:02 epoch with its count of 7, and from then on
    // get_last_point reports that point.
    driver.set_listener(&second);
    const std::string c = join({gga("120002", 1, "07"), rmc("120003")});
    driver.process_bytes(c.data(), c.size());
    ASSERT_EQ(second.points.size(), 1u);
    EXPECT_EQ(second.points[0].satellites, 7);
    EXPECT_EQ(driver.get_last_point(last).satellites, 7);
}

// ---- States -------------------------------------------------------------------------------

TEST(States, Transitions)
{
    // `changes` lists only the states the listener was told of, in order. A first RMC with a fix
    // goes straight from UNKNOWN to POSITION, with no NO_DATA step between.
    const struct {
        const char* what;
        std::vector<std::string> sentences;
        std::vector<GpsState> changes; // the state after each on_gps_change
        bool dgps;
    } cases[] = {
        {"any sentence means data", {sentence("GPTXT,1")}, {GpsState::NO_DATA}, false},
        {"RMC with a fix, no GGA yet", {rmc("120000")}, {GpsState::POSITION}, false},
        {"RMC alone, a fix lost and found",
         {rmc("120000"), rmc("120001", 'V'), rmc("120002")},
         {GpsState::POSITION, GpsState::NO_POSITION, GpsState::POSITION},
         false},
        {"once a GGA came, its quality decides",
         {rmc("120000"), gga("120000", 0), rmc("120001"), gga("120001", 0)},
         {GpsState::POSITION, GpsState::NO_POSITION},
         false},
        {"after a GGA, an epoch without one keeps its state",
         {gga("120000", 0), rmc("120000"), rmc("120001"), rmc("120002")},
         {GpsState::NO_POSITION},
         false},
        {"RMC void", {rmc("120000", 'V')}, {GpsState::NO_POSITION}, false},
        {"GGA fix", {gga("120000", 1)}, {GpsState::POSITION}, false},
        {"GGA differential fix", {gga("120000", 2)}, {GpsState::POSITION}, true},
        {"GGA RTK fix", {gga("120000", 4)}, {GpsState::POSITION}, false},
        {"GGA no fix", {gga("120000", 0)}, {GpsState::NO_POSITION}, false},
        {"fix lost and found",
         {gga("120000", 2), rmc("120000"), rmc("120001", 'V'), gga("120001", 0), gga("120002", 2)},
         {GpsState::POSITION, GpsState::NO_POSITION, GpsState::POSITION},
         true},
        {"no fix keeps the DGPS flag",
         {gga("120000", 2), gga("120001", 0)},
         {GpsState::POSITION, GpsState::NO_POSITION},
         true},
        {"a malformed sentence with a good checksum still means data",
         {sentence("GPGGA,250000,,,,,1,05,1.0,10,M")},
         {GpsState::NO_DATA},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_everywhere(join(c.sentences));
        std::vector<GpsState> changes;
        for (const auto& change : run.recorder.changes)
            changes.push_back(change.state);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(run.dgps, c.dgps);
        // The changes must chain: each one's previous state equals the state the one before it
        // reported.
        for (std::size_t i = 1; i < run.recorder.changes.size(); ++i) {
            EXPECT_EQ(run.recorder.changes[i].previous, run.recorder.changes[i - 1].state);
        }
    }
}

TEST(States, VoidRmcAfterAFixKeepsTheAccumulatedPoint)
{
    // The void RMC at 12:00:02 gives NO_POSITION. The GGA of that epoch has quality 1 and restores
    // POSITION.
    const Outcome run =
        run_everywhere(join({rmc("120000"), gga("120000"), rmc("120001"), gga("120001"),
                             rmc("120002", 'V'), gga("120002"), rmc("120003")}));
    // 12:00:00 and 12:00:01; the epoch of 12:00:02 got no date from its void RMC.
    ASSERT_EQ(run.recorder.points.size(), 2u);
    // The void RMC closes the 12:00:01 epoch without spoiling it, so its point is still handed
    // over.
    EXPECT_EQ(run.recorder.points[1].time.calendar().second, 1);
    std::vector<GpsState> changes;
    for (const auto& change : run.recorder.changes)
        changes.push_back(change.state);
    EXPECT_EQ(changes, (std::vector<GpsState>{GpsState::POSITION, GpsState::NO_POSITION,
                                              GpsState::POSITION}));
}

// Every receiver whose fixes come gives fixes while they come, and answers a search, whatever
// sentences it sends: GGA and RMC, RMC alone, GGA in some epochs only. The state is read as each
// fix is handed over, as the Document records it; a stream without a fix report gives none.
struct FixWatcher : nmea_test::Recorder {
    void on_gps_point(gps::Driver& driver, const gps::Point& point, const DateTime& time) override
    {
        // The point is recorded first. Then, for valid fixes only, the driver's state and the port
        // finder's answer are read at the moment of hand-over.
        Recorder::on_gps_point(driver, point, time);
        if (!gps::is_valid_fix(point))
            return;
        ++fixes;
        // fixes_not_given and fixes_unanswered count fixes handed over while the state did not
        // give fixes or the finder would not answer.
        if (!gives_fixes(driver.get_state()))
            ++fixes_not_given;
        if (!gps::DriverCommPortFinder::answers(driver))
            ++fixes_unanswered;
    }
    int fixes = 0;
    int fixes_not_given = 0;
    int fixes_unanswered = 0;
};

TEST(States, AReceiverWhoseFixesComeGivesFixesAndAnswers)
{
    const struct {
        const char* log;
        // gives_fixes and answers describe the driver after the whole log. The counters must be
        // zero for every log, including the two that end without giving fixes.
        bool gives_fixes; // at the end of the log
        bool answers;
    } cases[] = {
        {"rmc-only.log", true, true},         {"garmin-no-gga.log", true, true},
        {"rmc-even-gga-odd.log", true, true}, {"gga-missing-epochs.log", true, true},
        {"boat-plotter.log", true, true},     {"haicom-305N.log", true, true},
        {"garmin-geko201.log", true, true},   {"gga-empty-quality.log", true, true},
        {"holux-gm-210.log", false, true},    {"walk-with-spike.log", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        FixWatcher watcher;
        gps::DriverNMEA driver(&watcher);
        const std::string stream = nmea_test::read_file(nmea_test::log_path(c.log));
        driver.process_bytes(stream.data(), stream.size());
        EXPECT_EQ(gives_fixes(driver.get_state()), c.gives_fixes);
        EXPECT_EQ(gps::DriverCommPortFinder::answers(driver), c.answers);
        EXPECT_EQ(watcher.fixes_not_given, 0) << "of " << watcher.fixes << " fixes";
        EXPECT_EQ(watcher.fixes_unanswered, 0) << "of " << watcher.fixes << " fixes";
    }
    FixWatcher watcher;
    gps::DriverNMEA driver(&watcher);
    // GSV and TXT carry no fix report, so the state must stop at NO_DATA and the finder must not
    // answer.
    const std::string no_fix_report =
        join({sentence("GPGSV,1,1,01,05,10,20,30"), sentence("GPTXT,01,01,02,ANTENNA OK")});
    driver.process_bytes(no_fix_report.data(), no_fix_report.size());
    EXPECT_EQ(driver.get_state(), GpsState::NO_DATA);
    EXPECT_FALSE(gives_fixes(driver.get_state()));
    EXPECT_FALSE(gps::DriverCommPortFinder::answers(driver));
}

TEST(States, SwitchOff)
{
    Recorder recorder;
    gps::DriverNMEA driver(&recorder);
    const std::string stream =
        join({sentence("GPGSV,1,1,01,05,10,20,30"), sentence("GPGSA,A,3,05,,,,,,,,,,,,2.5,1.3,2.1"),
              gga("120000", 1)});
    driver.process_bytes(stream.data(), stream.size());
    // The table is indexed by satellite number. The single GSV satellite 05 makes it 6 entries
    // long, 0 to 5.
    ASSERT_EQ(driver.get_satellites().size(), 6u);
    const std::size_t before = recorder.changes.size();
    // switch_off fires exactly one change, from POSITION to NO_GPS, and empties the table. The
    // second call below fires nothing.
    driver.switch_off();
    ASSERT_EQ(recorder.changes.size(), before + 1);
    EXPECT_EQ(recorder.changes.back().previous, GpsState::POSITION);
    EXPECT_EQ(driver.get_state(), GpsState::NO_GPS);
    EXPECT_TRUE(driver.get_satellites().empty());
    driver.switch_off();
    EXPECT_EQ(recorder.changes.size(), before + 1);

    // A switched-off driver that hears sentences again takes the state they report.
    const std::string again = gga("120001", 0);
    // A quality-0 GGA moves a switched-off driver from NO_GPS to NO_POSITION.
    driver.process_bytes(again.data(), again.size());
    EXPECT_EQ(driver.get_state(), GpsState::NO_POSITION);
    EXPECT_EQ(recorder.changes.back().previous, GpsState::NO_GPS);

    // A driver with no listener can still be switched off and reach NO_GPS.
    gps::DriverNMEA silent(nullptr);
    silent.switch_off();
    EXPECT_EQ(silent.get_state(), GpsState::NO_GPS);
}

// ---- Fields left empty ------------------------------------------------------------------------

// Real receivers leave GGA fields empty. The epochs below are closed by the next RMC.
TEST(EmptyFields, AreUnknownNotZero)
{
    // The GSA lists 6 satellites (08, 07, 11, 17, 32, 26), the count the empty-count case at the
    // end of the list expects.
    const std::string gsa = sentence("GPGSA,A,3,08,07,11,17,32,26,,,,,,,02.6,01.5,02.1");
    const std::string empty_quality = gga_fields("120000", "", "11", "0.9", "545.4");
    const struct {
        const char* what;
        std::vector<std::string> epoch;
        // `fix` says whether one valid fix is handed over. The satellite fields are checked only
        // when some point came.
        bool fix; // a valid fix is handed over
        int satellites;
        bool satellites_unknown;
        GpsState state;
        bool dgps;
    } cases[] = {
        {"empty quality, 11 satellites",
         {empty_quality, rmc("120000")},
         true,
         11,
         false,
         GpsState::POSITION,
         false},
        {"empty quality after the RMC",
         {rmc("120000"), empty_quality},
         true,
         11,
         false,
         GpsState::POSITION,
         false},
        {"empty quality before a void RMC",
         {empty_quality, rmc("120000", 'V')},
         false,
         0,
         false,
         GpsState::NO_POSITION,
         false},
        {"empty quality after a void RMC",
         {rmc("120000", 'V'), empty_quality},
         false,
         0,
         false,
         GpsState::NO_POSITION,
         false},
        {"differential, satellites 00",
         {gga_fields("120000", "2", "00", "0.9", "545.4"), rmc("120000")},
         true,
         0,
         true,
         GpsState::POSITION,
         true},
        {"differential, satellites, HDOP and altitude empty",
         {gga_fields("120000", "2", "", "", ""), rmc("120000")},
         true,
         0,
         true,
         GpsState::POSITION,
         true},
        {"an empty count after a GSA takes the satellites it used",
         {gsa, gga_fields("120000", "2", "", "", ""), rmc("120000")},
         true,
         6,
         true,
         GpsState::POSITION,
         true},
        {"a count the receiver reports still counts",
         {gsa, gga_fields("120000", "1", "02", "0.9", "545.4"), rmc("120000")},
         false,
         2,
         false,
         GpsState::POSITION,
         false},
        {"quality 0 is still no position",
         {gga_fields("120000", "0", "11", "0.9", "545.4"), rmc("120000")},
         false,
         0,
         false,
         GpsState::NO_POSITION,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> sentences = c.epoch;
        // An RMC of 12:00:01 is appended to every case to close the epoch under test.
        sentences.push_back(rmc("120001"));
        const Outcome run = run_everywhere(join(sentences));
        const std::vector<gps::Point>& points = run.recorder.points;
        // is_valid_fix decides the count. In "a count the receiver reports still counts", a point
        // is handed over with 2 satellites, yet it is not a valid fix.
        EXPECT_EQ(std::count_if(points.begin(), points.end(), gps::is_valid_fix), c.fix ? 1 : 0);
        if (!points.empty()) {
            EXPECT_EQ(points[0].satellites, c.satellites);
            EXPECT_EQ(points[0].satellites_unknown, c.satellites_unknown);
        }
        EXPECT_EQ(run.state, c.state);
        EXPECT_EQ(run.dgps, c.dgps);
    }
}

// Logs in the shapes of receivers that leave GGA out of some epochs or of all: every epoch whose
// RMC has status A hands over a valid fix, of an unknown count of satellites where its GGA is
// missing, also the last one once the port is lost at the log's end when the receiver sends no
// GGA at all. A receiver without GGA stays at NO_DATA meanwhile.
TEST(EmptyFields, AnEpochWithoutGgaHasAnUnknownCount)
{
    const struct {
        // `fixes` is every point after switch_off, each a valid fix. `without_gga` is how many
        // have an unknown count, and `state` is read before switch_off.
        const char* log;
        std::size_t fixes;
        std::size_t without_gga;
        GpsState state;
    } cases[] = {
        {"rmc-only.log", 40, 40, GpsState::POSITION},
        {"rmc-even-gga-odd.log", 20, 20, GpsState::POSITION},
        {"boat-plotter.log", 24, 12, GpsState::POSITION},
        {"garmin-no-gga.log", 20, 20, GpsState::POSITION},
        {"gga-missing-epochs.log", 37, 14, GpsState::POSITION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Recorder recorder;
        gps::DriverNMEA driver(&recorder);
        const std::string stream = nmea_test::read_file(nmea_test::log_path(c.log));
        driver.process_bytes(stream.data(), stream.size());
        EXPECT_EQ(driver.get_state(), c.state);
        // switch_off hands over the epoch still in hand, so the expected counts include the log's
        // last epoch.
        driver.switch_off();
        const std::vector<gps::Point>& points = recorder.points;
        EXPECT_EQ(points.size(), c.fixes);
        EXPECT_EQ(std::count_if(points.begin(), points.end(), gps::is_valid_fix), c.fixes);
        // Points whose epoch had no GGA are marked satellites_unknown. Their number must match the
        // epochs the log sends without GGA.
        EXPECT_EQ(std::count_if(points.begin(), points.end(),
                                [](const gps::Point& p) { return p.satellites_unknown; }),
                  c.without_gga);
    }
}

// ---- Satellites ---------------------------------------------------------------------------

TEST(Satellites, GsaCopiesTheGsvTableAndMarksTheUsed)
{
    const std::string gsv1 =
        sentence("GPGSV,3,1,11,08,75,303,44,07,66,172,51,11,51,055,36,28,39,325,36");
    const std::string gsv2 =
        sentence("GPGSV,3,2,11,17,31,254,51,26,13,295,51,09,12,322,36,19,12,046,51");
    const std::string gsv3 = sentence("GPGSV,3,3,11,20,09,138,36,13,04,183,51,32,03,113,44,,,,");
    const std::string gsa = sentence("GPGSA,A,3,08,07,11,40,17,32,,,,,,,02.6,01.5,02.1");
    const Outcome run = run_everywhere(join({gsv1, gsa, gsv2, gsv3, gsa}));

    // A GSV alone changes nothing the listener sees; each GSA refreshes the table.
    ASSERT_EQ(run.recorder.changes.size(), 3u);
    EXPECT_EQ(run.recorder.changes[0].state, GpsState::NO_DATA); // the first GSV
    const gps::SatelliteList& partial = run.recorder.changes[1].satellites;
    // The first GSV lists satellites up to 28, so the table then has 29 entries. Satellite 32 is
    // not in the table yet, and 40 is beyond it.
    ASSERT_EQ(partial.size(), 29u); // only the first message of the set so far
    EXPECT_TRUE(partial[8].used);
    EXPECT_TRUE(partial[7].used);
    // Satellite 28 is listed in the first GSV but not in the GSA, so it stays unused.
    EXPECT_FALSE(partial[28].used);
    // Satellite 17 comes only in the second GSV, not yet received. -1 marks the missing SNR.
    EXPECT_EQ(partial[17].snr, -1);

    const gps::SatelliteList& full = run.recorder.changes[2].satellites;
    ASSERT_EQ(full.size(), 33u); // PRN 40 indexes no entry: the table stays as it is
    EXPECT_TRUE(full[32].used);
    EXPECT_TRUE(full[17].used);
    // Satellite 19 comes from the second GSV with SNR 51 but is not in the GSA, so it is listed
    // yet unused.
    EXPECT_FALSE(full[19].used);
    EXPECT_EQ(full[19].snr, 51);
    // Satellite 20's elevation of 9 comes from the third GSV. Satellite 5 is never listed, so its
    // SNR stays -1.
    EXPECT_EQ(full[20].elevation, 9);
    EXPECT_EQ(full[5].snr, -1);
    // The driver's table at the end matches the table sent with the last change.
    EXPECT_TRUE(same_tables(run.satellites, full));
}

} // namespace
