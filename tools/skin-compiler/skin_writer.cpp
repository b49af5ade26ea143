/*
 * Builds the binary skin in a single byte vector that only grows, and patches offsets into fields
 * already written. The order is fixed. The header is zeroed first, then filled. Next comes a pool
 * of deduplicated texts that are reached by 16-bit offsets. After it come the picture and font
 * names list, then a balanced search tree of forms and one of kinds, with each form carrying a
 * nested tree of its controls. Faults found while laying out the file go to the diagnostics, and
 * the result is then an empty vector.
 */
#include "tools/skin-compiler/skin_writer.h"

#include <algorithm>
#include <map>

namespace skin_compiler {
namespace {

namespace sf = vestro::skin_format;

// Writes one skin. The lookup maps filled during interning and name collection are read again when
// entries are written, so the steps in write must run in their order.
class Writer {
public:
    explicit Writer(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    // Interning runs straight after the header so that property names, string values and auto
    // control texts take the lowest offsets, the only ones a 16-bit offset can reach. Section
    // names, the names list and the trees follow with 32-bit offsets.
    std::vector<std::uint8_t> write(const SkinSource& source)
    {
        bytes_.assign(sf::header_size, 0);
        write_header(source);
        intern_short_strings(source);
        // A short string past the limit would be cut to 16 bits when stored, so writing stops here
        // and returns no bytes.
        if (diagnostics_.failed())
            return {};
        write_names_list(source);
        // With more than 256 pictures a one-byte index would wrap, so writing stops before any
        // entry is written.
        if (diagnostics_.failed())
            return {};
        // write_tree returns 0 for an empty set, so a skin with no forms or no kinds gets a root
        // offset of 0.
        put_u32(sf::forms_root_offset, write_tree(source.forms, true));
        put_u32(sf::kinds_root_offset, write_tree(source.kinds, false));
        // Moving out leaves bytes_ empty, so a Writer produces a single file.
        return std::move(bytes_);
    }

private:
    // Little-endian. Only the low 16 bits of value are kept.
    void put_u16(std::size_t at, std::uint32_t value)
    {
        bytes_[at] = static_cast<std::uint8_t>(value);
        bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    // Low half first, e.g. 0x12345678 is stored as the bytes 78 56 34 12.
    void put_u32(std::size_t at, std::uint32_t value)
    {
        put_u16(at, value & 0xFFFF);
        put_u16(at + 2, value >> 16);
    }

    // Returns the offset where the new block starts, which is the old size. The block is
    // zero-filled.
    std::uint32_t append(std::size_t size)
    {
        const auto at = static_cast<std::uint32_t>(bytes_.size());
        bytes_.resize(bytes_.size() + size, 0);
        return at;
    }

    // Takes text.size()+1 code units, so "ab" takes 6 bytes. The last two bytes are already zero
    // from append and serve as the terminator.
    std::uint32_t append_string(const std::u16string& text)
    {
        const std::uint32_t at = append(2 * (text.size() + 1));
        for (std::size_t i = 0; i < text.size(); ++i)
            put_u16(at + 2 * i, text[i]);
        return at;
    }

    // Writes no terminator. It relies on the header having been zeroed and on the parser keeping
    // each text shorter than the field.
    void put_text_field(std::size_t at, const std::u16string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            put_u16(at + 2 * i, text[i]);
    }

    // The parser keeps the number of resolutions at or below the header's slot count, so the loop
    // stays inside the header.
    void write_header(const SkinSource& source)
    {
        for (std::size_t i = 0; i < 4; ++i)
            put_u16(sf::magic_offset + 2 * i, sf::magic[i]);
        put_text_field(sf::skin_name_offset, source.name);
        put_text_field(sf::devices_offset, source.devices);
        for (std::size_t i = 0; i < source.resolutions.size(); ++i) {
            const std::size_t at = sf::resolutions_offset + i * sf::resolution_size;
            put_u32(at, static_cast<std::uint32_t>(source.resolutions[i].width));
            put_u32(at + 4, static_cast<std::uint32_t>(source.resolutions[i].height));
        }
    }

    // A string reached through a 16-bit offset, once per distinct text, in the order of first use.
    void intern_short(const std::u16string& text, int line, const char* what)
    {
        // One map serves every short text, so a property name and a string value with the same
        // text share one offset.
        if (short_strings_.count(text))
            return;
        const std::uint32_t at = append_string(text);
        short_strings_[text] = at;
        // The check runs after appending, so bytes_.size() is where this string ends, and the
        // whole string must end inside the limit. Each later new text is reported as well.
        if (bytes_.size() > sf::short_offset_limit)
            diagnostics_.error(line, std::string(what) + " '" + to_utf8(text) +
                                         "' would lie at bytes " + std::to_string(at) + " to " +
                                         std::to_string(bytes_.size()) +
                                         ", outside the first 64 KiB of the skin file; use fewer "
                                         "or shorter names and texts");
    }

    // Properties come first, then auto control names and kinds, then nested controls depth-first.
    // This order sets the offsets of the pool.
    void intern_section(const Section& section)
    {
        for (const Property& property : section.properties) {
            intern_short(property.name, property.line, "the property name");
            if (property.type == PropertyType::string)
                intern_short(property.text, property.line, "the string value");
        }
        for (const AutoControl& entry : section.auto_controls) {
            intern_short(entry.name, entry.line, "the auto control name");
            intern_short(entry.kind, entry.line, "the kind name");
        }
        for (const Section& control : section.controls)
            intern_section(control);
    }

    void intern_short_strings(const SkinSource& source)
    {
        for (const Section& form : source.forms)
            intern_section(form);
        for (const Section& kind : source.kinds)
            intern_section(kind);
    }

    // Numbers distinct picture images and font descriptions separately, by order of first use
    // across forms and then kinds. A name used again keeps its first index.
    void collect_names(const Section& section)
    {
        for (const Property& property : section.properties) {
            // For a property of another type, the chosen list is never touched because of the
            // continue below.
            auto& list = property.type == PropertyType::picture ? pictures_ : fonts_;
            if (property.type != PropertyType::picture && property.type != PropertyType::font)
                continue;
            if (list.emplace(property.text, static_cast<std::uint32_t>(list.size())).second) {
                (property.type == PropertyType::picture ? picture_order_ : font_order_)
                    .push_back(property.text);
                // The check fires only when the 257th distinct image arrives, so the fault is
                // reported once. Indices 0 to 255 fit the one-byte field.
                if (property.type == PropertyType::picture && picture_order_.size() == 257)
                    diagnostics_.error(
                        property.line,
                        "more than 256 distinct picture images; a picture index is one byte");
            }
        }
        for (const Section& control : section.controls)
            collect_names(control);
    }

    // Collection must finish before the counts are written, and both must happen before
    // write_entry looks up indices.
    void write_names_list(const SkinSource& source)
    {
        for (const Section& form : source.forms)
            collect_names(form);
        for (const Section& kind : source.kinds)
            collect_names(kind);
        put_u32(sf::picture_count_offset, static_cast<std::uint32_t>(picture_order_.size()));
        put_u32(sf::font_count_offset, static_cast<std::uint32_t>(font_order_.size()));
        // The names start here. All picture names come first, then all font descriptions, each
        // zero-terminated.
        put_u32(sf::names_offset_offset, static_cast<std::uint32_t>(bytes_.size()));
        for (const auto& name : picture_order_)
            append_string(name);
        for (const auto& description : font_order_)
            append_string(description);
    }

    // A balanced binary search tree over the sections sorted by name; returns the root offset.
    std::uint32_t write_tree(const std::vector<Section>& sections, bool forms)
    {
        std::vector<const Section*> sorted;
        for (const Section& section : sections)
            sorted.push_back(&section);
        // The parser keeps sibling names unique, so the ordering by UTF-16 code units has no ties.
        std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->name < b->name; });
        return write_subtree(sorted, 0, sorted.size(), forms);
    }

