#include "app/track/track_marks.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/fundo/text.h"
#include "base/fundo/xml.h"
#include "base/os/log.h"
#include "base/os/path.h"
#include "base/os/time.h"

namespace {

// Marks are read from files of any origin, so a text or comment among them is not a mark.
bool is_element(const fundo::XmlNode& node)
{
    return node.node().type() == pugi::node_element;
}

std::u16string two_digit_field(int value)
{
    std::u16string text;
    if (value < 10) {
        text += u'0';
    }
    return fundo::append_int(text, value);
}

} // namespace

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
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode track = fundo::xml_create_child(document, u"Track");
    fundo::xml_set_attribute(track, u"date", date.to_compact_text());
    fundo::XmlNode marks_element = fundo::xml_create_child(track, u"Marks");
    for (const Mark& mark : marks) {
        mark_write_xml(mark, fundo::xml_create_child(marks_element, u"Mark"));
    }
    if (fundo::xml_save_document(document, marks_path())) {
        return true;
    }
    os::log() << u"TrackMarks::save could not write " << os::expand_path(marks_path()) << u"\n";
    return false;
}

bool TrackMarks::has_date() const
{
    return !base_path.empty() && !date.equals(DateTime());
}

void TrackMarks::put_mark(const Mark& mark)
{
    const auto equal = std::find_if(marks.begin(), marks.end(),
                                    [&](const Mark& other) { return marks_equal(other, mark); });
    if (equal != marks.end()) {
        *equal = mark;
    } else {
        marks.push_back(mark);
    }
}

void TrackMarks::sort_marks()
{
    std::stable_sort(marks.begin(), marks.end(), mark_less);
}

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

void TrackMarks::load()
{
    const fundo::XmlNode document = fundo::xml_load_document(marks_path());
    const fundo::XmlNode track = fundo::xml_find_child(document, u"Track");
    std::u16string text;
    if (fundo::xml_get_attribute(track, u"date", text)) {
        // An impossible calendar ("20091345") leaves the parsed value's count at the default;
        // rebuilding from the count keeps its calendar from showing the impossible date.
        date = DateTime::from_ticks(DateTime::from_text(text).ticks());
    }
    load_marks(fundo::xml_find_child(track, u"Marks"));
    sort_marks();
}

// As put_mark for every mark in file order (the later of two equal marks wins, in the place of
// the earlier). Each child is reached from the one before and the equal mark is found by
// lookup, so that a long file loads in linear time.
void TrackMarks::load_marks(const fundo::XmlNode& marks_element)
{
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> positions;
    std::int32_t skipped = 0;
    for (pugi::xml_node child = marks_element.node().first_child(); child;
         child = child.next_sibling()) {
        const fundo::XmlNode node = marks_element.handle_to(child);
        if (!is_element(node)) {
            continue;
        }
        Mark mark;
        if (!mark_read_xml(node, mark)) {
            ++skipped;
            continue;
        }
        const auto [place, added] = positions.try_emplace({mark.index, mark.kind}, marks.size());
        if (added) {
            marks.push_back(std::move(mark));
        } else {
            marks[place->second] = std::move(mark);
        }
    }
    if (skipped > 0) {
        os::log() << u"TrackMarks: " << skipped << u" mark(s) of " << os::expand_path(marks_path())
                  << u" skipped\n";
    }
}

std::u16string date_text(const DateTime& date)
{
    if (date.equals(DateTime())) {
        return u"0-00-00";
    }
    std::u16string text;
    fundo::append_int(text, date.year());
    return text + u"-" + two_digit_field(date.month()) + u"-" + two_digit_field(date.day());
}

DateTime to_local_time(const DateTime& utc)
{
    DateTime local = utc;
    local.add_hours(-os::time_zone_bias_hours());
    return local;
}

bool dates_differ(const DateTime& a, const DateTime& b)
{
    return a.year() != b.year() || a.month() != b.month() || a.day() != b.day();
}

bool is_track_file(const std::u16string& path)
{
    const std::u16string extension = os::get_extension(path);
    if (extension.size() == 1 && fundo::is_digit(extension[0])) {
        return true;
    }
    return os::paths_equal(extension, u"xml");
}
