#pragma once

// The framework's key numbering. The form window turns the platform's virtual keys into it;
// controls and forms see only these codes.

#include <cstdint>

namespace vestro {

enum class KeyCode : std::int32_t {
    none = 0,
    shift = 1,
    control = 2,
    alt = 3,
    left = 4,
    right = 5,
    up = 6,
    down = 7,
    escape = 8,
    enter = 9,
    space = 10,
    backspace = 11,
    del = 12,
    insert = 13,
    home = 14,
    end = 15,
    page_down = 16,
    page_up = 17,
    tab = 18,
    apps = 19, // the context-menu key
    a = 20,    // the letters follow in order up to z = 45
    z = 45,
    digit_0 = 46, // the digits follow in order up to digit_9 = 55
    digit_9 = 55,
    f3 = 56,
    f4 = 57,
};

// The key that presses buttons and opens grid entries, on both editions.
inline constexpr KeyCode action_key = KeyCode::enter;

// The letter 'A' to 'Z' (either case gives the same key); none for other characters.
KeyCode letter_key(char16_t letter);

// The code of a platform virtual key; none for keys outside the framework's table.
KeyCode key_from_virtual_key(std::uint32_t virtual_key);

// Whether Shift (1), Control (2) or Alt (3) is held down now, from the platform's key state;
// false for any other code.
bool is_modifier_down(int modifier);

// The key of a digit from 0 to 9.
inline KeyCode digit_key(int digit)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::digit_0) + digit);
}

} // namespace vestro