    std::uint32_t write_subtree(const std::vector<const Section*>& sorted, std::size_t lo,
                                std::size_t hi, bool forms)
    {
        // An empty range gives offset 0, meaning no child. The header occupies offset 0, so no
        // node can lie there.
        if (lo == hi)
            return 0;
        // For five sorted sections, index 2 becomes the root, index 1 heads [0,2) and index 3
        // heads [3,5).
        const std::size_t mid = lo + (hi - lo) / 2;
        // The parent is appended before its children, so its left and right fields are patched
        // once the children's offsets are known.
        const std::uint32_t node = write_section(*sorted[mid], forms);
        put_u32(node + sf::section_left, write_subtree(sorted, lo, mid, forms));
        put_u32(node + sf::section_right, write_subtree(sorted, mid + 1, hi, forms));
        return node;
    }

    std::uint32_t write_section(const Section& section, bool form)
    {
        // A form node carries its auto control slots inline after the fixed part. Controls and
        // kinds use the plain section size.
        const std::size_t size =
            form ? sf::form_auto_controls + sf::auto_control_size * section.auto_controls.size()
                 : sf::section_size;
        const std::uint32_t node = append(size);
        // The name is stored after the node through a 32-bit field, so it is not bound by the 64
        // KiB limit.
        put_u32(node + sf::section_name, append_string(section.name));
        // One start/end range per property type, in numeric type order, each range 8 bytes wide at
        // section_ranges.
        for (int type = 0; type < sf::property_type_count; ++type)
            write_array(node, section, static_cast<PropertyType>(type));
        if (!form)
            return node;
        put_u32(node + sf::form_auto_control_count,
                static_cast<std::uint32_t>(section.auto_controls.size()));
        for (std::size_t i = 0; i < section.auto_controls.size(); ++i) {
            const std::size_t at = node + sf::form_auto_controls + sf::auto_control_size * i;
            put_u16(at, short_strings_.at(section.auto_controls[i].name));
            put_u16(at + 2, short_strings_.at(section.auto_controls[i].kind));
        }
        // The controls tree is written after all the form's arrays, and controls are laid out as
        // plain sections.
        put_u32(node + sf::form_controls_root, write_tree(section.controls, false));
        return node;
    }

