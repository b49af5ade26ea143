// Reads arbitrary bytes as a marks file twice: by the walk over its markup that parses it a
// batch at a time, and as a whole XML document the way the program loads one. Both must take
// or refuse it alike, and give the same date and the same marks, attribute for attribute.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/track/marks_file_reader.h"
#include "base/fundo/xml.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

namespace {

struct Reading {
    bool read = false;
    std::u16string date;
    std::string elements;
};

void describe(const pugi::xml_node& element, std::string& out)
{
    out += element.name();
    for (const pugi::xml_attribute attribute : element.attributes()) {
        out += ' ';
        out += attribute.name();
        out += '=';
        out += attribute.value();
    }
    out += '\n';
}

Reading whole_document(const std::u16string& path)
{
    Reading reading;
    const fundo::XmlNode document = fundo::xml_load_document(path);
    const fundo::XmlNode track = fundo::xml_find_child(document, u"Track");
    reading.read = track.node().type() == pugi::node_element;
    fundo::xml_get_attribute(track, u"date", reading.date);
    const fundo::XmlNode marks = fundo::xml_find_child(track, u"Marks");
    for (const pugi::xml_node child : marks.node().children()) {
        if (child.type() == pugi::node_element)
            describe(child, reading.elements);
    }
    return reading;
}

Reading walked(std::string_view bytes)
{
    Reading reading;
    MarksFileReader reader(
        [&](const fundo::XmlNode& element) { describe(element.node(), reading.elements); });
    reading.read = reader.read(bytes);
    if (reading.read)
        reading.date = reader.date();
    else
        reading.elements.clear();
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile file("marks_file_reader", data, size, ".xml");
    const Reading whole = whole_document(file.path());
    const Reading walk = walked(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz_check(walk.read == whole.read);
    fuzz_check(walk.date == whole.date);
    fuzz_check(walk.elements == whole.elements);
    return 0;
}
