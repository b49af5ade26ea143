#include "gps/nmea/driver_nmea.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/fundo/text.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"

namespace gps {
namespace {

// "*hh" after the sentence's text.
constexpr std::size_t checksum_length = 3;
// "$" and "*hh": a shorter run cannot be a sentence.
constexpr std::size_t min_sentence = 6;

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text is scanned eight bytes at a time.
using Word = std::uint64_t;
constexpr Word ones = 0x0101010101010101u;
constexpr Word high_bits = 0x8080808080808080u;

Word load_word(const char* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The high bit of every byte of `word` equal to `c` is set; bytes after the first such one may
// be marked too, so only the first mark counts.
Word bytes_equal(Word word, unsigned char c)
{
    const Word x = word ^ (ones * c);
    return (x - ones) & ~x & high_bits;
}

// The position of the byte of the first mark.
std::size_t first_marked(Word marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

bool ends_run(char c)
{
    return c == '$' || c == '\r' || c == '\n';
}

// The first "$", CR or LF in [p, end), or `end`: where the run of a sentence begun before `p`
// stops.
const char* find_run_end(const char* p, const char* end)
{
    for (; end - p >= static_cast<std::ptrdiff_t>(sizeof(Word)); p += sizeof(Word)) {
        const Word word = load_word(p);
        const Word marks =
            bytes_equal(word, '$') | bytes_equal(word, '\r') | bytes_equal(word, '\n');
        if (marks != 0)
            return p + first_marked(marks);
    }
    while (p < end && !ends_run(*p))
        ++p;
    return p;
}

// The exclusive-or of the characters of [p, end).
unsigned checksum_of(const char* p, const char* end)
{
    Word folded = 0;
    for (; end - p >= static_cast<std::ptrdiff_t>(sizeof(Word)); p += sizeof(Word))
        folded ^= load_word(p);
    folded ^= folded >> 32;
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    unsigned sum = static_cast<unsigned>(folded & 0xFF);
    for (; p < end; ++p)
        sum ^= static_cast<unsigned char>(*p);
    return sum;
}

// The length of the sentence's text in the run [text, end) from "$" up to its terminator: the
// run must end in "*" and two hexadecimal digits giving the exclusive-or of everything between
// "$" and "*". 0 when it does not.
std::size_t checked_length(const char* text, const char* end)
{
    if (end - text < static_cast<std::ptrdiff_t>(min_sentence))
        return 0;
    const char* star = end - checksum_length;
    if (*star != '*')
        return 0;
    const int high = hex_value(star[1]);
    const int low = hex_value(star[2]);
    if (high < 0 || low < 0 ||
        checksum_of(text + 1, star) != static_cast<unsigned>(high * 16 + low))
        return 0;
    return static_cast<std::size_t>(star - text);
}

bool same_time_of_day(const DateTime& a, const DateTime& b)
{
    return a.hour() == b.hour() && a.minute() == b.minute() &&
           a.calendar().second == b.calendar().second && a.milliseconds() == b.milliseconds();
}

void copy_time_of_day(const DateTime& from, DateTime& to)
{
    DateTime::Calendar calendar = to.calendar();
    calendar.hour = from.calendar().hour;
    calendar.minute = from.calendar().minute;
    calendar.second = from.calendar().second;
    calendar.milliseconds = from.calendar().milliseconds;
    to.set_system_time(calendar);
}

// Four bytes, the low ones of `four`, as four UTF-16 units of the same values in memory order.
Word spread(Word four)
{
    four = (four | four << 16) & 0x0000FFFF0000FFFFu;
    return (four | four << 8) & 0x00FF00FF00FF00FFu;
}

// Eight bytes as the eight UTF-16 units of the same values, stored at `out`.
void widen_word(Word word, char16_t* out)
{
    const Word low = spread(word & 0xFFFFFFFFu);
    const Word high = spread(word >> 32);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
}

// The sentence as wide text through the ANSI code page. Sentences are ASCII, which every code
// page maps to itself: only a sentence with other bytes needs the conversion. The text's room is
// reused, so that a sentence costs no allocation.
bool widen(const char* text, std::size_t length, std::u16string& wide)
{
    wide.resize(length);
    char16_t* out = wide.data();
    Word all = 0;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
            const Word word = load_word(text + i);
            all |= word;
            widen_word(word, out + i);
        }
    }
    for (; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        all |= byte;
        out[i] = byte;
    }
    if ((all & high_bits) != 0)
        return fundo::assign_narrow_range(wide, text, text + length) != nullptr;
    return true;
}

// The sentence type of a first field of six characters ("$", the talker and the type), or 0.
std::uint32_t type_of(const char* text, std::size_t length)
{
    constexpr std::size_t id_length = 6;
    if (length < id_length || (length > id_length && text[id_length] != ',') ||
        std::memchr(text, ',', id_length) != nullptr)
        return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[4])) << 8 |
           static_cast<unsigned char>(text[5]);
}

