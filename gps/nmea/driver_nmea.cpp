#include "gps/nmea/driver_nmea.h"

#include "base/fundo/text.h"
#include "base/fundo/text_o_stream.h"
#include "base/os/log.h"

namespace gps {
namespace {

// "*hh" after the sentence's text.
constexpr std::size_t checksum_length = 3;
// "$" and "*hh": a shorter run cannot be a sentence.
constexpr std::size_t min_sentence = 6;

bool is_terminator(char c)
{
    return c == '\r' || c == '\n';
}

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

// `text` is a run from "$" of `length` characters up to its terminator, `sum` the exclusive-or
// of all its characters after the "$". It must end in "*" and two hexadecimal digits giving the
// exclusive-or of everything between "$" and "*".
bool checksum_matches(const char* text, std::size_t length, unsigned sum)
{
    const char* star = text + length - checksum_length;
    if (*star != '*')
        return false;
    const int high = hex_value(star[1]);
    const int low = hex_value(star[2]);
    if (high < 0 || low < 0)
        return false;
    for (const char* p = star; p < text + length; ++p)
        sum ^= static_cast<unsigned char>(*p);
    return sum == static_cast<unsigned>(high * 16 + low);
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

// The sentence as wide text through the ANSI code page. Sentences are ASCII, which every code
// page maps to itself: only a sentence with other bytes needs the conversion.
bool widen(const char* text, std::size_t length, std::u16string& wide)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned high = 0;
    for (std::size_t i = 0; i < length; ++i)
        high |= bytes[i] & 0x80u;
    if (high != 0)
        return fundo::assign_narrow_range(wide, text, text + length) != nullptr;
    wide.assign(bytes, bytes + length);
    return true;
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
    pending_.append(bytes, count);
    std::size_t start = 0;
    for (;;) {
        unsigned sum = 0;
        const std::size_t terminator = frame_next(start, sum);
        if (terminator == std::string::npos)
            break;
        const std::size_t length = terminator - start;
        const char* text = pending_.data() + start;
        if (length >= min_sentence && checksum_matches(text, length, sum)) {
            process_sentence(text, length - checksum_length);
        }
        start = terminator;
    }
    pending_.erase(0, start);
}

std::size_t DriverNMEA::frame_next(std::size_t& start, unsigned& sum)
{
    const std::size_t size = pending_.size();
    const char* data = pending_.data();
    std::size_t dollar = std::string::npos;
    std::size_t p = start;
    // A "$" never stands inside a sentence: a sentence cut short by the next one is given up at
    // the next "$", so the one that follows is not lost with it.
    for (; p < size; ++p) {
        const char c = data[p];
        if (c == '$') {
            dollar = p;
            sum = 0;
        } else if (is_terminator(c) && dollar != std::string::npos) {
            break;
        } else {
            sum ^= static_cast<unsigned char>(c);
        }
    }
    if (dollar == std::string::npos) {
        start = size;
        return std::string::npos;
    }
    start = dollar;
    if (p == size) {
        if (size - start > max_pending)
            start = size - max_pending;
        return std::string::npos;
    }
    return p;
}

void DriverNMEA::process_sentence(const char* text, std::size_t length)
{
    notify_sentence(text, length);
    const GpsState previous = state_;
    if (state_ < GpsState::NO_DATA)
        state_ = GpsState::NO_DATA;
    on_rmc(text, length);
    on_gga(text, length);
    gsv_.parse(text, length);
    const bool table_changed = on_gsa(text, length);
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
    accumulated_.time = rmc_.time;
    accumulated_.latitude = rmc_.latitude;
    accumulated_.longitude = rmc_.longitude;
    accumulated_.speed = rmc_.speed;
    accumulated_.course = rmc_.course;
}

void DriverNMEA::on_gga(const char* text, std::size_t length)
{
    const bool seen_before = gga_.seen;
    if (!gga_.parse(text, length) || from_other_talker(text, gga_.time, first_gga_))
        return;
    gga_.seen = true;
    test_epoch(gga_.time, Opener::gga, seen_before);
    note_first(text, gga_.time, first_gga_);
    if (gga_.quality == 0) {
        state_ = GpsState::NO_POSITION;
        return;
    }
    constexpr int differential_fix = 2;
    dgps_ = gga_.quality == differential_fix;
    state_ = GpsState::POSITION;
    copy_time_of_day(gga_.time, accumulated_.time);
    accumulated_.latitude = gga_.latitude;
    accumulated_.longitude = gga_.longitude;
    accumulated_.altitude = gga_.altitude;
    accumulated_.hdop = gga_.hdop;
    accumulated_.satellites = static_cast<std::uint8_t>(gga_.satellites);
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

void DriverNMEA::send_point()
{
    if (accumulated_.time.year() != DateTime().year()) {
        log_point();
        if (listener_ != nullptr) {
            last_point_ = accumulated_;
            listener_->on_gps_point(*this, last_point_, DateTime::now());
        }
    }
    accumulated_ = Point();
    rmc_.seen = false;
    gga_.seen = false;
    first_rmc_ = FirstOfType();
    first_gga_ = FirstOfType();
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
