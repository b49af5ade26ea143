/*
 * Holds placemark XML nodes in two lists, points and lines, and writes them as a KML Document. New
 * placemarks are built under holder_, the root of a scratch document, and recorded in the matching
 * list. load adds the placemarks of an existing file to the same lists. take_text puts a fresh
 * kml/Document around the points, then the lines, serialises it, and then empties both lists and
 * replaces the scratch document. save is take_text followed by a replacing file write.
 */
#include "gps/kmz/kml_document.h"

#include "base/fundo/text.h"
#include "base/fundo/xml.h"
#include "base/os/file_replace.h"
#include "gps/kmz/icon_palette.h"
#include "gps/kmz/kml_text.h"

namespace {

fundo::XmlNode add_text_child(const fundo::XmlNode& parent, const std::u16string& name,
                              const std::u16string& text)
{
    fundo::XmlNode child = fundo::xml_create_child(parent, name);
    fundo::xml_set_text(child, text);
    return child;
}

// Creates a new chain of children on every call and never reuses an existing child; {Style,
// IconStyle, Icon} yields placemark/Style/IconStyle/Icon.
fundo::XmlNode add_path(const fundo::XmlNode& parent, std::initializer_list<const char16_t*> names)
{
    fundo::XmlNode node = parent;
    for (const char16_t* name : names) {
        node = fundo::xml_create_child(node, name);
    }
    return node;
}

void fill_icon(const fundo::XmlNode& icon, const std::u16string& icon_name)
{
    std::u16string image;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    // An unknown name returns before any child is added, so the Icon element stays empty.
    if (!find_palette_icon(icon_name, image, x, y, w, h)) {
        return;
    }
    add_text_child(icon, u"href", image);
    // Each number is written as integer text; "golf" gives href palette-2.png and x "160", y
    // "192", w "32", h "32".
    add_text_child(icon, u"x", fundo::format_int(x).wide());
    add_text_child(icon, u"y", fundo::format_int(y).wide());
    add_text_child(icon, u"w", fundo::format_int(w).wide());
    add_text_child(icon, u"h", fundo::format_int(h).wide());
}

// Follows the first child with each name in turn and reports whether the node reached at the end
// is non-null.
bool has_child_path(const fundo::XmlNode& node, std::initializer_list<const char16_t*> names)
{
    fundo::XmlNode found = node;
    for (const char16_t* name : names) {
        found = fundo::xml_find_child(found, name);
    }
    return !found.is_null();
}

} // namespace

KmlDocument::KmlDocument()
{
    // Gives new placemarks a parent from the start, before take_text appends them into the output
    // document.
    scratch_ = fundo::xml_new_document();
    holder_ = fundo::xml_create_child(scratch_, u"Placemarks");
}

KmlDocument::KmlDocument(const std::u16string& path) : KmlDocument()
{
    path_ = path;
    load();
}

void KmlDocument::load()
{
    const fundo::XmlNode document = fundo::xml_load_document(path_);
    const fundo::XmlNode body =
        fundo::xml_find_child(fundo::xml_find_child(document, u"kml"), u"Document");
    const std::int32_t count = fundo::xml_child_count(body);
    for (std::int32_t i = 0; i < count; ++i) {
        fundo::XmlNode child = fundo::xml_child_at(body, i);
        // Only Placemark children are kept; other elements of Document are skipped.
        if (fundo::xml_get_name(child) != u"Placemark") {
            continue;
        }
        // Point/coordinates is checked first, so a placemark that has both that and a LineString
        // is counted as a point.
        if (has_child_path(child, {u"Point", u"coordinates"})) {
            points_.push_back(child);
        } else if (has_child_path(child, {u"LineString"})) {
            lines_.push_back(child);
        }
    }
}

fundo::XmlNode KmlDocument::new_placemark(const std::u16string& name,
                                          const std::u16string& description)
{
    fundo::XmlNode placemark = fundo::xml_create_child(holder_, u"Placemark");
    // The description is added before the name, so that is the order of the two children in the
    // written placemark.
    add_text_child(placemark, u"description", description);
    add_text_child(placemark, u"name", name);
    return placemark;
}

void KmlDocument::add_point(const std::u16string& name, const std::u16string& description,
                            const std::u16string& icon, double longitude, double latitude)
{
    fundo::XmlNode placemark = new_placemark(name, description);
    fill_icon(add_path(placemark, {u"Style", u"IconStyle", u"Icon"}), icon);
    // For example, 7.25, 46.5 gives "7.250000,46.500000,0".
    add_text_child(add_path(placemark, {u"Point"}), u"coordinates",
                   kml_number(longitude) + u"," + kml_number(latitude) + u",0");
    // The placemark is listed only when it was created; a null node is left out of the output.
    if (!placemark.is_null()) {
        points_.push_back(placemark);
    }
}

void KmlDocument::add_line(const std::u16string& name, const std::u16string& description,
                           const std::u16string& color, double width,
                           const std::u16string& coordinates)
{
    fundo::XmlNode placemark = new_placemark(name, description);
    fundo::XmlNode style = add_path(placemark, {u"Style", u"LineStyle"});
    add_text_child(style, u"color", color);
    add_text_child(style, u"width", kml_number(width));
    fundo::XmlNode line = add_path(placemark, {u"LineString"});
    // Every line is written with extrude and tessellate both set to 1.
    add_text_child(line, u"extrude", u"1");
    add_text_child(line, u"tessellate", u"1");
    add_text_child(line, u"coordinates", coordinates);
    if (!placemark.is_null()) {
        lines_.push_back(placemark);
    }
}

bool KmlDocument::save()
{
    std::string text;
    // Nothing is written when the text could not be built, but the lists have been emptied by then
    // either way.
    return take_text(text) &&
           os::write_file_replacing(path_, text.data(), static_cast<std::int32_t>(text.size()));
}

bool KmlDocument::take_text(std::string& text)
{
    fundo::XmlNode document = fundo::xml_new_document();
    fundo::XmlNode kml = fundo::xml_create_child(document, u"kml");
    fundo::xml_set_attribute(kml, u"xmlns", kml_namespace);
    fundo::XmlNode body = fundo::xml_create_child(kml, u"Document");
    // Points are appended before lines, each in the order added or loaded.
    for (const std::vector<fundo::XmlNode>* list : {&points_, &lines_}) {
        for (const fundo::XmlNode& placemark : *list) {
            fundo::xml_append_child(body, placemark);
        }
    }
    // The result is taken before the reset below, which runs whether or not the build succeeded.
    const bool built = !body.is_null() && fundo::xml_document_text(document, text);
    // After this, a second take_text or save gives a Document with no placemarks.
    points_.clear();
    lines_.clear();
    // A new scratch document, so later placemarks are built apart from those just written.
    scratch_ = fundo::xml_new_document();
    holder_ = fundo::xml_create_child(scratch_, u"Placemarks");
    return built;
}
