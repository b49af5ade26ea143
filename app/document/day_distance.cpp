/*
 * Keeps the day's distance in a small XML file beside today's level files and rebuilds it at a
 * reopen. save writes one Distance element with the track's date, the metres and the point count.
 * load accepts that element only when its date matches the track, its distance could belong to a
 * day, and its count does not exceed the track's points. recount adds, through steps_distance, the
 * steps recorded after the saved points. A rejected file yields zero metres at zero points, so the
 * whole track is walked.
 */
#include "app/document/day_distance.h"

#include <algorithm>
#include <cmath>

#include "app/track/track_steps.h"
#include "base/fundo/text.h"
#include "base/fundo/xml.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "gps/geo/geodesy.h"
#include "gps/track/track_reader.h"

namespace {

// The most a day can hold: the fastest fix the recorder takes, for 24 hours. A saved distance
// beyond it, negative or not a number is no day's, so the steps are counted again.
bool is_day_distance(double metres)
{
    constexpr double seconds_per_day = 86400.0;
    return std::isfinite(metres) && metres >= 0.0 && metres <= gps::max_fix_speed * seconds_per_day;
}

} // namespace

DayDistance::DayDistance(std::u16string path) : path_(std::move(path))
{}

bool DayDistance::save(const StoredTrack& track, double metres) const
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode distance = fundo::xml_create_child(document, u"Distance");
    fundo::xml_set_attribute(distance, u"date", track.date.to_compact_text());
    fundo::xml_set_attribute(distance, u"metres", fundo::format_double(metres).wide());
    fundo::xml_set_attribute_int(distance, u"points", track.point_count());
    if (fundo::xml_save_document(document, path_))
        return true;
    os::log() << u"DayDistance: could not write " << os::expand_path(path_) << u"\n";
    return false;
}

double DayDistance::recount(const StoredTrack& track) const
{
    const Saved saved = load(track);
    // Example: a file of 1234.5 m over 617 points walks from point 617 onward and adds those steps
    // to 1234.5.
    return saved.metres + steps_distance(track, saved.points);
}

// What the file says when it fits the track; none counted otherwise.
DayDistance::Saved DayDistance::load(const StoredTrack& track) const
{
    const fundo::XmlNode document = fundo::xml_load_document(path_);
    const fundo::XmlNode distance = fundo::xml_find_child(document, u"Distance");
    std::u16string date;
    std::u16string metres_text;
    Saved saved;
    const bool read = fundo::xml_get_attribute(distance, u"date", date) &&
                      fundo::xml_get_attribute(distance, u"metres", metres_text) &&
                      fundo::parse_double(metres_text, saved.metres) &&
                      fundo::xml_get_attribute_int(distance, u"points", saved.points);
    // A count above the track's points means the files were emptied since the save, so the saved
    // metres belong to other points.
    if (read && date == track.date.to_compact_text() && is_day_distance(saved.metres) &&
        saved.points >= 0 && saved.points <= track.point_count())
        return saved;
    os::log() << u"DayDistance: " << os::expand_path(path_)
              << u" does not fit today's track; its distance is counted over all its "
              << track.point_count() << u" points\n";
    // Zero metres at zero points lets recount walk the whole track.
    return Saved();
}

double steps_distance(const StoredTrack& track, std::int32_t first)
{
    constexpr std::int32_t points_per_block = 1024;
    gps::TrackReader reader(track.track, points_per_block);
    double metres = 0.0;
    // The walk starts one point before first so that the step onto first is counted; first 0 or 1
    // both start at point 0.
    TrackSteps(track.marks)
        .walk(reader, std::max(first, 1) - 1, track.point_count(),
              [&](std::int32_t, const gps::Point&, bool, double step) {
                  metres += step;
                  return true;
              });
    return metres;
}
