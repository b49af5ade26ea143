/*
 * Keeps two process-wide stacks of tool-bar resource ids, one for plain bars and one for
 * soft-button bars. Each id's button layout is registered with the platform on first use of either
 * stack. take pops the last id and give_back pushes one back, so the id returned last is the next
 * handed out.
 */
#include "ui/menu/toolbar_id_pool.h"

#include "base/fatal/gluck.h"
#include "platform/menu/menu_bar.h"

#include <vector>

namespace vestro {

namespace {

// Placeholders: the first bar build replaces these buttons with the program's own.
std::vector<platform::ToolbarButton> plain_bar_buttons()
{
    // One enabled, autosized button with no image.
    return {platform::ToolbarButton{platform::I_IMAGENONE, 40011, platform::TBSTATE_ENABLED,
                                    platform::TBSTYLE_AUTOSIZE, platform::MenuHandle::none,
                                    u"Empty"}};
}

// The program has no string table, so both captions are empty.
std::vector<platform::ToolbarButton> soft_button_bar_buttons()
{
    // The second button carries the drop-down style and the first does not.
    return {platform::ToolbarButton{platform::I_IMAGENONE, 40000, platform::TBSTATE_ENABLED,
                                    platform::TBSTYLE_AUTOSIZE, platform::MenuHandle::none, u""},
            platform::ToolbarButton{platform::I_IMAGENONE, 40001, platform::TBSTATE_ENABLED,
                                    platform::TBSTYLE_AUTOSIZE | platform::TBSTYLE_DROPDOWN,
                                    platform::MenuHandle::none, u""}};
}

struct Pools {
    Pools()
    {
        // Both pools are registered together on the first call to pools(), so every id's layout
        // exists before any id is handed out.
        for (int id : plain)
            platform::register_menu_bar_resource(id, plain_bar_buttons());
        for (int id : soft)
            platform::register_menu_bar_resource(id, soft_button_bar_buttons());
    }
    std::vector<int> plain{117, 118, 119, 120, 121};
    std::vector<int> soft{1117, 1118, 1119, 1120, 1121};
};

Pools& pools()
{
    // A function-local static, built on first use rather than at program start.
    static Pools p;
    return p;
}

std::vector<int>& pool(bool soft_buttons)
{
    return soft_buttons ? pools().soft : pools().plain;
}

} // namespace

int ToolbarIdPool::take(bool soft_buttons)
{
    std::vector<int>& ids = pool(soft_buttons);
    // A dry pool goes to the fatal reporter before back() would be read.
    if (ids.empty())
        Gluck(u"ControlMenuMainImpl", u"Add more tolbar ids to the resource file! :)");
    const int id = ids.back();
    ids.pop_back();
    return id;
}

void ToolbarIdPool::give_back(bool soft_buttons, int id)
{
    // The id goes on top, so the next take of that kind returns it.
    pool(soft_buttons).push_back(id);
}

} // namespace vestro
