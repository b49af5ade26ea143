#pragma once

// The host desktop's clipboard text, reached while the SDL2 display is open.

#include <optional>
#include <string>

namespace platform::detail {

// True when the open display shares its text with the host.
bool host_clipboard_available();
// Sets the host's clipboard to the text; false when the host refused it.
bool set_host_clipboard_text(std::u16string_view text);
// The host's text; nothing when it holds none.
std::optional<std::u16string> host_clipboard_text();

} // namespace platform::detail
