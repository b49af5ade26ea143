#pragma once

// The form of the test skin's "FormsTest" section, titled "Forms test", drawn the way forms
// draw: its background, then each control. A tap on a button presses it while the stylus is down
// and, at release over it, shows the button's text in the title label; keys move the focus, whose
// frame the focused button draws.

#include <string>

#include "platform/window/window.h"
#include "ui/draw/clip_scope.h"
#include "ui/form/control.h"
#include "ui/form/form.h"

class TestButton : public vestro::Control {
public:
    TestButton(vestro::Container& container, const std::u16string& id)
        : Control(container, id, vestro::ControlMode::BY_ID),
          normal_(get_picture(u"Normal", vestro::Picture())),
          pressed_look_(get_picture(u"Pressed", vestro::Picture())),
          font_(get_font(u"Font", vestro::Font())),
          color_(get_color(u"TextColor", vestro::Color{0, 0, 0, 255})),
          text_(get_string(u"Text", u""))
    {}
    void paint(vestro::Canvas& canvas, vestro::Point clip_position, vestro::Size clip_size) override
    {
        vestro::ClipScope clip(canvas, position(), size());
        (pressed_ ? pressed_look_ : normal_).draw(canvas, position(), size());
        font_.draw_text(canvas, color_, text_, position(), size(), 1, 1);
        Control::paint(canvas, clip_position, clip_size);
    }
    void on_pointer_down(vestro::Point, bool) override { set_pressed(true); }
    void on_pointer_up(vestro::Point point, bool) override
    {
        set_pressed(false);
        if (contains(point) && on_click)
            on_click(text_);
    }
    std::function<void(const std::u16string&)> on_click;

private:
    void set_pressed(bool pressed)
    {
        pressed_ = pressed;
        invalidate();
    }
    vestro::Picture normal_;
    vestro::Picture pressed_look_;
    vestro::Font font_;
    vestro::Color color_;
    std::u16string text_;
    bool pressed_ = false;
};

class TestFrame : public vestro::Control {
public:
    TestFrame(vestro::Container& container, const std::u16string& id)
        : Control(container, id, vestro::ControlMode::BY_ID),
          frame_(get_picture(u"Frame", vestro::Picture()))
    {
        set_want_focus(false);
    }
    void paint(vestro::Canvas& canvas, vestro::Point, vestro::Size) override
    {
        frame_.draw(canvas, position(), size());
    }

private:
    vestro::Picture frame_;
};

class TestLabel : public vestro::Control {
public:
    TestLabel(vestro::Container& container, const std::u16string& id)
        : Control(container, id, vestro::ControlMode::BY_ID),
          font_(get_font(u"Font", vestro::Font())),
          color_(get_color(u"TextColor", vestro::Color{0, 0, 0, 255})),
          text_(get_string(u"Text", u""))
    {
        set_want_focus(false);
    }
    void paint(vestro::Canvas& canvas, vestro::Point, vestro::Size) override
    {
        vestro::ClipScope clip(canvas, position(), size());
        font_.draw_text(canvas, color_, text_, position(), size(), 0, 1);
    }
    const std::u16string& text() const { return text_; }
    void set_text(const std::u16string& text)
    {
        text_ = text;
        invalidate();
    }

private:
    vestro::Font font_;
    vestro::Color color_;
    std::u16string text_;
};

class TestForm : public vestro::Form {
public:
    explicit TestForm(vestro::Properties& skin)
        : Form(nullptr, skin, u"FormsTest"), ok(*this, u"btnOK"), cancel(*this, u"btnCancel"),
          frame(*this, u"frmMain"), title(*this, u"lblTitle")
    {
        ok.on_click = [this](const std::u16string& text) { title.set_text(text + u" tapped"); };
        cancel.on_click = ok.on_click;
        // What the caption button of a real form would put in the title band.
        platform::set_window_text(window(), u"Forms test");
    }
    const std::u16string& title_text() const { return title.text(); }
    TestButton ok;
    TestButton cancel;
    TestFrame frame;
    TestLabel title;
};
