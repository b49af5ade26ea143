#pragma once

// Builds a KMZ archive: the track's own files plus a KML 2.1 "Doc.kml" of placemarks and
// lines, which is built in memory and written straight into the archive, last.
//
//   KmzWriter kmz(u"%my_documents%/Marvento/2009-01-05.kmz");
//   kmz.add_track(track, 0, track.get_count(0), name, description, {0, 0, 255}, 4.0, false);
//   kmz.add_placemark(track.point_at(0), name, description, u"golf");
//   kmz.add_file(u"%app_path%/tracks/today/track.0", u"");
//   if (!kmz.close()) ...   // the old archive, if any, is untouched
//
// A "Doc.kml" that an older version staged in the program folder and left there when its export
// was interrupted is discarded, never merged into this archive.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/fundo/nocopy.h"
#include "gps/geo/point.h"
#include "gps/kmz/google_earth_kmz.h"
#include "gps/kmz/kml_document.h"

namespace gps {
class Track;
}

class KmzWriter : fundo::Nocopy {
public:
    struct Color {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
    };

    // The name of the KML document inside the archive (and of the left-over file).
    static constexpr const char16_t* kml_name = u"Doc.kml";

    // Starts the archive for archive_path and discards a left-over "<program_folder>/Doc.kml".
    explicit KmzWriter(const std::u16string& archive_path,
                       const std::u16string& program_folder = u"%app_path%");
    // Closes the archive when `close` was not called.
    ~KmzWriter();

    // Stores the file under archive_folder ("" for the root); false when it was not stored
    // whole (the archive will then not be put in place).
    bool add_file(const std::u16string& local_path, const std::u16string& archive_folder);
    // Stores bytes as the entry entry_name of the archive's root; false when it was not stored
    // whole.
    bool add_bytes(const std::u16string& entry_name, std::string_view bytes);

    // A point placemark at the point's longitude and latitude with the palette icon named icon
    // ("golf", "coffee"; an unknown name gives no icon).
    void add_placemark(const gps::Point& point, const std::u16string& name,
                       const std::u16string& description, const std::u16string& icon);

    // A line over the level-0 points min(from, n) to min(to, n) - 1 of the track (n its point
    // count); with closed and at least two points the first point ends the line again.
    void add_track(const gps::Track& track, std::int32_t from, std::int32_t to,
                   const std::u16string& name, const std::u16string& description, Color color,
                   double width, bool closed);

    // Writes "Doc.kml" into the archive's root and completes the archive. True only when the
    // archive is complete and in place; later calls give the same answer.
    bool close();

private:
    std::unique_ptr<gps::GoogleEarthKMZ> archive_;
    std::unique_ptr<KmlDocument> document_;
    bool closed_ = false;
    bool complete_ = false;
};
