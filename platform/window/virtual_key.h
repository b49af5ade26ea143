#pragma once

// Virtual-key numbers: what WM_KEYDOWN, WM_KEYUP, hot keys and the key state carry. They keep
// the values the program was written against, like the message numbers of window_types.h.
// Letters and digits are their upper-case ASCII codes ('A' to 'Z', '0' to '9').

#include <cstdint>

namespace platform {

constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_RETURN = 0x0D; // the action key
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
constexpr std::uint32_t VK_ALT = 0x12;
constexpr std::uint32_t VK_ESCAPE = 0x1B; // the Smartphone's Back key
constexpr std::uint32_t VK_SPACE = 0x20;
constexpr std::uint32_t VK_PAGE_UP = 0x21;
constexpr std::uint32_t VK_PAGE_DOWN = 0x22;
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_APPS = 0x5D; // the context-menu key
constexpr std::uint32_t VK_F1 = 0x70;   // soft key 1
constexpr std::uint32_t VK_F2 = 0x71;   // soft key 2
constexpr std::uint32_t VK_F3 = 0x72;
constexpr std::uint32_t VK_F4 = 0x73;

} // namespace platform
