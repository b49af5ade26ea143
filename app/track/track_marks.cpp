/*
 * Loads a track's marks file when constructed, keeps its marks in a list bounded by a count and by
 * the estimated size of the saved file, and writes that list back as XML unless the file was read
 * only in part. load streams the file's mark elements through take_mark, which uses a key map to
 * replace equal marks in place, then sorts by index. put_mark, put_marks and has_room_for all
 * apply the same two limits, so a saved file stays within what load accepts. The free functions
 * format and convert dates and recognise track files and kept marks files by name.
 */
#include "app/track/track_marks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "app/track/marks_file_reader.h"
#include "base/fundo/text.h"
#include "base/fundo/xml.h"
#include "base/os/file.h"
#include "base/os/file_info.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/time.h"

namespace {

// Pads a value below 10 with one leading zero: 7 gives "07", while 12 stays "12".
std::u16string two_digit_field(int value)
{
    std::u16string text;
    if (value < 10) {
        text += u'0';
    }
    return fundo::append_int(text, value);
}

// What follows a track's name in the names of the marks files kept beside it.
const char16_t* const kept_markers[] = {u".xml.unreadable", u".xml.beyond"};

// name (lower case) is a track's name, the marker, and nothing or "_" and a number.
bool ends_in_kept_name(const std::u16string& name, const std::u16string& marker)
{
    // Uses the first place the marker occurs; at 0 there is no track name before it, so the name
    // is refused. For ".xml.beyond", "t.xml.beyond_12" leaves "_12" and matches, "t.xml.beyond_"
    // leaves "_" and fails, and "t.xml.beyondx" fails.
    const std::size_t at = name.find(marker);
    if (at == std::u16string::npos || at == 0)
        return false;
    const std::u16string rest = name.substr(at + marker.size());
    if (rest.empty())
        return true;
    return rest.size() > 1 && rest[0] == u'_' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char16_t c) { return fundo::is_digit(c); });
}

} // namespace

// load runs inside the constructor after base_path is stored, because marks_path is built from
// that member.
TrackMarks::TrackMarks(std::u16string base_path) : base_path(std::move(base_path))
{
    load();
}

std::u16string TrackMarks::marks_path() const
{
    return base_path + u".xml";
}

bool TrackMarks::save() const
{
    // The || short-circuits, so a file read only in part is not written at all and the call still
    // reports true.
    return read_in_part || save_to(marks_path());
}

// The document holds a Track element carrying the date attribute, with a Marks child that has one
// Mark child per list entry, in list order.
fundo::XmlNode TrackMarks::file_document() const
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode track = fundo::xml_create_child(document, u"Track");
    fundo::xml_set_attribute(track, u"date", date.to_compact_text());
    fundo::XmlNode marks_element = fundo::xml_create_child(track, u"Marks");
    for (const Mark& mark : marks) {
        mark_write_xml(mark, fundo::xml_create_child(marks_element, u"Mark"));
    }
    return document;
}

std::string TrackMarks::file_text() const
{
    std::string text;
    fundo::xml_document_text(file_document(), text);
    return text;
}

bool TrackMarks::save_to(const std::u16string& path) const
{
    if (fundo::xml_save_document(file_document(), path)) {
        return true;
    }
    os::log() << u"TrackMarks::save could not write " << os::expand_path(path) << u"\n";
    return false;
}

bool TrackMarks::has_date() const
{
    // Both conditions are needed: a default-constructed date counts as no recording even when a
    // path is set.
    return !base_path.empty() && !date.equals(DateTime());
}

bool TrackMarks::put_mark(const Mark& mark)
{
    // The room check comes first, so a refused mark leaves the list exactly as it was.
    if (!has_room_for(mark))
        return false;
    // A linear search with marks_equal; replacing in place keeps the replaced mark's position, and
    // the list is not re-sorted here.
    const auto equal = std::find_if(marks.begin(), marks.end(),
                                    [&](const Mark& other) { return marks_equal(other, mark); });
    if (equal != marks.end()) {
        *equal = mark;
    } else {
        marks.push_back(mark);
    }
    return true;
}

