#pragma once

// What the edit control tests share: a skin with edits in several looks, a form holding them on
// the headless screen with the fixed-metric fonts, and the keys and taps a user gives them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "platform/window/input.h"
#include "tests/ui/support/form_fixture.h"
#include "tests/ui/support/picture_files.h"
#include "ui/controls/control_edit.h"
#include "ui/form/form.h"
#include "ui/form/form_impl.h"

// Virtual keys.
inline constexpr std::uint32_t vk_back = 8;
inline constexpr std::uint32_t vk_shift = 16;
inline constexpr std::uint32_t vk_control = 17;
inline constexpr std::uint32_t vk_end = 35;
inline constexpr std::uint32_t vk_home = 36;
inline constexpr std::uint32_t vk_left = 37;
inline constexpr std::uint32_t vk_up = 38;
inline constexpr std::uint32_t vk_right = 39;
inline constexpr std::uint32_t vk_down = 40;
inline constexpr std::uint32_t vk_insert = 45;
inline constexpr std::uint32_t vk_delete = 46;
inline constexpr std::uint32_t vk_apps = 93;

// "edit": every look; "plain": no Selection picture; "second": a neighbour to move the focus
// to; "odd": the properties an edit cannot honour.
inline std::string edit_skin()
{
    return R"(skin "Marvento_test"
resolution 240 320
form Edits
  point Size 240 200
  picture Background ground 0 0 8 8 stretch
  control edit
    point Position 10 10
    point Size 120 20
    point BorderMin 3 2
    picture Normal face 0 0 8 8 stretch
    picture NormalFocused focus 0 0 8 8 stretch
    picture Highlighted hover 0 0 8 8 stretch
    picture Disabled grey 0 0 8 8 stretch
    picture Selection mark 0 0 8 8 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
    color Disabled #707070
    color SelectionFocused #FFFFFF
    string Text "abc def"
  control plain
    point Position 10 40
    point Size 120 20
    point BorderMin 3 2
    picture Normal face 0 0 8 8 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
  control second
    point Position 10 70
    point Size 120 20
    point BorderMin 3 2
    picture Normal face 0 0 8 8 stretch
    picture Selection mark 0 0 8 8 stretch
    font Normal "12 0 0 0 Tahoma"
    color Normal #102030
  control odd
    point Position 10 100
    point Size 60 20
    string PasswordChar "*"
    string InputMode "Numbers"
    int Readonly 1
)";
}

// A form of the "Edits" section that notes the events of its edits.
class EditForm : public vestro::Form {
public:
    explicit EditForm(vestro::Properties& skin) : Form(nullptr, skin, u"Edits") {}

    void on_text_change_broadcast(vestro::Control& sender) override
    {
        events.push_back(
            "change " + platform::utf16_to_utf8(sender.id()) + " " +
            platform::utf16_to_utf8(static_cast<vestro::ControlEdit&>(sender).get_text()));
    }
    void on_click_broadcast(vestro::Control& sender, const vestro::ClickInfo& info) override
    {
        events.push_back("click " + platform::utf16_to_utf8(sender.id()));
    }

    std::vector<std::string> events;
};

class EditFixture : public ::testing::Test {
protected:
    explicit EditFixture(platform::Edition edition,
                         platform::DisplayKind kind = platform::DisplayKind::headless)
    {
        platform::DeviceProfile profile;
        profile.edition = edition;
        platform::set_device_profile(profile);
        platform::use_fixed_metric_fonts(true);
        std::string error;
        display_ = platform::open_display(kind, &error);
        EXPECT_TRUE(display_) << error;
        write_png(folder_.file("ground.png"), solid(8, 8, 0xE0E0E0));
        write_png(folder_.file("face.png"), solid(8, 8, 0xF8F8F0));
        write_png(folder_.file("focus.png"), solid(8, 8, 0xFFFFD0));
        write_png(folder_.file("hover.png"), solid(8, 8, 0xD0E0FF));
        write_png(folder_.file("grey.png"), solid(8, 8, 0xB0B0B0));
        write_png(folder_.file("mark.png"), solid(8, 8, 0x2050C0));
        const auto bytes = folder_.compile(edit_skin());
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        const vestro::Size screen = vestro::FormImpl::get_screen_size();
        skin_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), screen,
                        vestro::FormImpl::get_work_area(false).size);
        form_ = std::make_unique<EditForm>(skin_);
    }
    ~EditFixture() override
    {
        form_.reset();
        vestro::FormImpl::pump_messages();
        platform::use_fixed_metric_fonts(false);
    }

    EditForm& form() { return *form_; }
    platform::HeadlessDisplay& screen()
    {
        return static_cast<platform::HeadlessDisplay&>(*display_);
    }

    std::unique_ptr<vestro::ControlEdit> make_edit(const std::u16string& id)
    {
        return std::make_unique<vestro::ControlEdit>(form(), id, vestro::ControlMode::BY_ID);
    }

    // Activates the form and gives the edit the focus.
    void focus(vestro::ControlEdit& edit)
    {
        form().set_active(true);
        edit.set_focus();
        vestro::FormImpl::pump_messages();
    }

    // A key pressed and released with the modifiers held, handled as the modal loop would.
    void key(std::uint32_t virtual_key, char16_t character = 0, bool ctrl = false,
             bool shift = false)
    {
        if (ctrl)
            platform::inject_key(vk_control, true, 0);
        if (shift)
            platform::inject_key(vk_shift, true, 0);
        screen().press_key(virtual_key, character);
        if (shift)
            platform::inject_key(vk_shift, false, 0);
        if (ctrl)
            platform::inject_key(vk_control, false, 0);
        vestro::FormImpl::pump_messages();
    }
    void type(const std::u16string& text)
    {
        for (char16_t c : text)
            key(c >= u'a' && c <= u'z' ? static_cast<std::uint32_t>(c - 32) : 0, c);
    }

    // A tap at a point of the form.
    void tap(vestro::Point point)
    {
        screen().tap(to_platform(form().get_window_position() + point));
        vestro::FormImpl::pump_messages();
    }
    // The advance of one character in the edits' font.
    int advance(const vestro::ControlEdit& edit) const
    {
        return platform::text_advance(
            skin_.get_font(u"Edits", edit.id(), u"Normal", vestro::Font()).platform_font(), u"a");
    }
    // The form point over the boundary before character `index` of an unscrolled edit, nudged
    // `offset` pixels.
    vestro::Point point_at(const vestro::ControlEdit& edit, int index, int offset = 0) const
    {
        return vestro::Point{edit.position().x + edit.border_min().x + index * advance(edit) +
                                 offset,
                             edit.position().y + edit.size().y / 2};
    }
    // The colour shown at a point of the form.
    std::uint32_t shown_at(vestro::Point point)
    {
        vestro::FormImpl::pump_messages();
        const vestro::Point at = form().get_window_position() + point;
        return screen().shown().pixel(at.x, at.y) & 0xFFFFFFu;
    }

    SkinTestFolder folder_;
    std::unique_ptr<platform::Display> display_;
    vestro::Properties skin_;
    std::unique_ptr<EditForm> form_;
};
