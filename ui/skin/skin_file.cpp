/*
 * Reads a skin held in memory as little-endian 16- and 32-bit fields at offsets. A header holding
 * magic units and two fixed text fields decides accepted_ once, and the accessors give empty or
 * false results on a file it rejected. Sections are nodes of binary search trees ordered by name
 * through left and right links: one tree of forms, one of kinds, and one of controls under each
 * form. Each section holds, per property type, a name-sorted range of fixed-size entries found by
 * binary search. Offsets taken from the file are checked with fits before the bytes they lead to
 * are read, and tree walks are bounded by max_nodes.
 */
#include "ui/skin/skin_file.h"

#include <algorithm>

namespace vestro {

namespace sf = skin_format;

// Takes the bytes by value and keeps them; the header is judged once here, and that verdict holds
// for the object's life.
SkinFile::SkinFile(std::vector<std::uint8_t> data) : data_(std::move(data))
{
    accepted_ = check_header();
}

bool SkinFile::check_header() const
{
    // A file shorter than the header is rejected before any field is read.
    if (data_.size() < sf::header_size)
        return false;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (u16(sf::magic_offset + 2 * i) != sf::magic[i])
            return false;
    return well_formed_text(sf::skin_name_offset) && well_formed_text(sf::devices_offset);
}

// A fixed text field of the header: a terminator within the field and only zeros after it.
bool SkinFile::well_formed_text(std::uint32_t offset) const
{
    bool terminated = false;
    // Were the field four units long: a, b, 0, 0 passes; a, b, 0, x fails on the unit after the
    // terminator; four non-zero units fail for lack of a terminator.
    for (std::uint32_t i = 0; i < sf::header_text_units; ++i) {
        const std::uint16_t unit = u16(offset + 2 * i);
        if (terminated && unit != 0)
            return false;
        if (unit == 0)
            terminated = true;
    }
    return terminated;
}

bool SkinFile::fits(std::uint64_t offset, std::uint64_t size) const
{
    // The offset is checked first, then size is compared with the room left, so offset plus size
    // is never computed and cannot overflow. With 100 bytes, fits(98, 2) holds, fits(99, 2) does
    // not, and fits(100, 0) does.
    return offset <= data_.size() && size <= data_.size() - offset;
}

std::uint8_t SkinFile::u8(std::uint32_t offset) const
{
    return data_[offset];
}

std::uint16_t SkinFile::u16(std::uint32_t offset) const
{
    // Little-endian, low byte first: bytes 0x34 then 0x12 give 0x1234. There is no bounds check
    // here, so the caller must have checked both bytes with fits.
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

std::uint32_t SkinFile::u32(std::uint32_t offset) const
{
    // Two 16-bit halves, the lower one first, so the whole value is little-endian.
    return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2))
                                                         << 16;
}

std::optional<std::uint32_t> SkinFile::string_length(std::uint32_t offset) const
{
    // Counts 16-bit units before the zero terminator, so units a, b, 0 give 2. The position runs
    // in 64 bits, and the loop ends when two more bytes no longer fit, giving nothing for an
    // unterminated string.
    for (std::uint64_t at = offset; fits(at, 2); at += 2)
        if (u16(static_cast<std::uint32_t>(at)) == 0)
            return static_cast<std::uint32_t>((at - offset) / 2);
    return std::nullopt;
}

std::optional<std::u16string> SkinFile::read_string(std::uint32_t offset) const
{
    const auto length = string_length(offset);
    if (!length)
        return std::nullopt;
    // The text is built from the length found first, so the copy never reads past the terminator.
    std::u16string text(*length, u'\0');
    for (std::uint32_t i = 0; i < *length; ++i)
        text[i] = static_cast<char16_t>(u16(offset + 2 * i));
    return text;
}

