#pragma once

// Helpers over the XML parser for the files the program writes and reads (settings, marks
// files, the KML document of a KMZ archive). A document is loaded whole with its comments kept
// and white-space-only text dropped; numbers are written and read in the C locale.
//
// A document built here holds only the characters XML 1.0 allows (tab, line feed, carriage
// return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 up): text set here, and nodes copied in
// from another document, lose every other one (controls, lone surrogates, U+FFFE, U+FFFF), so
// every document the program writes is one that other readers accept. A loaded document keeps
// its text as the file has it ("&#1;" reads as U+0001), for its readers to judge.
//
// No function throws or says why it failed: each yields a null handle, false or an empty text,
// and the caller keeps its defaults. Every function accepts a null handle.
//
//   XmlNode doc = fundo::xml_new_document();
//   XmlNode root = fundo::xml_create_child(doc, u"settings");
//   fundo::xml_set_attribute_int(root, u"units", 1);
//   fundo::xml_save_document(doc, u"%app_path%/Settings.xml");

#include <cstdint>
#include <string>

#include "base/fundo/xml_node.h"

namespace fundo {

// The text without the characters XML 1.0 forbids. They are dropped rather than made blanks:
// they are controls and non-characters that show as nothing, so the written text reads as the
// one the user saw. Surrogate pairs stay; a lone surrogate goes.
std::u16string xml_characters(const std::u16string& text);

// A new, empty document.
XmlNode xml_new_document();

// The document in the file at path (its leading path macro expanded); null when the file is
// missing, unreadable or not well-formed (exactly one root element is required).
XmlNode xml_load_document(const std::u16string& path);

// Writes the document as UTF-8 to path (macro expanded): first to a temporary file beside it,
// which then replaces the file, so a failed save leaves the old file whole. False when node is
// not a document or any step fails (the temporary file is then removed).
bool xml_save_document(const XmlNode& document, const std::u16string& path);

// The document as UTF-8 text, exactly as xml_save_document writes it. False (text unchanged)
// when node is not a document.
bool xml_document_text(const XmlNode& document, std::string& text);

// The first child whose node name equals name exactly (case-sensitive). Text and comment nodes
// are named "#text" and "#comment" and never match an element name. Null when none.
XmlNode xml_find_child(const XmlNode& node, const std::u16string& name);

// The number of child nodes (elements, texts, comments, processing instructions).
std::int32_t xml_child_count(const XmlNode& node);

// The child at index (from 0); null when out of range. It walks the children before it: a walk
// over every child goes from the first (xml_child_at 0) by xml_next_sibling.
XmlNode xml_child_at(const XmlNode& node, std::int32_t index);

// The node after this one under the same parent; null after the last.
XmlNode xml_next_sibling(const XmlNode& node);

// Creates an element called name and appends it to parent (a document or an element); the new
// element, or null when name is not a valid XML name or parent cannot hold it (a document holds
// one root element).
XmlNode xml_create_child(const XmlNode& parent, const std::u16string& name);

// Appends child to parent and returns the appended node (pass the child with std::move to give
// the handle up). A node of the same document moves; a node of another document is copied,
// less the characters XML 1.0 forbids in its text and attributes. Null
// when parent cannot hold it (a document, an ancestor of parent, a second root element).
XmlNode xml_append_child(const XmlNode& parent, XmlNode child);

// An element's content becomes the one text (its children are replaced; an empty text leaves it
// empty); a text, comment or processing-instruction node's value becomes text, less the
// characters XML 1.0 forbids. False for a document or a null handle.
bool xml_set_text(const XmlNode& node, const std::u16string& text);

// Sets the attribute name of an element to value, less the characters XML 1.0 forbids. False
// when node is not an element or name is not a valid XML name.
bool xml_set_attribute(const XmlNode& element, const std::u16string& name,
                       const std::u16string& value);

// The attribute as "true" or "false".
bool xml_set_attribute_bool(const XmlNode& element, const std::u16string& name, bool value);

// The attribute as the "%d" text of value.
bool xml_set_attribute_int(const XmlNode& element, const std::u16string& name, int value);

// text becomes the value of the element's attribute name; false (text unchanged) when the node
// is not an element or the attribute is missing.
bool xml_get_attribute(const XmlNode& node, const std::u16string& name, std::u16string& text);

// The attribute read with the exact bool names ("true", "False", "1", ...); false (value
// unchanged) when missing or not a bool name.
bool xml_get_attribute_bool(const XmlNode& node, const std::u16string& name, bool& value);

// The attribute read as an int (leading white space and sign allowed, trailing text ignored);
// false (value unchanged) when missing or without digits.
bool xml_get_attribute_int(const XmlNode& node, const std::u16string& name, int& value);

// The node's name: an element's tag, "#text", "#cdata-section", "#comment", "#document", a
// processing instruction's target; empty for a null handle.
std::u16string xml_get_name(const XmlNode& node);

} // namespace fundo
