#pragma once

// Answers the platform's popup menus in tests: chooses the entry with a given text (none when
// empty), notes each entry shown as its text with "-" when it cannot be chosen and "|" for a
// separator, and where the menu went.

#include <cstdint>
#include <string>

#include "platform/menu/menu.h"
#include "platform/menu/popup_menu.h"
#include "platform/text/utf8.h"

class PopupMenuAnswerer {
public:
    PopupMenuAnswerer()
    {
        previous_ = platform::set_popup_menu_hook([this](const platform::PopupMenuRequest& r) {
            shown.clear();
            point = r.point;
            std::uintptr_t chosen = 0;
            for (int i = 0; i < platform::get_menu_item_count(r.menu); ++i) {
                const auto entry = platform::get_menu_entry(r.menu, i);
                if (entry->separator()) {
                    shown += "|";
                    continue;
                }
                shown +=
                    (entry->choosable() ? "" : "-") + platform::utf16_to_utf8(entry->text) + " ";
                if (entry->text == choose && entry->choosable())
                    chosen = entry->id;
            }
            ++count;
            return chosen;
        });
    }
    ~PopupMenuAnswerer() { platform::set_popup_menu_hook(previous_); }
    PopupMenuAnswerer(const PopupMenuAnswerer&) = delete;
    PopupMenuAnswerer& operator=(const PopupMenuAnswerer&) = delete;

    std::u16string choose;
    std::string shown;
    platform::Point point;
    int count = 0;

private:
    platform::PopupMenuAnswer previous_;
};
