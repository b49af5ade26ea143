/*
 * Maps skin anchor names to AnchorKind by a linear search of a fixed name table, with MIN_SIDE as
 * the fallback.
 */
#include "ui/form/anchor_kind.h"

namespace vestro {

namespace {

struct AnchorRow {
    AnchorKind kind;
    std::u16string_view name;
};

constexpr AnchorRow anchor_names[] = {
    {AnchorKind::MIN_SIDE, u"MIN_SIDE"}, {AnchorKind::BOTH_SIDE, u"BOTH_SIDE"},
    {AnchorKind::MAX_SIDE, u"MAX_SIDE"}, {AnchorKind::RATIO, u"RATIO"},
    {AnchorKind::CENTER, u"CENTER"},
};

} // namespace

AnchorKind parse_anchor_kind(std::u16string_view name)
{
    for (const AnchorRow& row : anchor_names)
        if (row.name == name)
            return row.kind;
    // An empty text also falls through to MIN_SIDE.
    return AnchorKind::MIN_SIDE;
}

} // namespace vestro
