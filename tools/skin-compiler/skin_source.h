#pragma once

// A skin source as read by the parser: the header values and every section with its properties,
// each remembering the source line it came from so that the writer can name it in messages.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/skin/skin_format.h"

namespace skin_compiler {

using vestro::skin_format::PropertyType;

struct Property {
    PropertyType type = PropertyType::integer;
    std::u16string name;
    int line = 0;
    std::int32_t integer = 0;               // integer
    std::int16_t x = 0, y = 0;              // point
    std::u16string text;                    // string value, picture name or font description
    std::array<std::uint8_t, 4> rgba{};     // color
    std::array<std::uint16_t, 8> corners{}; // picture: x1 y1 x2 y2 x3 y3 x4 y4
    bool stretch = false;                   // picture
    bool from_style = false;                // copied by 'use'; a line of the section replaces it
};

struct AutoControl {
    std::u16string name;
    std::u16string kind;
    int line = 0;
};

struct Section {
    std::u16string name;
    int line = 0;
    std::vector<Property> properties;
    std::vector<Section> controls;          // forms only
    std::vector<AutoControl> auto_controls; // forms only
};

struct Resolution {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct SkinSource {
    std::u16string name;
    std::u16string devices;
    std::vector<Resolution> resolutions;
    std::vector<Section> forms;
    std::vector<Section> kinds;
};

// Messages about the source, each naming its line; the output is written only when there is
// none.
struct Diagnostics {
    std::string source_path;
    std::vector<std::string> messages;

    void error(int line, const std::string& message)
    {
        messages.push_back(source_path + ":" + std::to_string(line) + ": error: " + message);
    }
    bool failed() const { return !messages.empty(); }
};

// UTF-16 text as UTF-8, for messages.
std::string to_utf8(const std::u16string& text);

} // namespace skin_compiler
