/*
 * Keeps the constant name tables for button actions and both alignments, returns each as a span
 * over static storage, and maps a name to its value by a linear scan. Each row's value equals its
 * position and the matching enumerator in button_action.h, so a found value can be cast straight
 * to ButtonAction, HAlignment or VAlignment.
 */
#include "ui/controls/button_action.h"

#include <array>

namespace vestro {

namespace {

// Row order follows the enum, so row i holds value i; keep them in step when adding an action.
constexpr std::array<NamedValue, 18> action_table = {{
    {0, u"NOTHING"},
    {1, u"CAPTION"},
    {2, u"BORDER_LEFT"},
    {3, u"BORDER_RIGHT"},
    {4, u"BORDER_BOTTOM"},
    {5, u"BORDER_TOP"},
    {6, u"CORNER_BOTTOM_LEFT"},
    {7, u"CORNER_BOTTOM_RIGHT"},
    {8, u"CORNER_TOP_LEFT"},
    {9, u"CORNER_TOP_RIGHT"},
    {10, u"BUTTON_CLOSE"},
    {11, u"BUTTON_MINIMIZE"},
    {12, u"BUTTON_MAXIMIZE"},
    {13, u"BUTTON_SYSMENU"},
    {14, u"BUTTON_OK"},
    {15, u"BUTTON_CANCEL"},
    {16, u"BUTTON_YES"},
    {17, u"BUTTON_NO_MENU"},
}};

constexpr std::array<NamedValue, 3> h_table = {{{0, u"LEFT"}, {1, u"CENTER"}, {2, u"RIGHT"}}};
constexpr std::array<NamedValue, 3> v_table = {{{0, u"TOP"}, {1, u"VCENTER"}, {2, u"BOTTOM"}}};

} // namespace

std::span<const NamedValue> button_action_names()
{
    return action_table;
}

std::span<const NamedValue> h_alignment_names()
{
    return h_table;
}

std::span<const NamedValue> v_alignment_names()
{
    return v_table;
}

// An empty table, or text differing in any character or in case (e.g. "center"), yields nullopt;
// when names repeat, the first row wins.
std::optional<std::int32_t> lookup_name(std::span<const NamedValue> table, std::u16string_view text)
{
    for (const NamedValue& row : table)
        if (row.name == text)
            return row.value;
    return std::nullopt;
}

} // namespace vestro
