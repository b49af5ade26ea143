// Reads arbitrary bytes as a skin file and asks it everything: no read may leave the block,
// and no walk may loop.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/skin/skin_file.h"

namespace {

// Every finder is asked each of these names, the empty one included, in each section the run
// reaches.
const std::u16string names[] = {u"",      u"Size",        u"Text", u"Main",
                                u"btnOK", u"Auto.Button", u"A",    u"Z"};

// Results are thrown away. The run only checks that no lookup reads outside the block or crashes,
// whatever section handle it is given.
void ask_section(const vestro::SkinFile& file, vestro::SkinFile::Section section)
{
    (void)file.section_name(section);
    for (const auto& name : names) {
        (void)file.find_integer(section, name);
        (void)file.find_point(section, name);
        (void)file.find_string(section, name);
        (void)file.find_picture(section, name);
        (void)file.find_color(section, name);
        (void)file.find_font(section, name);
        (void)file.section_name_starts_with(section, name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs over 1 MiB are skipped so one run stays quick.
    if (size > 1u << 20)
        return 0;
    const vestro::SkinFile file(std::vector<std::uint8_t>(data, data + size));
    (void)file.skin_name();
    (void)file.devices();
    // The bound is <=, so resolution is also asked for one index past the last.
    for (std::uint32_t i = 0; i <= vestro::skin_format::resolution_count; ++i)
        (void)file.resolution(i);
    (void)file.picture_names();
    (void)file.font_descriptions();
    (void)file.is_whole();
    for (const auto& name : names) {
        // Both roots are searched for every name, and the section found is passed on even when the
        // search missed.
        ask_section(file, file.find_section(file.kinds_root(), name));
        ask_section(file, file.find_section(file.forms_root(), name));
    }
    // Only the first 64 forms, and the first 64 controls under each, are asked, so a file that
    // declares a huge tree still runs quickly.
    const auto forms = file.sections_in_preorder(file.forms_root());
    for (std::size_t i = 0; i < forms.size() && i < 64; ++i) {
        ask_section(file, forms[i]);
        // auto_control is asked for each index below count, capped at 64, and then once more for
        // count itself, one past the last.
        const auto count = file.auto_control_count(forms[i]);
        for (std::uint32_t a = 0; a < count && a < 64; ++a)
            (void)file.auto_control(forms[i], a);
        (void)file.auto_control(forms[i], count);
        const auto controls = file.sections_in_preorder(file.controls_root(forms[i]));
        for (std::size_t c = 0; c < controls.size() && c < 64; ++c)
            ask_section(file, controls[c]);
    }
    return 0;
}