std::size_t TrackMarks::put_marks(const MarkList& added)
{
    // The map is seeded from the current list so that later lookups find existing marks; with
    // equal keys emplace keeps the first position, matching put_mark's overwrite of the first
    // equal mark.
    MarkPositions positions;
    for (std::size_t i = 0; i < marks.size(); ++i)
        positions.emplace(key_of(marks[i]), i);
    // A running total is adjusted per mark instead of recomputing file_bytes, which keeps the
    // batch linear in the list's length.
    std::int64_t bytes = file_bytes();
    std::size_t put = 0;
    for (const Mark& mark : added) {
        // emplace both looks the key up and reserves the slot marks.size() for a new mark; if that
        // mark is then refused, the entry is erased so the map holds no position past the list's
        // end.
        const auto [known, fresh] = positions.emplace(key_of(mark), marks.size());
        const std::int64_t replaced = fresh ? 0 : mark_file_bytes(marks[known->second]);
        // Same limits as has_room_for: a new mark needs the list below max_marks, and any mark
        // must keep the estimate, minus the replaced mark's bytes, within max_file_bytes. With
        // 100,000 marks, replacing an existing one can still succeed.
        if ((fresh && marks.size() >= max_marks) ||
            bytes - replaced + mark_file_bytes(mark) > max_file_bytes) {
            if (fresh)
                positions.erase(known);
            break;
        }
        bytes += mark_file_bytes(mark) - replaced;
        if (fresh)
            marks.push_back(mark);
        else
            marks[known->second] = mark;
        ++put;
    }
    // Runs even after an early stop, so the marks put before the stop end up in index order.
    sort_marks();
    return put;
}

TrackMarks::MarkKey TrackMarks::key_of(const Mark& mark)
{
    // Only pushpins include their name in the key, so two pushpins on the same index with
    // different names are kept apart; every other kind is keyed by index and kind alone.
    return {mark.index, mark.kind, mark.kind == mark_kind_pushpin ? mark.name : std::u16string()};
}

bool TrackMarks::has_room_for(const Mark& mark) const
{
    const auto equal = std::find_if(marks.begin(), marks.end(),
                                    [&](const Mark& other) { return marks_equal(other, mark); });
    if (equal == marks.end() && marks.size() >= max_marks)
        return false;
    const std::int64_t replaced = equal == marks.end() ? 0 : mark_file_bytes(*equal);
    return file_bytes() - replaced + mark_file_bytes(mark) <= max_file_bytes;
}

std::int64_t TrackMarks::file_bytes() const
{
    // <Track date="..."> with its Marks element around the marks, each on its line.
    std::int64_t bytes = 64 + static_cast<std::int64_t>(date.to_compact_text().size());
    for (const Mark& mark : marks)
        bytes += mark_file_bytes(mark);
    return bytes;
}

void TrackMarks::sort_marks()
{
    // Being stable, the sort keeps marks on the same point, such as a Disconnect and a pushpin, in
    // the order they were put.
    std::stable_sort(marks.begin(), marks.end(), mark_less);
}

// Example: count 100 and marks at 10 (checked), 50 (checked), 80 (unchecked) give first 10;
// scanning back, the checked mark at position 1 sets end to min(80, 100), so the range is [10,
// 80). With no checked mark below count, the range stays [0, count).
void TrackMarks::selection_range(std::int32_t count, std::int32_t& first, std::int32_t& end) const
{
    first = 0;
    end = count;
    const std::size_t n = marks.size();
    std::size_t found = 0;
    while (found < n && !(marks[found].checked && marks[found].index < count)) {
        ++found;
    }
    if (found < n) {
        first = marks[found].index;
    }
    for (std::size_t p = n; p > found; --p) {
        if (marks[p - 1].checked) {
            end = p < n ? std::min(marks[p].index, count) : count;
            return;
        }
    }
}

