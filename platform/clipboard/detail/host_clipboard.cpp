/*
 * Connects the clipboard to the host desktop through SDL2's clipboard text calls, converting
 * between UTF-16 and UTF-8. Availability depends only on whether the current display is an SDL
 * display.
 */
#include "platform/clipboard/detail/host_clipboard.h"

#include "platform/display/display.h"
#include "platform/text/utf8.h"

#include <SDL.h>

#include <memory>

namespace platform::detail {

bool host_clipboard_available()
{
    const Display* display = current_display();
    return display && display->kind() == DisplayKind::sdl;
}

bool set_host_clipboard_text(std::u16string_view text)
{
    // SDL_SetClipboardText returns 0 on success, and any other value becomes false.
    return SDL_SetClipboardText(utf16_to_utf8(text).c_str()) == 0;
}

std::optional<std::u16string> host_clipboard_text()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    // SDL allocates the returned string, so it is released with SDL_free, including on the early
    // returns.
    const std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
    // An empty host text counts as no text.
    if (!text || !*text)
        return std::nullopt;
    return utf8_to_utf16(text.get());
}

} // namespace platform::detail