constexpr std::uint32_t type_code(const char (&name)[4])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<unsigned char>(name[2]);
}

} // namespace

DriverNMEA::DriverNMEA(Listener* listener) : listener_(listener)
{}

DriverNMEA::~DriverNMEA() = default;

void DriverNMEA::set_listener(Listener* listener)
{
    listener_ = listener;
}

void DriverNMEA::process_bytes(const char* bytes, std::size_t count)
{
    in_read_ = true;
    read_time_.reset();
    if (pending_.empty()) {
        const std::size_t done = frame(bytes, bytes + count);
        pending_.assign(bytes + done, count - done);
    } else {
        pending_.append(bytes, count);
        pending_.erase(0, frame(pending_.data(), pending_.data() + pending_.size()));
    }
    in_read_ = false;
}

std::size_t DriverNMEA::frame(const char* begin, const char* end)
{
    const char* p = begin;
    for (;;) {
        const auto* dollar = static_cast<const char*>(std::memchr(p, '$', end - p));
        if (dollar == nullptr)
            return static_cast<std::size_t>(end - begin);
        const char* run_end = find_run_end(dollar + 1, end);
        if (run_end == end) {
            const char* kept = end - std::min<std::size_t>(end - dollar, max_pending);
            return static_cast<std::size_t>(kept - begin);
        }
        // A "$" never stands inside a sentence: a sentence cut short by the next one is given up
        // at the next "$", so the one that follows is not lost with it.
        if (*run_end == '$') {
            p = run_end;
            continue;
        }
        if (const std::size_t length = checked_length(dollar, run_end))
            process_sentence(dollar, length);
        p = run_end + 1;
    }
}

void DriverNMEA::process_sentence(const char* text, std::size_t length)
{
    notify_sentence(text, length);
    const GpsState previous = state_;
    if (state_ < GpsState::NO_DATA)
        state_ = GpsState::NO_DATA;
    // Each parser refuses the sentences of other types; only the one of its type is asked.
    bool table_changed = false;
    switch (type_of(text, length)) {
    case type_code("RMC"):
        on_rmc(text, length);
        break;
    case type_code("GGA"):
        on_gga(text, length);
        break;
    case type_code("GSV"):
        gsv_.parse(text, length);
        break;
    case type_code("GSA"):
        table_changed = on_gsa(text, length);
        break;
    default:
        break;
    }
    if ((state_ != previous || table_changed) && listener_ != nullptr) {
        listener_->on_gps_change(*this, previous);
    }
}

void DriverNMEA::notify_sentence(const char* text, std::size_t length)
{
    if (listener_ == nullptr)
        return;
    if (!widen(text, length, sentence_text_))
        return;
    listener_->on_nmea_sentence(*this, sentence_text_);
}

void DriverNMEA::on_rmc(const char* text, std::size_t length)
{
    const bool seen_before = rmc_.seen;
    if (!rmc_.parse(text, length) || from_other_talker(text, rmc_.time, first_rmc_))
        return;
    rmc_.seen = true;
    test_epoch(rmc_.time, Opener::rmc, seen_before);
    note_first(text, rmc_.time, first_rmc_);
    if (!rmc_.valid) {
        state_ = GpsState::NO_POSITION;
        return;
    }
    // Where no GGA tells the fix quality, the RMC's status is the receiver's word on it.
    if (gga_without_quality_ || !gga_heard_)
        state_ = GpsState::POSITION;
    accumulated_.time = rmc_.time;
    accumulated_.latitude = rmc_.latitude;
    accumulated_.longitude = rmc_.longitude;
    accumulated_.speed = rmc_.speed.value_or(0.0);
    accumulated_.speed_unknown = !rmc_.speed.has_value();
    accumulated_.course = rmc_.course;
}

void DriverNMEA::on_gga(const char* text, std::size_t length)
{
    const bool seen_before = gga_.seen;
    if (!gga_.parse(text, length) || from_other_talker(text, gga_.time, first_gga_))
        return;
    gga_.seen = true;
    gga_heard_ = true;
    test_epoch(gga_.time, Opener::gga, seen_before);
    note_first(text, gga_.time, first_gga_);
    // The epoch is of this time of day with or without a position: an RMC of the same time
    // belongs to it.
    copy_time_of_day(gga_.time, accumulated_.time);
    if (gga_.quality == 0) {
        state_ = GpsState::NO_POSITION;
        return;
    }
    take_gga_state();
    accumulated_.latitude = gga_.latitude;
    accumulated_.longitude = gga_.longitude;
    accumulated_.altitude = gga_.altitude.value_or(0.0);
    accumulated_.altitude_given = gga_.altitude.has_value();
    accumulated_.hdop = gga_.hdop;
    take_gga_satellites();
}

