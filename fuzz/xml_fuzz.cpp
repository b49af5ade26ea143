// Loads arbitrary bytes as an XML document, walks every node and attribute through the XML
// helpers, and saves what loaded: a saved document must load again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fundo/xml.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

namespace {

// The count of nodes under node, each read as the helpers read them.
int walk(const fundo::XmlNode& node, int depth)
{
    int count = 1;
    std::int32_t children = fundo::xml_child_count(node);
    for (std::int32_t i = 0; i < children && depth < 64; ++i) {
        fundo::XmlNode child = fundo::xml_child_at(node, i);
        fuzz_check(!child.is_null());
        std::u16string name = fundo::xml_get_name(child);
        fuzz_check(!fundo::xml_find_child(node, name).is_null());
        std::u16string text;
        bool flag = false;
        int number = 0;
        fundo::xml_get_attribute(child, u"name", text);
        fundo::xml_get_attribute_bool(child, u"value", flag);
        fundo::xml_get_attribute_int(child, u"kind", number);
        count += walk(child, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 18)
        return 0;
    FuzzInputFile input("xml", data, size);
    std::u16string path = input.path();
    fundo::XmlNode document = fundo::xml_load_document(path);
    if (document.is_null())
        return 0;
    fuzz_check(walk(document, 0) > 0);
    fuzz_check(fundo::xml_save_document(document, path));
    fundo::XmlNode again = fundo::xml_load_document(path);
    fuzz_check(!again.is_null());
    walk(again, 0);
    return 0;
}
