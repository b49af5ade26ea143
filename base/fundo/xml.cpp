#include "base/fundo/xml.h"

#include <cstddef>
#include <string>
#include <utility>

#include "base/fundo/text.h"
#include "base/fundo/xml_encoding.h"
#include "base/os/file.h"
#include "base/os/file_replace.h"
#include "platform/text/utf8.h"

namespace fundo {
namespace {

// Parsed as a fragment so that text beside the root element is kept and can be refused.
constexpr unsigned load_options =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

std::string utf8(const std::u16string& text)
{
    return platform::utf16_to_utf8(text);
}

std::u16string utf16(const char* text)
{
    return platform::utf8_to_utf16(text);
}

// XML 1.0's Char: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and
// U+10000 up (a surrogate pair). Other readers refuse a document with any other character, even
// as a character reference.
bool is_xml_unit(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || (unit >= 0x20 && unit < 0xD800) ||
           (unit >= 0xE000 && unit <= 0xFFFD);
}

} // namespace

std::u16string xml_characters(const std::u16string& text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (platform::is_high_surrogate(text[i]) && i + 1 < text.size() &&
            platform::is_low_surrogate(text[i + 1])) {
            kept.append(text, i, 2);
            ++i;
        } else if (is_xml_unit(text[i])) {
            kept.push_back(text[i]);
        }
    }
    return kept;
}

namespace {

// Text that is plain ASCII without controls needs no look at its characters.
bool may_hold_forbidden(const char* text)
{
    for (; *text != '\0'; ++text) {
        const auto c = static_cast<unsigned char>(*text);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0x80)
            return true;
    }
    return false;
}

// The node's value and attributes without the characters XML 1.0 forbids.
void drop_forbidden(pugi::xml_node node)
{
    if (may_hold_forbidden(node.value()))
        node.set_value(utf8(xml_characters(utf16(node.value()))).c_str());
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (may_hold_forbidden(attribute.value()))
            attribute.set_value(utf8(xml_characters(utf16(attribute.value()))).c_str());
    }
}

class ForbiddenCharacterFilter : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        drop_forbidden(node);
        return true;
    }
};

// A loaded document keeps what its character references stood for ("&#1;" included), so that
// its readers see the text as written; a node copied from it into a document being built is
// written by the program, and takes the same rule as text set here.
pugi::xml_node without_forbidden(pugi::xml_node copied)
{
    drop_forbidden(copied);
    ForbiddenCharacterFilter filter;
    copied.traverse(filter);
    return copied;
}

