#pragma once

// The KML 2.1 document of a KMZ archive ("Doc.kml"): point placemarks and line placemarks,
// written point placemarks first, each kind in the order added.
//
//   KmlDocument kml(u"%app_path%/Doc.kml");
//   kml.add_point(u"Run 1", u"09:30<br>", u"golf", 7.25, 46.5);
//   kml.add_line(u"Run 1", u"", kml_color(0, 0, 255), 4.0, coordinates);
//   if (!kml.save()) ...
//
// A document without a file (`KmlDocument()`) is only ever taken as text (`take_text`), for an
// archive to store as it is.
//
// Loading keeps the placemarks of an existing document so that saving writes them again; an
// element that cannot be read as a placemark is left out.

#include <cstdint>
#include <string>
#include <vector>

#include "base/fundo/xml_node.h"

class KmlDocument {
public:
    // The namespace of the root element.
    static constexpr const char16_t* kml_namespace = u"http://earth.google.com/kml/2.1";

    // A document for path (its leading macro expanded). The file's placemarks are loaded when it
    // holds a "kml" root with a "Document" child: each "Placemark" child with "Point" /
    // "coordinates" joins the points, else each with "LineString" joins the lines. A missing or
    // malformed file gives an empty document.
    explicit KmlDocument(const std::u16string& path);
    // An empty document tied to no file.
    KmlDocument();
    KmlDocument(const KmlDocument&) = delete;
    KmlDocument& operator=(const KmlDocument&) = delete;

    const std::u16string& path() const { return path_; }
    std::int32_t point_count() const { return static_cast<std::int32_t>(points_.size()); }
    std::int32_t line_count() const { return static_cast<std::int32_t>(lines_.size()); }

    // Appends a point placemark at longitude, latitude (degrees). The icon is looked up in the
    // icon palette; an unknown name leaves the placemark's Icon element empty.
    void add_point(const std::u16string& name, const std::u16string& description,
                   const std::u16string& icon, double longitude, double latitude);

    // Appends a line placemark. color is kml_color's text; coordinates is the finished text of
    // the LineString ("lon,lat,0 " per point).
    void add_line(const std::u16string& name, const std::u16string& description,
                  const std::u16string& color, double width, const std::u16string& coordinates);

    // Writes the whole document to the path (a new XML document each time, through a temporary
    // file) and empties both lists. False when the file could not be written.
    bool save();

    // The whole document as UTF-8 text, exactly as `save` writes it, and empties both lists.
    // False when the document could not be built.
    bool take_text(std::string& text);

private:
    void load();
    fundo::XmlNode new_placemark(const std::u16string& name, const std::u16string& description);

    std::u16string path_;
    fundo::XmlNode scratch_; // the document in which new placemarks are built
    fundo::XmlNode holder_;  // its root, the placemarks' parent until they are saved
    std::vector<fundo::XmlNode> points_;
    std::vector<fundo::XmlNode> lines_;
};
