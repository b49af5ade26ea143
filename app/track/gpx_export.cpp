/*
 * Writes a stored track as a GPX 1.1 file: metadata with the track's name and its first point's
 * time, a waypoint for each readable pushpin mark, then the track's points as TrackSteps walks
 * them, split into segments wherever a step does not join. All text is gathered in the Stream's
 * buffer, which is handed to a temporary file each time it holds a piece. Only when the walk has
 * read every point, nothing failed and the file is flushed does replace_file move the temporary
 * file onto the target. A cancel, a failure or an empty result deletes the temporary file instead.
 */
#include "app/track/gpx_export.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "app/track/track_steps.h"
#include "base/fundo/xml.h"
#include "base/os/file.h"
#include "base/os/file_replace.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/track/track_reader.h"
#include "platform/text/utf8.h"

namespace {

constexpr std::string_view gpx_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"Marvento\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
    "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";

// The file's bytes are gathered and handed to the file in pieces of this size.
constexpr std::size_t piece_bytes = 1u << 20;
constexpr int coordinate_decimals = 8;
constexpr int height_decimals = 2;

// std::to_chars ignores the locale, so the decimal point is always '.'; for example, an altitude
// of 1234.5 with height_decimals gives "1234.50".
void append_fixed(std::string& out, double value, int decimals)
{
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    out.append(digits, result.ptr);
}

// Writes exactly width digits, filling from the right with leading zeros: month 3 at width 2 gives
// "03". The value must fit in width digits, and width may be at most 8.
void append_digits(std::string& out, unsigned value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

// xsd:dateTime in UTC: the stored times are UTC whatever the zone the track was recorded in.
// Milliseconds only where the receiver gave some.
void append_time(std::string& out, const DateTime& utc)
{
    const DateTime::Calendar& c = utc.calendar();
    append_digits(out, c.year, 4);
    out += '-';
    append_digits(out, c.month, 2);
    out += '-';
    append_digits(out, c.day, 2);
    out += 'T';
    append_digits(out, c.hour, 2);
    out += ':';
    append_digits(out, c.minute, 2);
    out += ':';
    append_digits(out, c.second, 2);
    // A time of 12:00:05.000 ends "12:00:05Z", while 250 ms gives "12:00:05.250Z".
    if (c.milliseconds != 0) {
        out += '.';
        append_digits(out, c.milliseconds, 3);
    }
    out += 'Z';
}

// The text as element content or attribute value: only XML 1.0 characters, markup escaped.
void append_text(std::string& out, const std::u16string& text)
{
    // Characters are filtered in UTF-16 before conversion. Escaping byte by byte is sound because
    // UTF-8 multibyte sequences contain no ASCII bytes, so only the five markup characters are
    // ever replaced.
    for (const char c : platform::utf16_to_utf8(fundo::xml_characters(text))) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

void append_element(std::string& out, std::string_view tag, const std::u16string& text)
{
    out += '<';
    out += tag;
    out += '>';
    append_text(out, text);
    out += "</";
    out += tag;
    out += ">\n";
}

// lat, lon, then ele where the fix had a height and the time: the order GPX's schema gives.
void append_point(std::string& out, std::string_view tag, const gps::Point& point)
{
    // The element is left open so that the caller can add children (a waypoint's name) before
    // writing the closing tag.
    out += '<';
    out += tag;
    out += " lat=\"";
    append_fixed(out, point.latitude, coordinate_decimals);
    out += "\" lon=\"";
    append_fixed(out, point.longitude, coordinate_decimals);
    out += "\">";
    if (point.has_altitude()) {
        out += "<ele>";
        append_fixed(out, point.altitude, height_decimals);
        out += "</ele>";
    }
    out += "<time>";
    append_time(out, point.time);
    out += "</time>";
}

void append_trkpt(std::string& out, const gps::Point& point)
{
    append_point(out, "trkpt", point);
    out += "</trkpt>\n";
}

// The segments of level 0 as the walk joins its points: a segment's first point waits until a
// second one joins it, so that a lone point between two gaps opens none.
class Segments {
public:
    explicit Segments(std::string& out) : out_(out) {}

    // A point that does not join closes the open segment and waits as the next one's first point.
    // Trace: A (not joined) waits; B opens segment 1 with A and B; C closes it and waits; D
    // replaces C, which is never written; E opens segment 2 with D and E.
    void add(const gps::Point& point, bool joined)
    {
        if (!joined) {
            close();
            waiting_ = point;
            has_waiting_ = true;
            return;
        }
        if (has_waiting_) {
            out_ += "<trkseg>\n";
            append_trkpt(out_, waiting_);
            has_waiting_ = false;
            open_ = true;
            ++count_;
        }
        append_trkpt(out_, point);
        ++points_;
    }

    void close()
    {
        if (open_)
            out_ += "</trkseg>\n";
        // Clearing the waiting point here is what drops a lone point: it is never written.
        open_ = false;
        has_waiting_ = false;
    }

    std::int32_t count() const { return count_; }
    // points_ counts only points added while joined, so each opened segment adds its waiting first
    // point. In the trace above, points_ is 2 (B and E) and count_ is 2, which makes 4.
    std::int64_t points() const { return points_ + count_; }

private:
    std::string& out_;
    gps::Point waiting_;
    bool has_waiting_ = false;
    bool open_ = false;
    std::int32_t count_ = 0;
    std::int64_t points_ = 0;
};

// Returns failed so that callers can return the logged result directly.
GpxExport::Result report_gpx_failure(const std::u16string& path, const char16_t* why)
{
    os::log() << u"GpxExport: " << path << u" not written (" << why << u")\n";
    return GpxExport::Result::failed;
}

} // namespace

// The file being written, through a buffer: a write the device refuses in part (a full volume)
// fails the whole file.
class GpxExport::Stream {
public:
    explicit Stream(const std::u16string& path)
        : file_(path, os::File::open_create, os::File::Links::refuse)
    {
        // Leaves room for a full piece plus the text appended before the next pass_on, so the
        // buffer seldom reallocates.
        buffer_.reserve(piece_bytes + 4096);
        failed_ = file_.failed();
    }

    std::string& buffer() { return buffer_; }

    void append(std::string_view text) { buffer_.append(text); }

    // Hands the buffer to the file once it holds a piece.
    void pass_on()
    {
        if (buffer_.size() >= piece_bytes)
            write_buffer();
    }

    // Everything to the file and the file to the device.
    bool finish()
    {
        // Hands over any remainder first; any earlier write failure makes the result false even if
        // the flush succeeds.
        write_buffer();
        return !failed_ && file_.flush() && !file_.failed();
    }

    bool failed() const { return failed_; }
    std::uint64_t bytes() const { return bytes_; }

private:
    void write_buffer()
    {
        // Once a write has failed, later text is discarded but still cleared, so the buffer does
        // not grow for the rest of the walk.
        if (!failed_ && !buffer_.empty()) {
            const auto count = static_cast<std::int32_t>(buffer_.size());
            failed_ = file_.write(buffer_.data(), count) != count;
            bytes_ += buffer_.size();
        }
        buffer_.clear();
    }

    os::File file_;
    std::string buffer_;
    bool failed_ = false;
    std::uint64_t bytes_ = 0;
};

std::u16string GpxExport::file_name(const std::u16string& archive)
{
    return os::change_extension(archive, u"gpx");
}

GpxExport::GpxExport(const StoredTrack& track, std::u16string name, fundo::Translator translate)
    : track_(track), name_(std::move(name)), translate_(std::move(translate)), marks_(track.marks),
      count_(track.point_count())
{}

GpxExport::Result GpxExport::write(const std::u16string& path, const Progress& progress)
{
    // Reset first so that every early return reports 0 bytes written.
    bytes_written_ = 0;
    const std::u16string target = os::expand_path(path);
    // An empty track returns before any folder or file is made.
    if (count_ <= 0)
        return Result::empty;
    os::create_folders(os::get_folder(target));
    const std::u16string temporary = os::temporary_path_for(target);
    Stream stream(temporary);
    if (stream.failed())
        return report_gpx_failure(target, u"the file could not be made");
    gps::TrackReader reader(track_.track, block_points);
    append_head(stream.buffer(), reader);
    const std::int32_t waypoints = append_waypoints(stream.buffer(), reader);
    const TrackWalk walk = append_track(stream, reader, progress);

    // Lets the stream hand over what it holds before the temporary file is deleted; the result of
    // finish is ignored here.
    const auto give_up = [&](Result result) {
        stream.finish();
        os::delete_file(temporary);
        return result;
    };
    // Cancel is checked first so that a user's cancel is not logged as a failure.
    if (walk.cancelled)
        return give_up(Result::cancelled);
    if (stream.failed())
        return give_up(report_gpx_failure(target, u"the file could not be written whole"));
    // Write failures were checked just above, so an early stop here comes from a point the reader
    // could not return.
    if (walk.ended < count_)
        return give_up(report_gpx_failure(target, u"a point of the track could not be read"));
    // A track whose points never form a segment of two, such as a single point, with no pushpins,
    // gives Result::empty, not an empty file.
    if (walk.segments == 0 && waypoints == 0)
        return give_up(Result::empty);
    if (!stream.finish()) {
        os::delete_file(temporary);
        return report_gpx_failure(target, u"the file could not be written whole");
    }
    if (!os::replace_file(temporary, target)) {
        os::delete_file(temporary);
        return report_gpx_failure(target, u"the file could not be put in place");
    }
    bytes_written_ = stream.bytes();
    os::log() << u"GpxExport: " << target << u" written (" << static_cast<long>(walk.points)
              << u" points in " << walk.segments << u" segments, " << waypoints << u" pushpins)\n";
    return Result::written;
}

void GpxExport::append_head(std::string& out, gps::TrackReader& reader) const
{
    out += gpx_head;
    gps::Point first;
    // write has already ensured count_ > 0, so point 0 exists; its time dates the metadata.
    reader.read_point(0, first);
    out += "<metadata>\n";
    append_element(out, "name", name_);
    out += "<time>";
    append_time(out, first.time);
    out += "</time>\n</metadata>\n";
}

// Pushpins only: the marks the recorder sets are its own reading of the day, which the
// segments and times already tell.
std::int32_t GpxExport::append_waypoints(std::string& out, gps::TrackReader& reader) const
{
    std::int32_t waypoints = 0;
    for (const Mark& mark : marks_) {
        gps::Point point;
        // A mark past the last point, or one whose point cannot be read, is skipped, so the
        // returned count matches the wpt elements written.
        if (mark.kind != mark_kind_pushpin || mark.index >= count_ ||
            !reader.read_point(mark.index, point))
            continue;
        append_point(out, "wpt", point);
        out += '\n';
        append_element(out, "name", mark_display_name(mark, translate_));
        out += "</wpt>\n";
        ++waypoints;
    }
    return waypoints;
}

GpxExport::TrackWalk GpxExport::append_track(Stream& stream, gps::TrackReader& reader,
                                             const Progress& progress) const
{
    std::string& out = stream.buffer();
    out += "<trk>\n";
    append_element(out, "name", name_);
    Segments segments(out);
    const TrackSteps steps(marks_);
    const std::int32_t from = 0;
    // Held as a double so that done / span is a fraction, not integer division.
    const double span = count_;
    TrackWalk walk;
    walk.ended =
        steps.walk(reader, from, count_,
                   [&](std::int32_t index, const gps::Point& point, bool joined, double) {
                       segments.add(point, joined);
                       // Called after every point so the buffer is handed to the file as soon as
                       // it holds a piece.
                       stream.pass_on();
                       const std::int32_t done = index - from + 1;
                       // Progress is reported after every block_points points: with count_ equal
                       // to four blocks, it gets 0.25, 0.5, 0.75 and 1.0. A false from progress
                       // stops the walk and marks it cancelled.
                       if (done % block_points == 0 && progress && !progress(done / span)) {
                           walk.cancelled = true;
                           return false;
                       }
                       // Stops the walk once a write has failed, so no further points are read for
                       // nothing.
                       return !stream.failed();
                   });
    // Must come before </trk> so that a segment still open is closed inside the track element.
    segments.close();
    out += "</trk>\n</gpx>\n";
    walk.segments = segments.count();
    walk.points = segments.points();
    return walk;
}
