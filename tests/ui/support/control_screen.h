#pragma once

// What the control tests draw on: a headless device screen with the fixed-metric fonts, and a
// skin compiled from a short source with its pictures written beside it. Screenshots of forms
// shown on it are compared with goldens (golden.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/device/device_profile.h"
#include "platform/display/headless_display.h"
#include "platform/font/font_engine.h"
#include "platform/text/utf8.h"
#include "tests/ui/support/picture_files.h"
#include "tests/ui/support/skin_test_support.h"
#include "ui/form/form_impl.h"
#include "ui/skin/properties.h"

class ControlScreen {
public:
    explicit ControlScreen(const char* device = "pocketpc:240x320")
    {
        platform::use_fixed_metric_fonts(true);
        platform::set_device_profile(*platform::parse_device_profile(device));
        std::string error;
        display_ = platform::open_display(platform::DisplayKind::headless, &error);
        EXPECT_TRUE(display_) << error;
    }
    ~ControlScreen()
    {
        skin_.reset();
        display_.reset();
        platform::reset_device_profile();
        platform::use_fixed_metric_fonts(false);
    }
    ControlScreen(const ControlScreen&) = delete;
    ControlScreen& operator=(const ControlScreen&) = delete;

    // A PNG picture (rows of 0xRRGGBB) that skin sources name by `name`.
    void write_picture(const std::string& name, const PixelRows& rows) const
    {
        write_png(folder_.file(name + ".png"), rows);
    }

    // Compiles and loads the skin for the screen and its work area.
    vestro::Properties& load_skin(const std::string& source)
    {
        const auto bytes = folder_.compile(source);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        skin_ = std::make_unique<vestro::Properties>();
        skin_->load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()),
                         vestro::FormImpl::get_screen_size(),
                         vestro::FormImpl::get_work_area(false).size);
        return *skin_;
    }

    vestro::Properties& skin() { return *skin_; }
    platform::HeadlessDisplay& display()
    {
        return static_cast<platform::HeadlessDisplay&>(*display_);
    }
    // The screen as shown, once every pending paint is done.
    platform::Surface shown()
    {
        vestro::FormImpl::pump_messages();
        return display().shown();
    }

private:
    SkinTestFolder folder_;
    std::unique_ptr<platform::Display> display_;
    std::unique_ptr<vestro::Properties> skin_;
};
