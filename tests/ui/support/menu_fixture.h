#pragma once

// What the menu tests share: a skin with a form that holds the main-menu control, a form that
// notes the menu commands and keys reaching it and fills its sub-menus on demand, and a
// driver that acts while a popup menu runs its own loop.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/picture_files.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"
#include "ui/menu/menu_item.h"

// "Menus" fills the work area (whatever its designed size) over a plain ground; "Other" is a
// small second form.
inline std::string menu_skin()
{
    return R"(skin "Marvento_test"
resolution 176 220
resolution 240 320
resolution 480 640
form Menus
  point Size 100 100
  int StartPosition 3
  picture Background ground 0 0 8 8 stretch
  control menuMain
    point Position 0 0
form Other
  point Size 100 60
  int StartPosition 1
  picture Background ground 0 0 8 8 stretch
  control menuMain
    point Position 0 0
)";
}

// A compiled `menu_skin` with its ground picture, loaded for the screen and work area.
class MenuSkin {
public:
    MenuSkin(vestro::Size screen, vestro::Size work_area)
    {
        write_png(folder_.file("ground.png"), solid(8, 8, 0x2A4D69));
        const auto bytes = folder_.compile(menu_skin());
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("menus.skin", bytes);
        properties_.load_skin(platform::utf8_to_utf16(folder_.file("menus.skin").string()), screen,
                              work_area);
    }
    vestro::Properties& properties() { return properties_; }
    // Loads a language file of 8-bit "key text" lines.
    bool load_language(const std::string& lines)
    {
        folder_.write("Test.lng", lines);
        return properties_.load_language(
            platform::utf8_to_utf16(folder_.file("Test.lng").string()));
    }

private:
    SkinTestFolder folder_;
    vestro::Properties properties_;
};

// Notes "menu <id>", "popup <id>", "down <key>" and "up <key>"; fills the entry of a sub-menu
// with the entries `fill` names for its id.
class MenuForm : public vestro::Form {
public:
    MenuForm(vestro::Properties& skin, const std::u16string& name = u"Menus",
             vestro::Form* owner = nullptr)
        : Form(owner, skin, name)
    {}

    void on_menu_item_click_broadcast(const std::u16string& id) override
    {
        events.push_back("menu " + platform::utf16_to_utf8(id));
        if (chosen)
            chosen();
    }
    void before_menu_popup_broadcast(vestro::MenuItem& item) override
    {
        events.push_back("popup " + platform::utf16_to_utf8(item.id));
        if (fill)
            fill(item);
    }
    bool on_key_down(vestro::KeyCode key) override
    {
        events.push_back("down " + std::to_string(static_cast<int>(key)));
        return consumes_keys;
    }
    bool on_key_up(vestro::KeyCode key) override
    {
        events.push_back("up " + std::to_string(static_cast<int>(key)));
        return consumes_keys;
    }

    std::vector<std::string> events;
    std::function<void(vestro::MenuItem&)> fill;
    // Runs as a menu command reaches the form.
    std::function<void()> chosen;
    bool consumes_keys = false;
};

// Sub-entries for a sub-menu, each reporting to whoever fills the menu.
inline void add_entries(vestro::MenuItem& item, std::initializer_list<const char16_t*> ids)
{
    for (const char16_t* id : ids)
        item.sub_items.add(vestro::MenuItem(id, id));
}

// Runs an action once the popup menu that opens next is drawn: a timer comes after the input
// and the paints queued before it, and the menu's own loop dispatches it.
class MenuDriver {
public:
    MenuDriver()
    {
        platform::register_class(platform::WindowClass{u"MenuTestDriver", &MenuDriver::procedure});
        platform::CreateInfo info;
        info.class_name = u"MenuTestDriver";
        window_ = platform::create_window(info);
        platform::set_window_user_data(window_, reinterpret_cast<std::intptr_t>(this));
    }
    ~MenuDriver() { platform::destroy_window(window_); }
    MenuDriver(const MenuDriver&) = delete;
    MenuDriver& operator=(const MenuDriver&) = delete;

    void arm(std::function<void()> action)
    {
        action_ = std::move(action);
        platform::set_timer(window_, 1, 1);
    }
    bool done() const { return !action_; }

private:
    static platform::LResult procedure(platform::WindowHandle window, std::uint32_t message,
                                       platform::WParam wparam, platform::LParam lparam)
    {
        auto* self = reinterpret_cast<MenuDriver*>(platform::get_window_user_data(window));
        if (message == platform::WM_TIMER && self && self->action_) {
            platform::kill_timer(window, 1);
            std::function<void()> action = std::move(self->action_);
            self->action_ = nullptr;
            action();
            return 0;
        }
        return platform::default_window_proc(window, message, wparam, lparam);
    }

    platform::WindowHandle window_ = 0;
    std::function<void()> action_;
};

// Handles messages, waiting for them, until `done` holds.
inline void wait_until(const std::function<bool()>& done)
{
    platform::Message msg;
    while (!done() && platform::get_message(msg) > 0)
        vestro::FormImpl::process_message(msg);
}

// Runs `misuse` in a child process, which must end through the fatal reporter with the box
// captioned `where` saying `message`, after writing the line `before` when one is given.
inline void expect_fatal(const std::function<void()>& misuse, const std::string& where,
                         const std::string& message, const std::string& before = "")
{
    const auto report_and_misuse = [&] {
        platform::set_message_box_hook([](const platform::MessageBoxRequest& r) {
            std::fprintf(stderr, "[%s] %s\n", platform::utf16_to_utf8(r.caption).c_str(),
                         platform::utf16_to_utf8(r.text).c_str());
            return platform::message_box_id_ok;
        });
        misuse();
    };
    std::string pattern;
    for (char c : (before.empty() ? "" : before + "\n") + "[" + where + "] " + message) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    EXPECT_EXIT(report_and_misuse(), ::testing::ExitedWithCode(3), pattern);
}
