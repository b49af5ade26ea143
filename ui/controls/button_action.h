#pragma once

// The name tables of the button skin properties "Action", "HAlignment" and "VAlignment" (and
// the picture control's "PictureHAlignment", "PictureVAlignment"). A lookup compares the whole
// text, case-sensitive, with each name in order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vestro {

enum class ButtonAction : std::int32_t {
    NOTHING = 0,
    CAPTION = 1,
    BORDER_LEFT = 2,
    BORDER_RIGHT = 3,
    BORDER_BOTTOM = 4,
    BORDER_TOP = 5,
    CORNER_BOTTOM_LEFT = 6,
    CORNER_BOTTOM_RIGHT = 7,
    CORNER_TOP_LEFT = 8,
    CORNER_TOP_RIGHT = 9,
    BUTTON_CLOSE = 10,
    BUTTON_MINIMIZE = 11,
    BUTTON_MAXIMIZE = 12,
    BUTTON_SYSMENU = 13,
    BUTTON_OK = 14,
    BUTTON_CANCEL = 15,
    BUTTON_YES = 16,
    BUTTON_NO_MENU = 17,
};

enum class HAlignment : std::int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class VAlignment : std::int32_t { TOP = 0, VCENTER = 1, BOTTOM = 2 };

struct NamedValue {
    std::int32_t value;
    std::u16string_view name;
};

std::span<const NamedValue> button_action_names();
std::span<const NamedValue> h_alignment_names();
std::span<const NamedValue> v_alignment_names();

// The value of the first row whose name equals `text`; nothing when none does.
std::optional<std::int32_t> lookup_name(std::span<const NamedValue> table,
                                        std::u16string_view text);

} // namespace vestro