// An XML name as the writer must produce it; characters beyond ASCII are taken as they come.
bool is_xml_name(const std::string& name)
{
    if (name.empty() || !is_xml_name_start(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name) {
        if (!is_xml_name_char(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool is_element(const XmlNode& node)
{
    return node.node().type() == pugi::node_element;
}

// A document must have exactly one root element and nothing but markup beside it.
bool has_single_root(const pugi::xml_document& document)
{
    int elements = 0;
    for (pugi::xml_node child : document.children()) {
        if (child.type() == pugi::node_element)
            ++elements;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return false;
    }
    return elements == 1;
}

// A document holds one root element; the parser itself refuses the other impossible pairs.
bool can_hold(pugi::xml_node parent, pugi::xml_node_type child_type)
{
    if (parent.type() != pugi::node_document || child_type != pugi::node_element)
        return true;
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element)
            return false;
    }
    return true;
}

class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

} // namespace

XmlNode xml_new_document()
{
    return XmlNode::new_document();
}

XmlNode xml_load_document(const std::u16string& path)
{
    std::string bytes;
    if (!os::File::read_whole(path, bytes))
        return {};
    XmlNode document = XmlNode::new_document();
    pugi::xml_parse_result result =
        document.document()->load_buffer(bytes.data(), bytes.size(), load_options);
    if (!result || !has_single_root(*document.document()))
        return {};
    return document;
}

bool xml_save_document(const XmlNode& document, const std::u16string& path)
{
    std::string text;
    return xml_document_text(document, text) &&
           os::write_file_replacing(path, text.data(), static_cast<std::int32_t>(text.size()));
}

bool xml_document_text(const XmlNode& document, std::string& text)
{
    if (document.node().type() != pugi::node_document)
        return false;
    StringWriter writer;
    // The files are written exactly as built: no declaration that the document does not hold.
    document.document()->save(writer, "\t", pugi::format_default | pugi::format_no_declaration,
                              pugi::encoding_utf8);
    text = std::move(writer.text);
    return true;
}

XmlNode xml_find_child(const XmlNode& node, const std::u16string& name)
{
    if (name.empty())
        return {};
    for (pugi::xml_node child : node.node().children()) {
        XmlNode handle = node.handle_to(child);
        if (xml_get_name(handle) == name)
            return handle;
    }
    return {};
}

std::int32_t xml_child_count(const XmlNode& node)
{
    std::int32_t count = 0;
    for (pugi::xml_node child = node.node().first_child(); child; child = child.next_sibling()) {
        ++count;
    }
    return count;
}

XmlNode xml_child_at(const XmlNode& node, std::int32_t index)
{
    if (index < 0)
        return {};
    pugi::xml_node child = node.node().first_child();
    for (std::int32_t i = 0; child && i < index; ++i)
        child = child.next_sibling();
    return node.handle_to(child);
}

XmlNode xml_next_sibling(const XmlNode& node)
{
    return node.handle_to(node.node().next_sibling());
}

XmlNode xml_create_child(const XmlNode& parent, const std::u16string& name)
{
    std::string tag = utf8(name);
    pugi::xml_node target = parent.node();
    if (!is_xml_name(tag) || !can_hold(target, pugi::node_element))
        return {};
    return parent.handle_to(target.append_child(tag.c_str()));
}

XmlNode xml_append_child(const XmlNode& parent, XmlNode child)
{
    pugi::xml_node target = parent.node();
    pugi::xml_node moved = child.node();
    if (!target || !moved || !can_hold(target, moved.type()))
        return {};
    if (child.document() == parent.document()) {
        return parent.handle_to(target.append_move(moved));
    }
    return parent.handle_to(without_forbidden(target.append_copy(moved)));
}

bool xml_set_text(const XmlNode& node, const std::u16string& text)
{
    pugi::xml_node target = node.node();
    std::string value = utf8(xml_characters(text));
    switch (target.type()) {
    case pugi::node_element:
        while (target.first_child())
            target.remove_child(target.first_child());
        return value.empty() || target.append_child(pugi::node_pcdata).set_value(value.c_str());
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return target.set_value(value.c_str());
    default:
        return false;
    }
}

bool xml_set_attribute(const XmlNode& element, const std::u16string& name,
                       const std::u16string& value)
{
    std::string key = utf8(name);
    if (!is_element(element) || !is_xml_name(key))
        return false;
    pugi::xml_node target = element.node();
    pugi::xml_attribute attribute = target.attribute(key.c_str());
    if (!attribute)
        attribute = target.append_attribute(key.c_str());
    return attribute.set_value(utf8(xml_characters(value)).c_str());
}

bool xml_set_attribute_bool(const XmlNode& element, const std::u16string& name, bool value)
{
    std::u16string text;
    return to_text(value, text) && xml_set_attribute(element, name, text);
}

bool xml_set_attribute_int(const XmlNode& element, const std::u16string& name, int value)
{
    return xml_set_attribute(element, name, format_int(value).wide());
}

bool xml_get_attribute(const XmlNode& node, const std::u16string& name, std::u16string& text)
{
    if (!is_element(node))
        return false;
    pugi::xml_attribute attribute = node.node().attribute(utf8(name).c_str());
    if (!attribute)
        return false;
    text = utf16(attribute.value());
    return true;
}

bool xml_get_attribute_bool(const XmlNode& node, const std::u16string& name, bool& value)
{
    std::u16string text;
    return xml_get_attribute(node, name, text) && parse_bool(text, value);
}

bool xml_get_attribute_int(const XmlNode& node, const std::u16string& name, int& value)
{
    std::u16string text;
    int parsed = 0;
    if (!xml_get_attribute(node, name, text) || !parse_int(text, parsed))
        return false;
    value = parsed;
    return true;
}

std::u16string xml_get_name(const XmlNode& node)
{
    pugi::xml_node target = node.node();
    switch (target.type()) {
    case pugi::node_document:
        return u"#document";
    case pugi::node_pcdata:
        return u"#text";
    case pugi::node_cdata:
        return u"#cdata-section";
    case pugi::node_comment:
        return u"#comment";
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration:
        return utf16(target.name());
    default:
        return {};
    }
}

} // namespace fundo