int SkinFile::compare_names(std::u16string_view a, std::u16string_view b)
{
    // Orders by unsigned 16-bit unit, then by length: "ab" sorts before "abc", and "b" after
    // "abc".
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return static_cast<std::uint16_t>(a[i]) < static_cast<std::uint16_t>(b[i]) ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Compares in place, without copying the stored name out of the block.
std::optional<int> SkinFile::compare_stored(std::uint32_t offset, std::u16string_view name) const
{
    // Gives the stored name's order against the wanted one. It is 1 when the stored name sorts
    // after it, including when it is longer (stored Button against But), and -1 when it sorts
    // before, including when it is shorter (Bu against But). It gives nothing when the stored name
    // runs off the data.
    for (std::size_t i = 0;; ++i) {
        const std::uint64_t at = offset + 2 * static_cast<std::uint64_t>(i);
        if (!fits(at, 2))
            return std::nullopt;
        const std::uint16_t stored = u16(static_cast<std::uint32_t>(at));
        if (i == name.size())
            return stored == 0 ? 0 : 1;
        if (stored == 0)
            return -1;
        const auto wanted = static_cast<std::uint16_t>(name[i]);
        if (stored != wanted)
            return stored < wanted ? -1 : 1;
    }
}

std::u16string SkinFile::skin_name() const
{
    // An unreadable name gives an empty text, the same as an unaccepted file.
    return accepted_ ? read_string(sf::skin_name_offset).value_or(u"") : u"";
}

std::u16string SkinFile::devices() const
{
    return accepted_ ? read_string(sf::devices_offset).value_or(u"") : u"";
}

SkinFile::Resolution SkinFile::resolution(std::uint32_t index) const
{
    // An unaccepted file or an index past resolution_count gives the default entry; each entry
    // holds width then height as 32-bit values read as signed.
    if (!accepted_ || index >= sf::resolution_count)
        return {};
    const std::uint32_t at = sf::resolutions_offset + index * sf::resolution_size;
    return {static_cast<std::int32_t>(u32(at)), static_cast<std::int32_t>(u32(at + 4))};
}

std::vector<std::u16string> SkinFile::read_names(std::uint32_t& offset, std::uint32_t count) const
{
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto name = read_string(offset);
        if (!name)
            break;
        // The offset is passed by reference and moved past each name and its terminator, so the
        // caller can go on to the next list. An unterminated name stops the list early, leaving it
        // shorter than count.
        offset += 2 * (static_cast<std::uint32_t>(name->size()) + 1);
        names.push_back(std::move(*name));
    }
    return names;
}

std::vector<std::u16string> SkinFile::picture_names() const
{
    if (!accepted_)
        return {};
    // The picture names start at the offset stored in the header, and their count is read from the
    // header too.
    std::uint32_t offset = u32(sf::names_offset_offset);
    return read_names(offset, u32(sf::picture_count_offset));
}

std::vector<std::u16string> SkinFile::font_descriptions() const
{
    if (!accepted_)
        return {};
    std::uint32_t offset = u32(sf::names_offset_offset);
    const std::uint32_t picture_count = u32(sf::picture_count_offset);
    // The font descriptions follow the picture names in the same list, so they are read only when
    // every picture name was read; a short picture list leaves the fonts' start unknown and gives
    // no fonts.
    if (read_names(offset, picture_count).size() != picture_count)
        return {};
    return read_names(offset, u32(sf::font_count_offset));
}

SkinFile::Section SkinFile::forms_root() const
{
    return accepted_ ? Section{u32(sf::forms_root_offset)} : Section{};
}

SkinFile::Section SkinFile::kinds_root() const
{
    return accepted_ ? Section{u32(sf::kinds_root_offset)} : Section{};
}

bool SkinFile::is_section(Section section) const
{
    // A section counts only when its whole fixed part lies inside the data.
    return accepted_ && section && fits(section.offset, sf::section_size);
}

bool SkinFile::is_whole() const
{
    // Walks every tree: each form, its control tree and auto-control records, each control and
    // each kind, checking links, names and property ranges; lookups check what they read on their
    // own.
    if (!accepted_ || !is_link_whole(forms_root().offset) || !is_link_whole(kinds_root().offset))
        return false;
    for (const Section form : sections_in_preorder(forms_root())) {
        if (!is_section_whole(form, true) || !is_link_whole(controls_root(form).offset))
            return false;
        for (const Section control : sections_in_preorder(controls_root(form)))
            if (!is_section_whole(control, false))
                return false;
    }
    for (const Section kind : sections_in_preorder(kinds_root()))
        if (!is_section_whole(kind, false))
            return false;
    return true;
}

bool SkinFile::is_link_whole(std::uint32_t link) const
{
    // A link of 0 is no node and counts as whole; any other link must lead to a full section.
    return link == 0 || is_section(Section{link});
}

