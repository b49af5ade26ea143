#pragma once

// A binary skin file held in memory and read in place (the layout is in ui/skin_format.h).
//
// Acceptance: the block must be at least 540 bytes long, begin with the magic and hold a well
// formed skin name and device text (each zero-terminated within its 32 code units and zero after
// the terminator). Beyond the header nothing is trusted: every read is checked against the
// block, so a damaged file can only make things absent, never make the reader leave the block.
//   - A section link, name or range that points outside the block makes the section (or that
//     property array) absent; a range whose length is not a whole number of entries is absent.
//   - A string that runs to the end of the block without its terminator is absent; an entry
//     whose name is such a string ends its search as not found.
//   - Tree descents and tree walks visit at most as many nodes as the block can hold, and the
//     walk over all forms visits every node once, so a link that points back up cannot loop.
//   - The names list holds the names found before the first one that is cut off.
// Indexes of pictures and fonts are checked by the caller against the lists it built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/skin/skin_format.h"

namespace vestro {

class SkinFile {
public:
    // One node of a section tree, by its offset; 0 is no section.
    struct Section {
        std::uint32_t offset = 0;
        explicit operator bool() const { return offset != 0; }
        bool operator==(const Section&) const = default;
    };

    // Sizes of the resolution table at scale 1.
    struct Resolution {
        int width = 0;
        int height = 0;
    };

    // A point property in design units.
    struct Point {
        int x = 0;
        int y = 0;
    };

    // A colour property, bytes in file order.
    struct Color {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;
    };

    // A picture property: a region of picture `picture_index`, in design units: outer top-left,
    // inner top-left, inner bottom-right, outer bottom-right.
    struct PictureRegion {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
        int picture_index = 0;
        bool stretch = false;
    };

    // An empty, not accepted file.
    SkinFile() = default;
    // Takes the block; is_accepted tells whether it passes the header checks.
    explicit SkinFile(std::vector<std::uint8_t> data);

    bool is_accepted() const { return accepted_; }
    const std::vector<std::uint8_t>& data() const { return data_; }

    // Header fields; empty or zero when not accepted.
    std::u16string skin_name() const;
    std::u16string devices() const;
    Resolution resolution(std::uint32_t index) const; // index below skin_format::resolution_count
    std::vector<std::u16string> picture_names() const;
    std::vector<std::u16string> font_descriptions() const;
    Section forms_root() const;
    Section kinds_root() const;

    // Whether every section of the forms tree, of each form's control tree and of the kinds
    // tree lies whole in the block: its links, its name, its property arrays and a form's
    // auto-control records. The trees come last in the file, so a file cut short anywhere
    // after its header fails it. False when not accepted.
    bool is_whole() const;

    // Sections.
    std::u16string section_name(Section section) const;
    bool section_name_starts_with(Section section, std::u16string_view prefix) const;
    // The node of that exact name below root, by binary search tree descent.
    Section find_section(Section root, std::u16string_view name) const;
    // Every node of the tree under root in pre-order (node, left sub-tree, right sub-tree),
    // each node once.
    std::vector<Section> sections_in_preorder(Section root) const;

    // Form sections: their control tree and the controls they create in order.
    Section controls_root(Section form) const;
    std::uint32_t auto_control_count(Section form) const; // 0 when the records leave the block
    // The (control name, kind name) of record index; empty names for an index at or beyond the
    // count or a name that is absent.
    std::pair<std::u16string, std::u16string> auto_control(Section form, std::uint32_t index) const;

    // Properties of a section, each absent when the section lacks it or the entry is damaged.
    std::optional<std::int32_t> find_integer(Section section, std::u16string_view name) const;
    std::optional<Point> find_point(Section section, std::u16string_view name) const;
    std::optional<std::u16string> find_string(Section section, std::u16string_view name) const;
    std::optional<PictureRegion> find_picture(Section section, std::u16string_view name) const;
    std::optional<Color> find_color(Section section, std::u16string_view name) const;
    std::optional<std::uint32_t> find_font(Section section, std::u16string_view name) const;

    // The ordering of names: by unsigned code units, a prefix first, case-sensitive.
    static int compare_names(std::u16string_view a, std::u16string_view b);

private:
    bool check_header() const;
    bool well_formed_text(std::uint32_t offset) const;
    bool fits(std::uint64_t offset, std::uint64_t size) const;
    std::uint8_t u8(std::uint32_t offset) const;
    std::uint16_t u16(std::uint32_t offset) const;
    std::uint32_t u32(std::uint32_t offset) const;
    // The length in code units of the string at offset, or nothing when it is cut off.
    std::optional<std::uint32_t> string_length(std::uint32_t offset) const;
    std::optional<std::u16string> read_string(std::uint32_t offset) const;
    // compare_names of the stored name at offset against name; nothing when the stored name is
    // cut off.
    std::optional<int> compare_stored(std::uint32_t offset, std::u16string_view name) const;
    std::vector<std::u16string> read_names(std::uint32_t& offset, std::uint32_t count) const;
    bool is_section(Section section) const;
    bool is_link_whole(std::uint32_t link) const;
    bool is_section_whole(Section section, bool form) const;
    std::uint32_t max_nodes() const;
    // Offset of the entry of that name and type in the section, or nothing.
    std::optional<std::uint32_t> find_entry(Section section, skin_format::PropertyType type,
                                            std::u16string_view name) const;

    std::vector<std::uint8_t> data_;
    bool accepted_ = false;
};

} // namespace vestro
