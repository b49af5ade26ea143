#pragma once

// Owns one menu and destroys it, with its sub-menus, when the owner ends or is reset.

#include "platform/menu/menu.h"

#include <utility>

namespace platform {

class MenuOwner {
public:
    MenuOwner() = default;
    explicit MenuOwner(MenuHandle menu) : menu_(menu) {}
    ~MenuOwner() { reset(); }
    MenuOwner(MenuOwner&& other) noexcept : menu_(other.release()) {}
    MenuOwner& operator=(MenuOwner&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;

    MenuHandle get() const { return menu_; }
    explicit operator bool() const { return menu_ != MenuHandle::none; }

    // Gives the menu up without destroying it (appending it as a sub-menu hands it over).
    MenuHandle release() { return std::exchange(menu_, MenuHandle::none); }
    void reset(MenuHandle menu = MenuHandle::none)
    {
        const MenuHandle old = std::exchange(menu_, menu);
        if (old != MenuHandle::none && old != menu)
            destroy_menu(old);
    }

private:
    MenuHandle menu_ = MenuHandle::none;
};

} // namespace platform