bool SkinFile::is_section_whole(Section section, bool form) const
{
    if (!is_section(section) || !is_link_whole(u32(section.offset + sf::section_left)) ||
        !is_link_whole(u32(section.offset + sf::section_right)) ||
        !read_string(u32(section.offset + sf::section_name)))
        return false;
    // For each property type the range must run forward, lie in the data and hold a whole number
    // of entries. With an entry size of 8, a range from 100 to 124 holds 3 entries, while 100 to
    // 120 fails.
    for (int kind = 0; kind < sf::property_type_count; ++kind) {
        const std::uint32_t range =
            section.offset + sf::section_ranges + 8 * static_cast<std::uint32_t>(kind);
        const std::uint32_t start = u32(range);
        const std::uint32_t end = u32(range + 4);
        if (end < start || !fits(start, end - start) || (end - start) % sf::entry_size[kind] != 0)
            return false;
    }
    if (!form)
        return true;
    // A form also needs its fixed form part and all of its auto-control records inside the data;
    // the record count times the record size is taken in 64 bits so that a huge count cannot wrap.
    if (!fits(section.offset, sf::form_auto_controls))
        return false;
    const std::uint64_t records =
        static_cast<std::uint64_t>(u32(section.offset + sf::form_auto_control_count)) *
        sf::auto_control_size;
    return fits(static_cast<std::uint64_t>(section.offset) + sf::form_auto_controls, records);
}

// Every node takes at least one section's bytes, so no path through a sound tree is longer.
std::uint32_t SkinFile::max_nodes() const
{
    return static_cast<std::uint32_t>(data_.size() / sf::section_size);
}

std::u16string SkinFile::section_name(Section section) const
{
    if (!is_section(section))
        return u"";
    return read_string(u32(section.offset + sf::section_name)).value_or(u"");
}

