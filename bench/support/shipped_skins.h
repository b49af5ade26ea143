#pragma once

// The build's shipped main and dialogs skins loaded into a Document at the screen's size, as the
// program loads them at start.

#include <string>

#include "app/document/document.h"
#include "platform/text/utf8.h"
#include "ui/form/form_impl.h"

inline void load_shipped_skins(Document& document)
{
    const vestro::Size screen = vestro::FormImpl::get_screen_size();
    const std::string skins = std::string(MARVENTO_BINARY_DIR) + "/stage/skins/";
    document.main_skin.load_skin(platform::utf8_to_utf16(skins + "default/default.skin"), screen,
                                 vestro::Size{0, 0});
    document.dialogs_skin.load_skin(platform::utf8_to_utf16(skins + "settings/dialogs.skin"),
                                    screen, vestro::Size{0, 0});
}
