/*
 * Wraps a parser node together with a shared owner of its document, so that keeping a handle keeps
 * the node's memory valid.
 */
#include "base/fundo/xml_node.h"

#include <utility>

namespace fundo {

// A handle is either fully null or holds both parts: the document is kept only for a non-empty
// node, and the node only when the document was kept.
XmlNode::XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : document_(node ? std::move(document) : nullptr), node_(document_ ? node : pugi::xml_node())
{}

XmlNode XmlNode::new_document()
{
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = *document;
    return XmlNode(std::move(document), root);
}

XmlNode XmlNode::handle_to(pugi::xml_node node) const
{
    return XmlNode(document_, node);
}

} // namespace fundo
