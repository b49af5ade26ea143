#pragma once

// The message box drawn on the device screen: a modal top-level window of class "#32770"
// (so that a second start of the program finds a box titled with the program's name and can
// bring it to the front), owned by the request's window, which is disabled while the box runs.
// The caption sits in a band at the top, the text below it broken into lines, the buttons of the
// flags in a row at the bottom. On the Smartphone the first two buttons are also the box's
// soft keys, shown in the bottom band in place of the owner's while the box is active. A tap on
// a button, its soft key, Enter (the first button) or Escape, the Smartphone's Back (Cancel or
// No when the box has one, else its last button) answers it; a WM_QUIT that arrives meanwhile
// answers with the default button and is posted again for the enclosing loop. Closing the
// owner ends the box at once with no button chosen: the answer is then 0 (owned_loop.h).
//
// The SDL2 display installs it as the presenter of `show_message_box`; a test hook still
// answers first. UI thread.

#include "platform/window/message_box.h"

namespace platform {

inline constexpr char16_t message_box_class[] = u"#32770";

// Shows the box and returns the id of the chosen button.
int present_message_box(const MessageBoxRequest& request);

} // namespace platform
