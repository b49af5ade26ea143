#include "ui/form/menu_manager_impl.h"

namespace vestro {

std::unique_ptr<MenuManagerImpl> create_menu_manager()
{
    return std::make_unique<MenuManagerImpl>();
}

} // namespace vestro
