#include "ui/form/key_code.h"

#include "platform/window/input.h"

namespace vestro {

namespace {

struct KeyRow {
    std::uint32_t virtual_key;
    KeyCode code;
};

constexpr KeyRow named_keys[] = {
    {16, KeyCode::shift},     {17, KeyCode::control},  {18, KeyCode::alt},
    {37, KeyCode::left},      {39, KeyCode::right},    {38, KeyCode::up},
    {40, KeyCode::down},      {27, KeyCode::escape},   {13, KeyCode::enter},
    {32, KeyCode::space},     {8, KeyCode::backspace}, {46, KeyCode::del},
    {45, KeyCode::insert},    {36, KeyCode::home},     {35, KeyCode::end},
    {34, KeyCode::page_down}, {33, KeyCode::page_up},  {9, KeyCode::tab},
    {93, KeyCode::apps},      {114, KeyCode::f3},      {115, KeyCode::f4},
};

} // namespace

KeyCode letter_key(char16_t letter)
{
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
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::a) + (virtual_key - 'A'));
    if (virtual_key >= '0' && virtual_key <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::digit_0) + (virtual_key - '0'));
    return KeyCode::none;
}

bool is_modifier_down(int modifier)
{
    if (modifier < 1 || modifier > 3)
        return false;
    const std::uint32_t virtual_key = 15 + static_cast<std::uint32_t>(modifier);
    return (platform::get_key_state(virtual_key) & 0x8000) != 0;
}

} // namespace vestro
