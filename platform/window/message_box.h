#pragma once

// The platform's message box. Until a display draws it, the box is answered by whoever is
// installed: a test hook first, else the presenter of the display, else nobody, and then the
// text goes to standard error as "<caption>: <text>" and the default button is chosen. Nothing
// here ever blocks without a presenter.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Buttons (low four bits) and icon (next four bits) of a box, as the program's code numbers
// them.
enum MessageBoxFlags : std::uint32_t {
    message_box_ok = 0x00,
    message_box_ok_cancel = 0x01,
    message_box_abort_retry_ignore = 0x02,
    message_box_yes_no_cancel = 0x03,
    message_box_yes_no = 0x04,
    message_box_retry_cancel = 0x05,
    message_box_buttons_mask = 0x0F,

    message_box_icon_error = 0x10,
    message_box_icon_question = 0x20,
    message_box_icon_exclamation = 0x30,
    message_box_icon_information = 0x40,
    message_box_icon_mask = 0xF0,
};

// The ids of the buttons a box returns.
enum MessageBoxButton : int {
    message_box_id_ok = 1,
    message_box_id_cancel = 2,
    message_box_id_abort = 3,
    message_box_id_retry = 4,
    message_box_id_ignore = 5,
    message_box_id_yes = 6,
    message_box_id_no = 7,
};

struct MessageBoxRequest {
    int owner = 0; // window handle, 0 for none
    std::u16string text;
    std::u16string caption;
    std::uint32_t flags = message_box_ok;
};

// Answers a box with the id of the chosen button.
using MessageBoxAnswer = std::function<int(const MessageBoxRequest&)>;

// Shows a box and returns the chosen button's id.
int show_message_box(int owner, const std::u16string& text, const std::u16string& caption,
                     std::uint32_t flags);

// The id of the first button of `flags` (OK, Abort, Yes, Retry): what a box answered by nobody
// returns.
int default_message_box_button(std::uint32_t flags);

// The test hook: answers every box while installed. An empty function removes it. Installing
// returns the previous hook.
MessageBoxAnswer set_message_box_hook(MessageBoxAnswer hook);

// The display's presenter, asked when no hook is installed. An empty function removes it.
MessageBoxAnswer set_message_box_presenter(MessageBoxAnswer presenter);

} // namespace platform
