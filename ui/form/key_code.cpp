/*
 * Turns platform virtual keys and characters into the framework's key codes and reads whether a
 * modifier is held. Named keys come from a table that is searched first. Letters and digits are
 * computed as offsets from KeyCode::a and KeyCode::digit_0, which depends on those enum ranges
 * staying contiguous. Modifier codes 1 to 3 index a second table of virtual keys.
 */
#include "ui/form/key_code.h"

#include "platform/window/input.h"
#include "platform/window/virtual_key.h"

namespace vestro {

namespace {

struct KeyRow {
    std::uint32_t virtual_key;
    KeyCode code;
};

using namespace platform;

// Searched in order by key_from_virtual_key, so a virtual key listed here wins over the letter and
// digit ranges.
constexpr KeyRow named_keys[] = {
    {VK_SHIFT, KeyCode::shift},         {VK_CONTROL, KeyCode::control}, {VK_ALT, KeyCode::alt},
    {VK_LEFT, KeyCode::left},           {VK_RIGHT, KeyCode::right},     {VK_UP, KeyCode::up},
    {VK_DOWN, KeyCode::down},           {VK_ESCAPE, KeyCode::escape},   {VK_RETURN, KeyCode::enter},
    {VK_SPACE, KeyCode::space},         {VK_BACK, KeyCode::backspace},  {VK_DELETE, KeyCode::del},
    {VK_INSERT, KeyCode::insert},       {VK_HOME, KeyCode::home},       {VK_END, KeyCode::end},
    {VK_PAGE_DOWN, KeyCode::page_down}, {VK_PAGE_UP, KeyCode::page_up}, {VK_TAB, KeyCode::tab},
    {VK_APPS, KeyCode::apps},           {VK_F3, KeyCode::f3},           {VK_F4, KeyCode::f4},
};

// Shift (1), Control (2) and Alt (3).
constexpr std::uint32_t modifier_keys[] = {VK_SHIFT, VK_CONTROL, VK_ALT};

} // namespace

KeyCode letter_key(char16_t letter)
{
    // Lower case is folded first, so 'c' becomes 'C' and gives KeyCode::a + 2, which is 22.
    if (letter >= u'a' && letter <= u'z')
        letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z')
        return KeyCode::none;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::a) + (letter - u'A'));
}

KeyCode key_from_virtual_key(std::uint32_t virtual_key)
{
    for (const KeyRow& row : named_keys)
        if (row.virtual_key == virtual_key)
            return row.code;
    // Virtual keys for letters and digits equal their upper-case ASCII codes: 'Q' gives 20 + 16 =
    // 36 and '7' gives 46 + 7 = 53.
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::a) + (virtual_key - 'A'));
    if (virtual_key >= '0' && virtual_key <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::digit_0) + (virtual_key - '0'));
    return KeyCode::none;
}

bool is_modifier_down(int modifier)
{
    // Guards the index into modifier_keys below; 0, 4 or a negative code would fall outside it.
    if (modifier < 1 || modifier > 3)
        return false;
    const std::uint32_t virtual_key = modifier_keys[modifier - 1];
    // The high bit of the key state is tested as the held-down flag.
    return (platform::get_key_state(virtual_key) & 0x8000) != 0;
}

} // namespace vestro
