#pragma once

// The clipboard of the device: blocks of bytes by format number, shared by every window of the
// process and, while a real window shows the screen (SDL2 display), with the host's desktop
// for text: CF_UNICODETEXT then reads and writes the host's clipboard, so text copied in the
// program pastes into other programs and the other way round. Without such a window the
// clipboard lives in this process only.
//
// A `Clipboard` is the clipboard opened for the length of a scope: it is closed when the owner
// ends. One holder at a time: opening while another holder has it open fails, and every call
// on a `Clipboard` that did not open does nothing and fails. UI thread (the host's clipboard
// is reached through the display's thread).

#include "platform/window/window_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t CF_TEXT = 1;
inline constexpr std::uint32_t CF_UNICODETEXT = 13;

// A block of memory as the clipboard takes and gives it. CF_UNICODETEXT holds UTF-16 code units
// (little-endian, as in memory) ending with a zero unit.
using ClipboardBlock = std::vector<std::uint8_t>;

class Clipboard {
public:
    // Opens the clipboard for `owner` (0 for none).
    explicit Clipboard(WindowHandle owner = 0);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    bool is_open() const { return open_; }

    // Drops every format (the host's text too).
    bool empty();
    // Replaces the block of one format; the clipboard keeps it until it is replaced or emptied.
    // A CF_UNICODETEXT block goes to the host as the text up to its first zero unit (an odd
    // last byte is not part of any unit).
    bool set_data(std::uint32_t format, ClipboardBlock block);
    // A copy of the block of the format; nothing when it holds none. The host's text comes as
    // CF_UNICODETEXT with its zero unit.
    std::optional<ClipboardBlock> data(std::uint32_t format) const;

    // CF_UNICODETEXT from and into text.
    bool set_text(std::u16string_view text);
    std::optional<std::u16string> text() const;

private:
    bool open_ = false;
};

} // namespace platform