// A GGA without a fix quality leaves it to the epoch's RMC to tell whether there is a position:
// with status A, whichever of the two came first, the receiver has one.
void DriverNMEA::take_gga_state()
{
    constexpr int differential_fix = 2;
    gga_without_quality_ = !gga_.quality;
    dgps_ = gga_.quality == differential_fix;
    if (gga_.quality || is_dated())
        state_ = GpsState::POSITION;
}

// A count of 0 beside a fix is as unknown as an empty one.
void DriverNMEA::take_gga_satellites()
{
    if (!(gga_.satellites > 0)) {
        take_unknown_satellites();
        return;
    }
    accumulated_.satellites = static_cast<std::uint8_t>(*gga_.satellites);
    accumulated_.satellites_unknown = false;
}

// The satellites that the last GSA used tell how many there may be.
void DriverNMEA::take_unknown_satellites()
{
    accumulated_.satellites = static_cast<std::uint8_t>(gsa_.prns.size());
    accumulated_.satellites_unknown = true;
}

bool DriverNMEA::on_gsa(const char* text, std::size_t length)
{
    if (!gsa_.parse(text, length))
        return false;
    satellites_ = gsv_.satellites;
    for (const int prn : gsa_.prns) {
        if (prn >= 0 && static_cast<std::size_t>(prn) < satellites_.size()) {
            satellites_[static_cast<std::size_t>(prn)].used = true;
        }
    }
    return true;
}

void DriverNMEA::test_epoch(const DateTime& time, Opener type, bool seen_before)
{
    if (!same_time_of_day(time, accumulated_.time) || opener_ == type || seen_before) {
        send_point();
        opener_ = type;
    }
}

bool DriverNMEA::from_other_talker(const char* text, const DateTime& time, const FirstOfType& first)
{
    return first.taken && (text[1] != first.talker[0] || text[2] != first.talker[1]) &&
           same_time_of_day(time, first.time);
}

void DriverNMEA::note_first(const char* text, const DateTime& time, FirstOfType& first)
{
    if (first.taken)
        return;
    first.taken = true;
    first.talker[0] = text[1];
    first.talker[1] = text[2];
    first.time = time;
}

bool DriverNMEA::is_dated() const
{
    return accumulated_.time.year() != DateTime().year();
}

// A receiver that has sent no GGA will send none for the epoch in hand either.
bool DriverNMEA::is_epoch_complete() const
{
    return first_rmc_.taken && (first_gga_.taken || !gga_heard_) && is_dated();
}

void DriverNMEA::send_point()
{
    if (is_dated()) {
        // Without a GGA nothing said how many satellites the fix used: RMC with status A is the
        // receiver's word that it has one.
        if (!first_gga_.taken)
            take_unknown_satellites();
        log_point();
        if (listener_ != nullptr) {
            last_point_ = accumulated_;
            listener_->on_gps_point(*this, last_point_, handover_time());
        }
    }
    accumulated_ = Point();
    rmc_.seen = false;
    gga_.seen = false;
    gga_without_quality_ = false;
    first_rmc_ = FirstOfType();
    first_gga_ = FirstOfType();
}

DateTime DriverNMEA::handover_time()
{
    if (!in_read_)
        return DateTime::now();
    if (!read_time_)
        read_time_ = DateTime::now();
    return *read_time_;
}

void DriverNMEA::log_point() const
{
    fundo::TextOStream& log = os::log();
    if (log.discards())
        return;
    std::string time;
    accumulated_.time.to_spaced_text(time);
    log << u"Send point time=" << time << u" height=" << accumulated_.altitude << u" speed="
        << accumulated_.speed << u" n_sat=" << static_cast<int>(accumulated_.satellites) << u"\n";
}

void DriverNMEA::switch_off()
{
    if (state_ == GpsState::NO_GPS)
        return;
    // Without this the last fix before every unplug would be lost: no next epoch closes it.
    if (is_epoch_complete())
        send_point();
    const GpsState previous = state_;
    state_ = GpsState::NO_GPS;
    satellites_.clear();
    if (listener_ != nullptr)
        listener_->on_gps_change(*this, previous);
}

GpsState DriverNMEA::get_state() const
{
    return state_;
}

bool DriverNMEA::is_dgps() const
{
    return dgps_;
}

std::uint64_t DriverNMEA::reserved() const
{
    return 0;
}

Point& DriverNMEA::get_last_point(Point& out) const
{
    out = last_point_;
    return out;
}

const SatelliteList& DriverNMEA::get_satellites() const
{
    return satellites_;
}

} // namespace gps
