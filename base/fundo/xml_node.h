#pragma once

// A handle to one node of an XML document (the document itself is a node too). The handle owns
// a share of its document, so a node stays valid for as long as any handle to it or to another
// node of the same document lives. A default-made handle is null and stands for "no node";
// every XML helper (base/fundo/xml.h) accepts it and answers with null, false or an empty text.

#include <memory>

#include <pugixml.hpp>

namespace fundo {

class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);

    // A handle to a new, empty document.
    static XmlNode new_document();

    bool is_null() const { return !node_; }
    explicit operator bool() const { return !is_null(); }

    // The parser's node (empty for a null handle).
    pugi::xml_node node() const { return node_; }

    // The document the node belongs to (null for a null handle).
    const std::shared_ptr<pugi::xml_document>& document() const { return document_; }

    // A handle to another node of the same document (null when node is empty).
    XmlNode handle_to(pugi::xml_node node) const;

    // Two handles are equal when they name the same node (all null handles are equal).
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

private:
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node node_;
};

} // namespace fundo