// Size is checked before reading, so an oversized file is not read into memory; it is marked read
// in part so that save leaves it alone.
void TrackMarks::load()
{
    std::string text;
    const FileInfo found(marks_path());
    if (found.exists() && !found.is_folder() && found.size() > max_file_bytes) {
        mark_read_in_part(u"is larger than a marks file can be");
        return;
    }
    // A missing file is not an error: the track simply starts empty. A file that exists but cannot
    // be read is marked read in part instead.
    if (!os::File::read_whole(marks_path(), text)) {
        const FileInfo file(marks_path());
        if (file.exists() && !file.is_folder())
            mark_read_in_part(u"could not be read");
        return;
    }
    MarkPositions positions;
    std::int32_t skipped = 0;
    // The callback runs for each element the reader hands over; skipped counts those take_mark
    // refused as not being marks.
    MarksFileReader reader([&](const fundo::XmlNode& element) {
        if (!take_mark(element, positions))
            ++skipped;
    });
    // On a parse failure any marks already taken are dropped and marks_cut is reset, so the track
    // is empty while read_in_part still protects the file on disk.
    if (!reader.read(text)) {
        marks.clear();
        marks_cut = false;
        mark_read_in_part(u"is not a marks file that can be read");
        return;
    }
    // An impossible calendar ("20091345") leaves the parsed value's count at the default;
    // rebuilding from the count keeps its calendar from showing the impossible date.
    date = DateTime::from_ticks(DateTime::from_text(reader.date()).ticks());
    if (skipped > 0) {
        os::log() << u"TrackMarks: " << skipped << u" mark(s) of " << os::expand_path(marks_path())
                  << u" skipped\n";
    }
    // A cut file is treated as read in part, because saving the shortened list would lose the
    // marks that were left out.
    if (marks_cut) {
        os::log() << u"TrackMarks: the marks of " << os::expand_path(marks_path())
                  << u" past the first " << static_cast<std::int32_t>(max_marks)
                  << u" left out; the file is kept as it is\n";
        read_in_part = true;
    }
    sort_marks();
}

void TrackMarks::mark_read_in_part(const char16_t* why)
{
    read_in_part = true;
    os::log() << u"TrackMarks: " << os::expand_path(marks_path()) << u" " << why
              << u"; it is kept as it is\n";
}

// As put_mark for every mark in file order (the later of two equal marks wins, in the place of
// the earlier), found by lookup so that a long file loads in linear time; a new mark past
// max_marks is left out. False when the element is not a mark.
bool TrackMarks::take_mark(const fundo::XmlNode& element, MarkPositions& positions)
{
    Mark mark;
    if (!mark_read_xml(element, mark))
        return false;
    MarkKey key = key_of(mark);
    const auto known = positions.find(key);
    if (known != positions.end()) {
        marks[known->second] = std::move(mark);
    } else if (marks.size() < max_marks) {
        positions.emplace(std::move(key), marks.size());
        marks.push_back(std::move(mark));
    } else {
        // The lookup runs before the count check, so past max_marks a mark equal to one already
        // kept still replaces it; only new marks are left out.
        marks_cut = true;
    }
    return true;
}

std::u16string date_text(const DateTime& date)
{
    if (date.equals(DateTime())) {
        return u"0-00-00";
    }
    std::u16string text;
    fundo::append_int(text, date.year());
    // Example: year 2008, month 12, day 5 gives "2008-12-05".
    return text + u"-" + two_digit_field(date.month()) + u"-" + two_digit_field(date.day());
}

DateTime to_local_time(const DateTime& utc)
{
    if (utc.equals(DateTime()))
        return utc;
    DateTime local = utc;
    // Subtracts the bias taken at that very moment; a bias of -60 turns 09:00 into 10:00.
    local.add_minutes(-os::time_zone_bias_minutes(utc));
    return local;
}

bool dates_differ(const DateTime& a, const DateTime& b)
{
    return a.year() != b.year() || a.month() != b.month() || a.day() != b.day();
}

std::u16string kept_marks_name(const std::u16string& marks_path)
{
    return marks_path + u".unreadable";
}

std::u16string kept_beyond_marks_name(const std::u16string& marks_path)
{
    return marks_path + u".beyond";
}

bool is_kept_marks_file(const std::u16string& path)
{
    std::u16string name = os::get_file_name(path);
    for (char16_t& c : name)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return std::any_of(std::begin(kept_markers), std::end(kept_markers),
                       [&](const char16_t* marker) { return ends_in_kept_name(name, marker); });
}

bool is_track_file(const std::u16string& path)
{
    const std::u16string extension = os::get_extension(path);
    // "track.10" has a two-character extension, so it falls through to the xml comparison and is
    // refused.
    if (extension.size() == 1 && fundo::is_digit(extension[0])) {
        return true;
    }
    return os::paths_equal(extension, u"xml");
}