    // Sorting by name lets a reader search each per-type array.
    void write_array(std::uint32_t node, const Section& section, PropertyType type)
    {
        std::vector<const Property*> entries;
        for (const Property& property : section.properties)
            if (property.type == type)
                entries.push_back(&property);
        std::sort(entries.begin(), entries.end(), [](auto a, auto b) { return a->name < b->name; });
        const std::uint32_t size = sf::entry_size[static_cast<int>(type)];
        // An empty array gets start and end both 0. Otherwise end equals start plus count times
        // entry size, e.g. three entries of size S end 3·S past start.
        const std::uint32_t start = entries.empty() ? 0 : append(size * entries.size());
        const std::size_t range = node + sf::section_ranges + 8 * static_cast<std::size_t>(type);
        put_u32(range, start);
        put_u32(range + 4, start + size * static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            write_entry(start + size * static_cast<std::uint32_t>(i), *entries[i]);
    }

    // The name's pool offset sits in the first two bytes of every entry. The value fields follow
    // at offsets fixed per type.
    void write_entry(std::uint32_t at, const Property& property)
    {
        put_u16(at, short_strings_.at(property.name));
        switch (property.type) {
        case PropertyType::integer:
            put_u32(at + 4, static_cast<std::uint32_t>(property.integer));
            break;
        case PropertyType::point:
            put_u16(at + 2, static_cast<std::uint16_t>(property.x));
            put_u16(at + 4, static_cast<std::uint16_t>(property.y));
            break;
        case PropertyType::string:
            put_u16(at + 2, short_strings_.at(property.text));
            break;
        case PropertyType::picture:
            for (int i = 0; i < 8; ++i)
                put_u16(at + 2 + 2 * i, property.corners[i]);
            // The index came from collect_names and stays below 256 here, because more pictures
            // stop write before any entry is written.
            bytes_[at + 18] = static_cast<std::uint8_t>(pictures_.at(property.text));
            bytes_[at + 19] = property.stretch ? 1 : 0;
            break;
        case PropertyType::color:
            for (int i = 0; i < 4; ++i)
                bytes_[at + 2 + i] = property.rgba[i];
            break;
        case PropertyType::font:
            // A font entry stores its index into the font part of the names list, not a text
            // offset.
            put_u32(at + 4, fonts_.at(property.text));
            break;
        }
    }

    Diagnostics& diagnostics_;
    std::vector<std::uint8_t> bytes_;
    // Text to its offset in the short-string pool.
    std::map<std::u16string, std::uint32_t> short_strings_;
    // pictures_ and fonts_ map a name to its index, and the *_order_ vectors keep the names in
    // index order for the names list.
    std::map<std::u16string, std::uint32_t> pictures_;
    std::map<std::u16string, std::uint32_t> fonts_;
    std::vector<std::u16string> picture_order_;
    std::vector<std::u16string> font_order_;
};

} // namespace

std::vector<std::uint8_t> write_skin(const SkinSource& source, Diagnostics& diagnostics)
{
    return Writer(diagnostics).write(source);
}

} // namespace skin_compiler
