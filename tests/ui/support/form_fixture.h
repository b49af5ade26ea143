#pragma once

// What the form and control tests share: a skin compiled from a short source, a control that
// records what reaches it, and a message pump that runs until a condition holds.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/window/message.h"
#include "platform/window/message_box.h"
#include "tests/ui/support/skin_test_support.h"
#include "ui/form/container.h"
#include "ui/form/control.h"
#include "ui/skin/properties.h"

// A control that notes every operation it receives as one text line.
class RecordingControl : public vestro::Control {
public:
    RecordingControl(vestro::Container& container, const std::u16string& name,
                     std::vector<std::string>& log,
                     vestro::ControlMode mode = vestro::ControlMode::BY_ID)
        : Control(container, name, mode), log_(&log)
    {}

    void on_pointer_down(vestro::Point p, bool twice) override { note("down", p, twice); }
    void on_pointer_up(vestro::Point p, bool twice) override { note("up", p, twice); }
    void on_hold_down(vestro::Point p, bool twice) override { note("hold_down", p, twice); }
    void on_hold_up(vestro::Point p, bool twice) override { note("hold_up", p, twice); }
    void on_alt_pointer_down(vestro::Point p, bool twice) override { note("alt_down", p, twice); }
    void on_alt_pointer_up(vestro::Point p, bool twice) override { note("alt_up", p, twice); }
    void on_focus_gained() override
    {
        note_text("focus_gained");
        Control::on_focus_gained();
    }
    void on_focus_lost() override
    {
        note_text("focus_lost");
        Control::on_focus_lost();
    }
    void on_visible_changed(bool visible) override
    {
        note_text(visible ? "visible_changed 1" : "visible_changed 0");
    }
    void on_timer() override
    {
        note_text("timer");
        // The action may set the next one.
        if (const std::function<void()> action = on_timer_do)
            action();
    }
    bool on_text(const std::u16string& text) override
    {
        note_text("text " + platform::utf16_to_utf8(text));
        return consumes_text;
    }
    bool on_key_down(vestro::KeyCode key) override
    {
        note_text("key_down " + std::to_string(static_cast<int>(key)));
        return consumes_keys;
    }
    bool on_key_up(vestro::KeyCode key) override
    {
        note_text("key_up " + std::to_string(static_cast<int>(key)));
        return consumes_keys;
    }

    std::string name() const { return platform::utf16_to_utf8(id()); }
    void note_text(const std::string& what) { log_->push_back(name() + " " + what); }

    bool consumes_text = false;
    bool consumes_keys = false;
    std::function<void()> on_timer_do;

private:
    void note(const char* what, vestro::Point p, bool twice)
    {
        note_text(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                  (twice ? " twice" : ""));
    }

    std::vector<std::string>* log_;
};

// A compiled skin loaded into a holder for a screen.
class SkinHolder {
public:
    SkinHolder(const std::string& source, vestro::Size screen, vestro::Size work_area)
    {
        const auto bytes = folder_.compile(source);
        EXPECT_FALSE(bytes.empty()) << folder_.read("compiler.err");
        folder_.write("case.skin", bytes);
        properties_.load_skin(platform::utf8_to_utf16(folder_.file("case.skin").string()), screen,
                              work_area);
    }
    vestro::Properties& properties() { return properties_; }

private:
    SkinTestFolder folder_;
    vestro::Properties properties_;
};

// Handles the calling thread's messages until `done` holds; false when the queue ran dry
// first (nothing more would ever happen).
inline bool pump_until(const std::function<bool()>& done)
{
    platform::Message msg;
    while (!done()) {
        if (!platform::peek_message(msg))
            return done();
        platform::translate_message(msg);
        platform::dispatch_message(msg);
    }
    return true;
}

// Answers every message box with OK and keeps what they said.
class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        previous_ = platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return platform::message_box_id_ok;
        });
    }
    ~MessageBoxCatcher() { platform::set_message_box_hook(previous_); }
    std::vector<platform::MessageBoxRequest> boxes;

private:
    platform::MessageBoxAnswer previous_;
};