bool SkinFile::section_name_starts_with(Section section, std::u16string_view prefix) const
{
    if (!is_section(section))
        return false;
    // Compares in place against the stored name. A stored name that is unterminated or shorter
    // than the prefix fails, and an empty prefix matches every section with a readable name.
    const std::uint32_t name = u32(section.offset + sf::section_name);
    const auto length = string_length(name);
    if (!length || *length < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (u16(name + 2 * static_cast<std::uint32_t>(i)) != static_cast<std::uint16_t>(prefix[i]))
            return false;
    return true;
}

SkinFile::Section SkinFile::find_section(Section root, std::u16string_view name) const
{
    Section node = root;
    // Descends one link per step. The step limit of max_nodes stops a cycle of links, and a link
    // that is not a section ends the search with nothing.
    for (std::uint32_t steps = 0; steps <= max_nodes() && is_section(node); ++steps) {
        const auto order = compare_stored(u32(node.offset + sf::section_name), name);
        // A stored name that runs off the data ends the search with nothing rather than picking a
        // side.
        if (!order)
            return {};
        if (*order == 0)
            return node;
        // The stored name sorts after the wanted one: the wanted name lies to the left.
        node = Section{u32(node.offset + (*order > 0 ? sf::section_left : sf::section_right))};
    }
    return {};
}

std::vector<SkinFile::Section> SkinFile::sections_in_preorder(Section root) const
{
    std::vector<Section> order;
    std::vector<std::uint32_t> visited;
    // Uses an explicit stack; the right link is pushed before the left, so each node comes before
    // its left subtree, and that subtree before its right one.
    std::vector<Section> pending{root};
    while (!pending.empty() && order.size() < max_nodes()) {
        const Section node = pending.back();
        pending.pop_back();
        if (!is_section(node))
            continue;
        // visited is kept sorted so lower_bound finds a node already listed. A node reached by two
        // links is listed once and not walked again, and the list never grows past max_nodes.
        const auto seen = std::lower_bound(visited.begin(), visited.end(), node.offset);
        if (seen != visited.end() && *seen == node.offset)
            continue;
        visited.insert(seen, node.offset);
        order.push_back(node);
        pending.push_back(Section{u32(node.offset + sf::section_right)});
        pending.push_back(Section{u32(node.offset + sf::section_left)});
    }
    return order;
}

SkinFile::Section SkinFile::controls_root(Section form) const
{
    // The form must hold its whole fixed form part, up to the auto-control records, before its
    // controls link is read.
    if (!is_section(form) || !fits(form.offset, sf::form_auto_controls))
        return {};
    return Section{u32(form.offset + sf::form_controls_root)};
}

std::uint32_t SkinFile::auto_control_count(Section form) const
{
    if (!is_section(form) || !fits(form.offset, sf::form_auto_controls))
        return 0;
    const std::uint32_t count = u32(form.offset + sf::form_auto_control_count);
    // Taken in 64 bits so a huge count cannot wrap; a count whose records do not all fit in the
    // data counts as 0, not as the part that fits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sf::auto_control_size;
    return fits(static_cast<std::uint64_t>(form.offset) + sf::form_auto_controls, bytes) ? count
                                                                                         : 0;
}

std::pair<std::u16string, std::u16string> SkinFile::auto_control(Section form,
                                                                 std::uint32_t index) const
{
    if (index >= auto_control_count(form))
        return {};
    const std::uint32_t at = form.offset + sf::form_auto_controls + index * sf::auto_control_size;
    // Each record holds two 16-bit offsets, control name then kind name, so both names must start
    // within the first 65536 bytes; an unreadable name comes back empty.
    return {read_string(u16(at)).value_or(u""), read_string(u16(at + 2)).value_or(u"")};
}

std::optional<std::uint32_t> SkinFile::find_entry(Section section, sf::PropertyType type,
                                                  std::u16string_view name) const
{
    if (!is_section(section))
        return std::nullopt;
    const auto kind = static_cast<int>(type);
    const std::uint32_t range =
        section.offset + sf::section_ranges + 8 * static_cast<std::uint32_t>(kind);
    const std::uint32_t start = u32(range);
    const std::uint32_t end = u32(range + 4);
    const std::uint32_t size = sf::entry_size[kind];
    // These are the same range checks as in is_section_whole, so a lookup stays within the data
    // even on a file never checked with is_whole.
    if (end < start || !fits(start, end - start) || (end - start) % size != 0)
        return std::nullopt;
    // Binary search over entries sorted by name, where each entry begins with the 16-bit offset of
    // its name. With 5 entries: lo 0, hi 5, mid 2; if entry 2's name sorts after the wanted one,
    // hi becomes 2 and the search goes on in entries 0 and 1.
    std::uint32_t lo = 0;
    std::uint32_t hi = (end - start) / size;
    while (lo != hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const std::uint32_t entry = start + mid * size;
        const auto order = compare_stored(u16(entry), name);
        // A name that runs off the data ends the search with nothing.
        if (!order)
            return std::nullopt;
        if (*order == 0)
            return entry;
        if (*order > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::nullopt;
}

std::optional<std::int32_t> SkinFile::find_integer(Section section, std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::integer, name);
    if (!entry)
        return std::nullopt;
    // The value is the 32-bit field at offset 4, read as signed.
    return static_cast<std::int32_t>(u32(*entry + 4));
}

std::optional<SkinFile::Point> SkinFile::find_point(Section section, std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::point, name);
    if (!entry)
        return std::nullopt;
    // Two 16-bit coordinates at offsets 2 and 4, read as signed, so a stored 0xFFFF is -1.
    return Point{static_cast<std::int16_t>(u16(*entry + 2)),
                 static_cast<std::int16_t>(u16(*entry + 4))};
}

std::optional<std::u16string> SkinFile::find_string(Section section, std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::string, name);
    if (!entry)
        return std::nullopt;
    // The value is the text whose 16-bit offset sits at offset 2; an unterminated text makes the
    // property absent.
    return read_string(u16(*entry + 2));
}

std::optional<SkinFile::PictureRegion> SkinFile::find_picture(Section section,
                                                              std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::picture, name);
    if (!entry)
        return std::nullopt;
    const std::uint32_t at = *entry;
    // Eight unsigned 16-bit coordinates start at offset 2. Then come the picture index byte at 18
    // and the stretch byte at 19, where any non-zero byte means stretch.
    return PictureRegion{u16(at + 2),  u16(at + 4),  u16(at + 6),  u16(at + 8), u16(at + 10),
                         u16(at + 12), u16(at + 14), u16(at + 16), u8(at + 18), u8(at + 19) != 0};
}

std::optional<SkinFile::Color> SkinFile::find_color(Section section, std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::color, name);
    if (!entry)
        return std::nullopt;
    // Four bytes from offset 2, in the order red, green, blue, alpha.
    return Color{u8(*entry + 2), u8(*entry + 3), u8(*entry + 4), u8(*entry + 5)};
}

std::optional<std::uint32_t> SkinFile::find_font(Section section, std::u16string_view name) const
{
    const auto entry = find_entry(section, sf::PropertyType::font, name);
    if (!entry)
        return std::nullopt;
    // The font index is the 32-bit field at offset 4; PropertiesImpl::find_font checks it against
    // its list of parsed fonts.
    return u32(*entry + 4);
}

} // namespace vestro
