/*
 * Combines a GoogleEarthKMZ in write mode with an in-memory KmlDocument. Files and byte entries go
 * straight into the archive, while placemarks and tracks go into the document. close serialises
 * the document, stores it as kml_name, and then completes the archive. closed_ turns every later
 * add call into a no-op, and complete_ keeps close's answer for repeated calls.
 */
#include "gps/kmz/kmz_writer.h"

#include <algorithm>
#include <string>

#include "base/os/file_info.h"
#include "base/os/file_system.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/kmz/kml_text.h"
#include "gps/track/track.h"
#include "gps/track/track_reader.h"

namespace {

// The block size passed to TrackReader when the points of a track are read.
constexpr std::int32_t points_per_block = 1024;

// Each point becomes "lon,lat,0 " with a trailing space, so coordinates can simply be appended one
// after another.
void append_coordinate(std::u16string& text, const gps::Point& point)
{
    text += kml_number(point.longitude);
    text += u',';
    text += kml_number(point.latitude);
    text += u",0 ";
}

// A document that an older version staged for its export and left behind belongs to an archive
// that was never completed; its placemarks may be of another track, so it is dropped.
void discard_left_over(const std::u16string& kml_path)
{
    // The file is deleted only when it exists, and the discard is logged only when the delete
    // succeeded.
    if (FileInfo(kml_path).exists() && os::delete_file(kml_path)) {
        os::log() << u"KmzWriter - discarded left-over '" << kml_path << u"'\n";
    }
}

} // namespace

KmzWriter::KmzWriter(const std::u16string& archive_path, const std::u16string& program_folder)
{
    archive_ = std::make_unique<gps::GoogleEarthKMZ>(archive_path, gps::GoogleEarthKMZ::write_mode);
    // For example, "%app_path%" gives "%app_path%/Doc.kml".
    discard_left_over(program_folder + u"/" + kml_name);
    document_ = std::make_unique<KmlDocument>();
}

KmzWriter::~KmzWriter()
{
    close();
}

bool KmzWriter::add_file(const std::u16string& local_path, const std::u16string& archive_folder)
{
    return !closed_ && archive_->add_file(local_path, archive_folder);
}

bool KmzWriter::add_bytes(const std::u16string& entry_name, std::string_view bytes)
{
    return !closed_ && archive_->add_bytes(entry_name, bytes);
}

void KmzWriter::add_placemark(const gps::Point& point, const std::u16string& name,
                              const std::u16string& description, const std::u16string& icon)
{
    if (!closed_) {
        document_->add_point(name, description, icon, point.longitude, point.latitude);
    }
}

void KmzWriter::add_track(const gps::Track& track, std::int32_t from, std::int32_t to,
                          const std::u16string& name, const std::u16string& description,
                          Color color, double width, bool closed)
{
    if (closed_) {
        return;
    }
    const std::int32_t count = track.get_count(0);
    // Both ends are clamped into the track, and end never falls below first. With 10 points, from
    // -3 and to 50 give 0 to 10, while from 8 and to 5 give 8 to 8, which is no points.
    const std::int32_t first = std::clamp(from, 0, count);
    const std::int32_t end = std::clamp(to, first, count);
    gps::TrackReader reader(track, points_per_block);
    std::u16string coordinates;
    gps::Point point;
    gps::Point start;
    std::int32_t written = 0;
    // A failed read_point stops the line early with the points written so far.
    for (std::int32_t i = first; i < end && reader.read_point(i, point); ++i) {
        if (written++ == 0) {
            start = point;
        }
        append_coordinate(coordinates, point);
    }
    // Fewer than two points are never closed, but the line is still added, even with empty
    // coordinates.
    if (closed && written >= 2) {
        append_coordinate(coordinates, start);
    }
    // For example, {0, 0, 255} becomes "FFFF0000".
    document_->add_line(name, description, kml_color(color.red, color.green, color.blue), width,
                        coordinates);
}

bool KmzWriter::close()
{
    if (closed_) {
        return complete_;
    }
    // Set before any work, so add calls stay no-ops even when the close below fails.
    closed_ = true;
    std::string kml;
    const bool built = document_->take_text(kml);
    // The document is freed here; the closed_ checks keep later calls away from the null pointer.
    document_.reset();
    if (!built) {
        // Abandoning before archive_->close keeps an archive without its Doc.kml from replacing
        // the file.
        archive_->abandon(u"KmzWriter - can't build '" + std::u16string(kml_name) + u"'");
    } else if (!archive_->add_bytes(kml_name, kml)) {
        archive_->abandon(u"KmzWriter - can't add '" + std::u16string(kml_name) + u"'");
    }
    complete_ = archive_->close();
    if (!complete_) {
        // The archive's errors are logged before the archive is released below.
        for (const std::u16string& error : archive_->errors()) {
            os::log() << error << u"\n";
        }
    }
    // Later close calls return early with complete_ and never touch the released archive.
    archive_.reset();
    return complete_;
}
