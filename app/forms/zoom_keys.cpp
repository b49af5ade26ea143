/*
 * Maps key 1 to the zoom-out button and key 3 to the zoom-in button, setting that button's pressed
 * state to `down`.
 */
#include "app/forms/zoom_keys.h"

bool press_zoom_key(vestro::KeyCode key, bool down, vestro::ControlButton& zoom_out,
                    vestro::ControlButton& zoom_in)
{
    vestro::ControlButton* button = nullptr;
    if (key == vestro::digit_key(1))
        button = &zoom_out;
    else if (key == vestro::digit_key(3))
        button = &zoom_in;
    if (!button)
        return false;
    button->set_pressed(down);
    return true;
}
