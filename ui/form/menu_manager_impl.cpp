/*
 * Picks the menu manager for the running edition: soft keys on Smartphone, otherwise the menu bar,
 * told whether the OS is after version 4.
 */
#include "ui/form/menu_manager_impl.h"

#include "ui/form/form_impl.h"
#include "ui/menu/menu_manager_impl_pocket.h"
#include "ui/menu/menu_manager_impl_smartphone.h"

namespace vestro {

std::unique_ptr<MenuManagerImpl> create_menu_manager()
{
    if (FormImpl::is_smartphone())
        return std::make_unique<MenuManagerImplSmartphone>();
    return std::make_unique<MenuManagerImplPocket>(FormImpl::is_os_after_4());
}

} // namespace vestro
