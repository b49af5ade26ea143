// Loads arbitrary bytes as a skin for two screens (pictures and fonts included) and makes the
// choices and lookups that do not end the program: the scale and version checks, the form
// choice, the typed getters of the chosen form section and its auto controls.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_file.h"
#include "platform/font/font_engine.h"
#include "ui/skin/properties_impl.h"

namespace {

const std::u16string names[] = {u"",           u"Size", u"Text", u"Main", u"btnOK", u"Auto.Button",
                                u"Background", u"Font", u"F"};

void ask_section(const vestro::PropertiesImpl& skin, vestro::PropertiesImpl::Section section)
{
    for (const auto& name : names) {
        (void)skin.find_color(section, name);
        (void)skin.find_string(section, name);
        (void)skin.find_int(section, name);
        (void)skin.find_scaled_int(section, name);
        (void)skin.find_point(section, name);
        (void)skin.find_picture(section, name);
        (void)skin.find_font(section, name);
    }
}

void ask_forms(const vestro::PropertiesImpl& skin)
{
    (void)skin.check_version(u"Marvento_1.0", skin.screen_size());
    (void)skin.check_version(u"", vestro::Size{480, 640});
    if (!skin.is_valid())
        return;
    for (const auto& name : names) {
        const auto form = skin.choose_form(name);
        if (!form)
            continue;
        ask_section(skin, form);
        const int count = skin.auto_control_count(name);
        for (int i = 0; i <= count && i < 64; ++i)
            (void)skin.auto_control(name, i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    platform::use_fixed_metric_fonts(true);
    const FuzzInputFile input("properties", data, size, ".skin");
    for (const vestro::Size screen : {vestro::Size{240, 320}, vestro::Size{480, 640}}) {
        const vestro::PropertiesImpl skin(input.path(), screen,
                                          vestro::Size{screen.x, screen.y - 52});
        ask_forms(skin);
    }
    return 0;
}
