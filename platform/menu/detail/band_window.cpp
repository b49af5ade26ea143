/*
 * Builds the creation parameters of a band window and moves such a window back to its band.
 */
#include "platform/menu/detail/band_window.h"

#include "platform/window/window.h"

#include <utility>

namespace platform::detail {

CreateInfo band_window_info(std::u16string class_name, const ScreenBand& band)
{
    const Rect place = band.rect();
    CreateInfo info;
    info.class_name = std::move(class_name);
    info.style = WS_POPUP;
    // WS_EX_NOACTIVATE keeps a click on the band from taking the activation.
    info.ex_style = WS_EX_NOACTIVATE;
    info.x = place.left;
    info.y = place.top;
    info.width = place.width();
    info.height = place.height();
    return info;
}

void keep_in_place(WindowHandle window, const Rect& place)
{
    if (get_window_rect(window) != place)
        move_window(window, place.left, place.top, place.width(), place.height(), true);
}

} // namespace platform::detail
